#!/bin/sh
# Plays the sample mission with the pilot tool and keeps the pad scripts it
# played, which the end-to-end suite and `make run` replay without it:
#   sh tools/pilot/make-pilot-scripts.sh <pilot> <flightgame>
# (`make pilot-scripts` runs it on the Release tree.) Each script is the
# play of one pilot: the laser-only pilots and the pilots with every weapon
# for ten seeds each, the pilots that never move the stick (each weapon
# and power alone at its fastest cadence, then all together; each power
# standard and perfect), a pilot that orders the wingman to guard it and
# flies straight on, and the success script of `make run` (the pilot
# with every weapon, seed 3). Any
# change to what the fight depends on (flight models, weapons, AI files, the
# mission, the crafts' hulls) asks for the scripts to be made again. Three
# games run at a time; each plays on its own host root and memory card.
set -eu
PILOT=$1
GAME=$2
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# play NAME OUTPUT STYLE SEED [OPTION...]: one pilot's script, with a header
# saying how it was made and what happened.
play() {
    name=$1
    output=$2
    shift 2
    mkdir -p "$WORK/$name/host" "$WORK/$name/cards"
    summary=$(cd "$WORK/$name" && ZOV_HOST_ROOT=host ZOV_CARD_ROOT=cards \
        "$PILOT" --game "$GAME" --style "$1" --seed "$2" ${3:-} --out "$WORK/$name.pad")
    {
        echo "# The sample mission played by tools/pilot (made by make-pilot-scripts.sh):"
        echo "# pilot --style $1 --seed $2${3:+ $3}, aiming by what the screen shows, a"
        echo "# correction every 0.3 to 0.5 s made on what it saw 0.2 s earlier, 2.5"
        echo "# degrees of noise in its aim."
        echo "# It played: $summary"
        echo "# The intro is skipped with triangle, START leaves the start page, cross"
        echo "# starts play (near frame 797). After a win the success menu's quit is"
        echo "# taken with down and cross (a second run on the same card meets the retry"
        echo "# menu there, whose quit the same down selects); otherwise select quits."
        cat "$WORK/$name.pad"
    } > "$output"
    echo "$output: $summary"
}

# The jobs, one a line: the script's name (tests/e2e/m01_informant-pilot-NAME.pad,
# or "success" for make run's), the style, the seed and the pilot's options.
# The stick-less pilots play up to eight minutes: long enough for the hills
# or the enemies to bring each of them down.
NOSTICK="--max-play 480 --fire"
jobs_list() {
    for seed in 1 2 3 4 5 6 7 8 9 10; do
        echo "lasers-$seed lasers $seed"
        echo "all-$seed all $seed"
    done
    for fire in laser missile bolt reflex shield shockwave all; do
        echo "nostick-$fire nostick 1 $NOSTICK $fire"
        case $fire in
            laser|missile) ;;
            *) echo "nostick-$fire-perfect nostick 1 $NOSTICK $fire --perfect" ;;
        esac
    done
    # The wingman told to guard the player while the player flies straight
    # on up to the mission's edge (the order 3 s into play).
    echo "guard-straight idle 1 --guard-me 3 --max-play 16"
    echo "success all 3"
}

running=0
jobs_list > "$WORK/jobs"
while read -r name style seed options; do
    if [ "$name" = success ]; then
        play success "$ROOT/data/pad/m01_informant-success.pad" "$style" "$seed" &
    else
        play "$name" "$ROOT/tests/e2e/m01_informant-pilot-$name.pad" "$style" "$seed" "$options" &
    fi
    running=$((running + 1))
    if [ "$running" -eq 3 ]; then
        wait
        running=0
    fi
done < "$WORK/jobs"
wait
