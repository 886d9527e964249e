#!/bin/sh
# Runs every fuzz target once over its seeds and the empty input, without
# fuzzing: a crash, a leak, undefined behaviour or a hang on any of them
# fails the run.
#
#   sh fuzz/run-seeds.sh <seed directory> <build directory> [<prefix> | --one <program>]
#
# The targets are <build directory>/<prefix><Target> (prefix "fuzz_", the
# libFuzzer builds of `make fuzz`, by default), or with --one a single
# program of the build directory that holds every target and takes the
# target's name as its first argument (the test suite's seedrun).
# A target's seeds are the files committed under fuzz/seeds/<Target>/ (see
# the README there) and the sample disc's files of its kind, gathered here
# from the generated disc and the gathered base pack (`make disc` makes them; the
# build directory's packtool unpacks the class library). The corpus of each
# target is made afresh under <seed directory>/<Target>; nothing is written
# elsewhere.
set -u
usage() {
    echo "usage: sh fuzz/run-seeds.sh <seed directory> <build directory> [<prefix> | --one <program>]" >&2
    exit 2
}
if [ $# -lt 2 ] || [ $# -gt 4 ]; then
    usage
fi
OUT=$1
BUILD=$2
PREFIX=fuzz_
ONE=
if [ $# -eq 3 ]; then
    [ "$3" = --one ] && usage
    PREFIX=$3
elif [ $# -eq 4 ]; then
    [ "$3" = --one ] || usage
    ONE=$4
fi
TOOLS=$BUILD
HERE=$(cd "$(dirname "$0")" && pwd)
TOP=$(dirname "$HERE")
# The base pack as `make disc` gathers it: the pack sources with the
# generated sample geometry beside them.
PACK=$TOP/build/packs/base
DISC=$TOP/data/disc/ZOVRNM

for need in "$PACK/AutoExec.con" "$DISC/BASE.PAK" "$DISC/ZUDADUVE.CD" "$DISC/CLASSES/COMMON.PAK" "$TOOLS/packtool"; do
    if [ ! -e "$need" ]; then
        echo "fuzz seeds: $need is missing; run 'make disc' first" >&2
        exit 1
    fi
done

rm -rf "$OUT"
mkdir -p "$OUT"

# add TARGET FILE...: copies the files into the target's corpus.
add() {
    target=$1
    shift
    mkdir -p "$OUT/$target"
    for file in "$@"; do
        [ -f "$file" ] && cp "$file" "$OUT/$target/$(basename "$file")"
    done
    return 0
}
# prefixed TARGET BYTE FILE...: the same, each file after one leading byte
# (octal), for targets whose first byte picks what to do with the rest.
prefixed() {
    target=$1
    byte=$2
    shift 2
    mkdir -p "$OUT/$target"
    for file in "$@"; do
        [ -f "$file" ] && { printf "\\$byte"; cat "$file"; } >"$OUT/$target/$byte-$(basename "$file")"
    done
    return 0
}
# found PATTERN: the pack source's files of that name, in a stable order.
found() { find "$PACK" -type f -name "$1" | LC_ALL=C sort; }

# The committed seeds.
for dir in "$HERE"/seeds/*/; do
    [ -d "$dir" ] || continue
    add "$(basename "$dir")" "$dir"*
done

# The sample disc's files.
add AIFileFuzz $(found '*.ai')
add AnimationReaderFuzz $(found '*.ani')
add CatalogFuzz $(found '*.catalog')
prefixed ControllerMapFuzz 000 $(found '*.ctrl')
add DiscIndexFuzz "$DISC/ZUDADUVE.CD"
add FlightInfoReaderFuzz $(found '*.flt')
add FontFileFuzz $(found '*.font')
add CreditsFileFuzz $(found '*.credits')
add DataGraphReaderFuzz $(found '*.graph')
add ZenthPowerDataFuzz $(found '*.zpdata')
add GameArcFuzz $(found '*.game')
prefixed GeometryReaderFuzz 000 $(found '*.mdl') $(found '*.pmdl')
prefixed GeometryReaderFuzz 001 $(found '*.msh')
prefixed GeometryReaderFuzz 002 $(found '*.mtl')
add RegistryFileFuzz "$DISC/ZOV.REG"
add PageFileFuzz $(found '*.page')
# The HUD page takes any page file as its own.
add HudPageFuzz $(found '*.page')
add SceneLoadFuzz $(found '*.scene')
add ScriptEngineFuzz $(found '*.con')
add SoundFileFuzz "$DISC"/SOUND/*.VAG "$DISC"/SOUND/*.VBX
add SampleFileFuzz $(found '*.vbx')
# Played once, then looped once, from the start.
prefixed StreamFileFuzz 001 "$DISC"/SOUND/*.VAG "$DISC"/SOUND/*.VBX
add TgaReaderFuzz $(found '*.tex') $(found '*.tga')
add VrmlReaderFuzz $(found '*.wrl')
# The sample's default movie, played (its first byte read as the volume).
prefixed MoviePlayerFuzz 000 "$DISC"/MOVIES/DEFAULT.PSS
# One player, then two.
prefixed MissionFileFuzz 000 $(found '*.wrl')
prefixed MissionFileFuzz 001 $(found '*.wrl')
# As mission text, one player.
prefixed MissionCommandNodeFuzz 200 $(found '*.wrl')
# The class library's class files, and the library itself as a pack: its
# length in two bytes after a flags byte (read-only; then writable with an
# empty recovery adjunct). Packs longer than the length field reach are cut.
mkdir -p "$OUT/ClassFileFuzz" "$OUT/PackFileFuzz"
# The listing: a header line, then offset, length and name per item.
"$TOOLS/packtool" list "$DISC/CLASSES/COMMON.PAK" | sed 1d | while read -r _ _ item; do
    "$TOOLS/packtool" extract "$DISC/CLASSES/COMMON.PAK" "$item" \
        "$OUT/ClassFileFuzz/$(printf '%s' "$item" | tr '/\\' '__')" >/dev/null ||
        echo "fuzz seeds: could not unpack \"$item\" of $DISC/CLASSES/COMMON.PAK" >&2
done
for pak in "$DISC/CLASSES/COMMON.PAK"; do
    size=$(wc -c <"$pak")
    [ "$size" -gt 65535 ] && size=65535
    low=$(printf '%03o' $((size % 256)))
    high=$(printf '%03o' $((size / 256)))
    for flags in 004 002; do
        { printf "\\$flags\\$low\\$high"; cat "$pak"; } >"$OUT/PackFileFuzz/$flags-$(basename "$pak")"
    done
done

status=0
ran=0
for source in "$HERE"/*.cpp; do
    target=$(basename "$source" .cpp)
    if [ -n "$ONE" ]; then
        exe=$BUILD/$ONE
        set -- "$target"
    else
        exe=$BUILD/$PREFIX$target
        set --
    fi
    if [ ! -x "$exe" ]; then
        echo "fuzz seeds: $exe is not built" >&2
        status=1
        continue
    fi
    corpus=$OUT/$target
    mkdir -p "$corpus"
    count=$(find "$corpus" -type f | wc -l)
    if [ "$count" -eq 0 ]; then
        echo "fuzz seeds: $target has no seeds (fuzz/seeds/$target or the disc's files)" >&2
        status=1
        continue
    fi
    # Every target also takes the empty input, libFuzzer's first.
    : >"$corpus/empty-input"
    log=$OUT/$target.log
    if "$exe" "$@" -runs=0 -timeout=60 "$corpus" >"$log" 2>&1; then
        echo "fuzz seeds: $target ran its $count seeds"
    else
        echo "fuzz seeds: $target failed on its seeds ($log):" >&2
        tail -n 30 "$log" >&2
        status=1
    fi
    ran=$((ran + 1))
done
echo "fuzz seeds: $ran targets ran"
exit $status
