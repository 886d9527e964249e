#!/bin/sh
# Runs every fuzz target once over its seeds and the empty input, without
# fuzzing: a crash, a leak, undefined behaviour or a hang on any of them
# fails the run.
#
#   sh fuzz/run-seeds.sh <seed directory> <build directory> [<prefix> | --one <program>] [--only <Target>]
#
# The targets are <build directory>/<prefix><Target> (prefix "fuzz_", the
# libFuzzer builds of `make fuzz`, by default), or with --one a single
# program of the build directory that holds every target and takes the
# target's name as its first argument (the test suite's seedrun). With
# --only, one target gathers its seeds and runs them, and nothing else: the
# test suite runs each target as a test of its own, side by side, each with
# a seed directory of its own.
# A target's seeds are the files committed under fuzz/seeds/<Target>/ (see
# the README there) and the sample disc's files of its kind, gathered here
# from the generated disc and the gathered base pack (`make disc` makes them; the
# build directory's packtool unpacks the class library). The corpus of each
# target is made afresh under <seed directory>/<Target>; nothing else is
# left behind: the targets' temporary files go into a scratch directory the
# script removes when it ends.
set -u
usage() {
    echo "usage: sh fuzz/run-seeds.sh <seed directory> <build directory> [<prefix> | --one <program>] [--only <Target>]" >&2
    exit 64
}
if [ $# -lt 2 ]; then
    usage
fi
OUT=$1
BUILD=$2
shift 2
PREFIX=fuzz_
ONE=
ONLY=
prefixed_given=
while [ $# -gt 0 ]; do
    case $1 in
    --one)
        [ $# -ge 2 ] && [ -z "$ONE" ] && [ -z "$prefixed_given" ] || usage
        ONE=$2
        shift 2
        ;;
    --only)
        [ $# -ge 2 ] && [ -z "$ONLY" ] || usage
        ONLY=$2
        shift 2
        ;;
    -*)
        usage
        ;;
    *)
        [ -z "$ONE" ] && [ -z "$prefixed_given" ] || usage
        PREFIX=$1
        prefixed_given=yes
        shift
        ;;
    esac
done
TOOLS=$BUILD
HERE=$(cd "$(dirname "$0")" && pwd)
TOP=$(dirname "$HERE")
# The base pack as `make disc` gathers it: the pack sources with the
# generated sample geometry beside them.
PACK=$TOP/build/packs/base
DISC=$TOP/data/disc/ZOVRNM

if [ -n "$ONLY" ] && [ ! -f "$HERE/$ONLY.cpp" ]; then
    echo "fuzz seeds: no target $ONLY (no $HERE/$ONLY.cpp)" >&2
    exit 64
fi
# wanted TARGET: whether this run gathers and runs that target.
wanted() { [ -z "$ONLY" ] || [ "$1" = "$ONLY" ]; }

for need in "$PACK/AutoExec.con" "$DISC/BASE.PAK" "$DISC/ZUDADUVE.CD" "$DISC/CLASSES/COMMON.PAK" "$TOOLS/packtool"; do
    if [ ! -e "$need" ]; then
        echo "fuzz seeds: $need is missing; run 'make disc' first" >&2
        exit 1
    fi
done

# A run of one target makes only its own corpus, log and failing inputs
# afresh: the seed directory may hold the other targets'.
if [ -n "$ONLY" ]; then
    rm -rf "$OUT/$ONLY" "$OUT/$ONLY.log" "$OUT/$ONLY"-*
else
    rm -rf "$OUT"
fi
mkdir -p "$OUT"
# The targets' scratch files (the temporary directory of each) go into one
# directory of this run's own, removed however the run ends.
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/zov-fuzz-seeds.XXXXXX") || exit 1
trap 'rm -rf "$SCRATCH"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# add TARGET FILE...: copies the files into the target's corpus.
add() {
    target=$1
    shift
    wanted "$target" || return 0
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
    wanted "$target" || return 0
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
    name=${dir%/}
    add "${name##*/}" "$dir"*
done

# The sample disc's files (each line looks for them only when its target
# runs: a run of one target starts no process for the others).
wanted AIFileFuzz && add AIFileFuzz $(found '*.ai')
wanted AnimationReaderFuzz && add AnimationReaderFuzz $(found '*.ani')
wanted KeyMapFuzz && add KeyMapFuzz "$TOP"/data/keys/*.keys
wanted CatalogFuzz && add CatalogFuzz $(found '*.catalog')
wanted ControllerMapFuzz && prefixed ControllerMapFuzz 000 $(found '*.ctrl')
wanted DiscIndexFuzz && add DiscIndexFuzz "$DISC/ZUDADUVE.CD"
wanted FlightInfoReaderFuzz && add FlightInfoReaderFuzz $(found '*.flt')
wanted FontFileFuzz && add FontFileFuzz $(found '*.font')
wanted CreditsFileFuzz && add CreditsFileFuzz $(found '*.credits')
wanted DataGraphReaderFuzz && add DataGraphReaderFuzz $(found '*.graph')
wanted ZenthPowerDataFuzz && add ZenthPowerDataFuzz $(found '*.zpdata')
wanted GameArcFuzz && add GameArcFuzz $(found '*.game')
wanted GeometryReaderFuzz && prefixed GeometryReaderFuzz 000 $(found '*.mdl') $(found '*.pmdl')
wanted GeometryReaderFuzz && prefixed GeometryReaderFuzz 001 $(found '*.msh')
wanted GeometryReaderFuzz && prefixed GeometryReaderFuzz 002 $(found '*.mtl')
wanted RegistryFileFuzz && add RegistryFileFuzz "$DISC/ZOV.REG"
wanted PageFileFuzz && add PageFileFuzz $(found '*.page')
# The HUD page takes any page file as its own.
wanted HudPageFuzz && add HudPageFuzz $(found '*.page')
wanted SceneLoadFuzz && add SceneLoadFuzz $(found '*.scene')
wanted ScriptEngineFuzz && add ScriptEngineFuzz $(found '*.con')
wanted SoundFileFuzz && add SoundFileFuzz "$DISC"/SOUND/*.VAG "$DISC"/SOUND/*.VBX
wanted SampleFileFuzz && add SampleFileFuzz $(found '*.vbx')
# Played once, then looped once, from the start.
wanted StreamFileFuzz && prefixed StreamFileFuzz 001 "$DISC"/SOUND/*.VAG "$DISC"/SOUND/*.VBX
wanted TgaReaderFuzz && add TgaReaderFuzz $(found '*.tex') $(found '*.tga')
wanted VrmlReaderFuzz && add VrmlReaderFuzz $(found '*.wrl')
# The sample's default movie, played (its first byte read as the volume).
wanted MoviePlayerFuzz && prefixed MoviePlayerFuzz 000 "$DISC"/MOVIES/DEFAULT.PSS
# One player, then two.
wanted MissionFileFuzz && prefixed MissionFileFuzz 000 $(found '*.wrl')
wanted MissionFileFuzz && prefixed MissionFileFuzz 001 $(found '*.wrl')
# As mission text, one player.
wanted MissionCommandNodeFuzz && prefixed MissionCommandNodeFuzz 200 $(found '*.wrl')
# The class library's class files, and the library itself as a pack: its
# length in two bytes after a flags byte (read-only; then writable with an
# empty recovery adjunct). Packs longer than the length field reach are cut.
if wanted ClassFileFuzz; then
    mkdir -p "$OUT/ClassFileFuzz"
    # The listing: a header line, then offset, length and name per item.
    "$TOOLS/packtool" list "$DISC/CLASSES/COMMON.PAK" | sed 1d | while read -r _ _ item; do
        "$TOOLS/packtool" extract "$DISC/CLASSES/COMMON.PAK" "$item" \
            "$OUT/ClassFileFuzz/$(printf '%s' "$item" | tr '/\\' '__')" >/dev/null ||
            echo "fuzz seeds: could not unpack \"$item\" of $DISC/CLASSES/COMMON.PAK" >&2
    done
fi
if wanted PackFileFuzz; then
    mkdir -p "$OUT/PackFileFuzz"
    for pak in "$DISC/CLASSES/COMMON.PAK"; do
        size=$(wc -c <"$pak")
        [ "$size" -gt 65535 ] && size=65535
        low=$(printf '%03o' $((size % 256)))
        high=$(printf '%03o' $((size / 256)))
        for flags in 004 002; do
            { printf "\\$flags\\$low\\$high"; cat "$pak"; } >"$OUT/PackFileFuzz/$flags-$(basename "$pak")"
        done
    done
fi

# Undefined behaviour stops a target as a crash does, whatever else
# UBSAN_OPTIONS asks: a report that let the run go on would pass unseen. (The
# sanitizer tree builds the engine with -fno-sanitize-recover, as `make fuzz`
# does; this also holds for a build that did not.)
UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
export UBSAN_OPTIONS

status=0
ran=0
for source in "$HERE"/*.cpp; do
    target=${source##*/}
    target=${target%.cpp}
    wanted "$target" || continue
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
    # libFuzzer keeps an input that fails as crash-<hash>, in the working
    # directory unless told otherwise: here, beside the log.
    if TMPDIR=$SCRATCH "$exe" "$@" -runs=0 -timeout=60 -artifact_prefix="$OUT/$target-" "$corpus" >"$log" 2>&1; then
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
