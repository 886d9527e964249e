#!/bin/sh
# Plays the sample mission with the pilot tool and keeps the pad scripts it
# played, which the end-to-end suite and `make run` replay without it:
#   sh tools/pilot/make-pilot-scripts.sh <pilot> <flightgame>
# (`make pilot-scripts` runs it on the Release tree.) Each script is the
# play of one pilot: the laser-only pilots and the pilots with every weapon
# for five seeds each, the pilot that never moves the stick, and the
# success script of `make run` (the pilot with every weapon, seed 5). Any
# change to what the fight depends on (flight models, weapons, AI files, the
# mission, the crafts' hulls) asks for the scripts to be made again. Three
# games run at a time; each plays on its own host root and memory card.
set -eu
PILOT=$1
GAME=$2
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# play NAME OUTPUT STYLE SEED: one pilot's script, with a header saying how
# it was made and what happened.
play() {
    mkdir -p "$WORK/$1/host" "$WORK/$1/cards"
    summary=$(cd "$WORK/$1" && ZOV_HOST_ROOT=host ZOV_CARD_ROOT=cards \
        "$PILOT" --game "$GAME" --style "$3" --seed "$4" --out "$WORK/$1.pad")
    {
        echo "# The sample mission played by tools/pilot (made by make-pilot-scripts.sh):"
        echo "# pilot --style $3 --seed $4, a correction every 0.3 to 0.5 s made on what"
        echo "# it saw 0.2 s earlier, 2.5 degrees of noise in its aim."
        echo "# It played: $summary"
        echo "# The intro is skipped with triangle, START leaves the start page, cross"
        echo "# starts play (near frame 797). After a win the success menu's quit is"
        echo "# taken with down and cross (a second run on the same card meets the retry"
        echo "# menu there, whose quit the same down selects); otherwise select quits."
        cat "$WORK/$1.pad"
    } > "$2"
    echo "$2: $summary"
}

running=0
for job in "lasers 1" "lasers 2" "lasers 3" "lasers 4" "lasers 5" "all 1" "all 2" "all 3" "all 4" "all 5" \
           "nostick 1" "success"; do
    set -- $job
    if [ "$1" = success ]; then
        play success "$ROOT/data/pad/m01_informant-success.pad" all 5 &
    else
        play "$1-$2" "$ROOT/tests/e2e/m01_informant-pilot-$1-$2.pad" "$1" "$2" &
    fi
    running=$((running + 1))
    if [ "$running" -eq 3 ]; then
        wait
        running=0
    fi
done
wait
