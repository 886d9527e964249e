#!/bin/sh
# The few lines `make run` prints after flightgame has ended: its exit code
# and what it means, the mission's outcome as the program's closing line
# gives it, and where the run's outputs are.
#
#   sh tools/run-summary.sh CODE LOG START SHOT WAV CARDROOT
#   sh tools/run-summary.sh --play CODE LOG START CARDROOT
#
# CODE is flightgame's exit status as the shell gave it (128 + N when signal
# N stopped it), LOG the file holding its output stream, START a file made
# as the run began (an output older than it is an earlier run's), SHOT and
# WAV the frame of play and the sound file, CARDROOT the memory cards' root.
# The script's own status is `make run`'s: 0 for the game's normal ends
# (0, 2 and 5), else CODE (1 when no code was recorded). With --play the
# lines are `make play`'s, a person's game, which writes no frame or sound
# of its own: the mission, the save and the log; every end of the game's
# own (0 to 5) passes.

usage() {
    echo "usage: sh tools/run-summary.sh CODE LOG START SHOT WAV CARDROOT" >&2
    echo "       sh tools/run-summary.sh --play CODE LOG START CARDROOT" >&2
    exit 64
}
if [ "$1" = --play ]; then
    [ "$#" -eq 5 ] || usage
    name="make play" code=$2 log=$3 start=$4 shot="" wav="" cards=$5
else
    [ "$#" -eq 6 ] || usage
    name="make run" code=$1 log=$2 start=$3 shot=$4 wav=$5 cards=$6
fi

# The meanings are those of the README's table of exit codes.
case $code in
    0) meaning="the run ended normally (a quit with no other end stored)" ;;
    1) meaning="the end of an attract-mode demo, by its total-play time-out" ;;
    2) meaning="30 seconds went by without a button pressed (the demo's idle exit)" ;;
    3) meaning="the total-play time-out of a demo disc" ;;
    5) meaning="the player quit from a menu (or with select)" ;;
    64) meaning="an argument or a setting was refused; nothing was booted (see the error stream)" ;;
    66) meaning="a boot file is missing or damaged (see the error stream)" ;;
    70) meaning="the game could not start, or stopped on an error (see the error stream)" ;;
    73) meaning="an output could not be written, the frame of play or the sound (see the error stream)" ;;
    12[6-9] | 1[3-9][0-9] | 2[0-5][0-9])
        if [ "$code" -gt 128 ]; then
            meaning="stopped by signal $((code - 128)) (a crash, or the run was interrupted)"
        else
            meaning="flightgame could not be started (see the error stream)"
        fi
        ;;
    *) meaning="not one of flightgame's exit codes (see the error stream)" ;;
esac

# How the mission ended, as the program alone says it: the closing line it
# writes as the last of its output when it exits, naming its exit code and
# the last end of a mission (a restarted mission's counts). Nothing else in
# the log is taken at its word: a mission's script prints what it likes,
# but every end through exit writes a line of the program's own last, so
# nothing printed before can be the last line and name this run's code. A
# run stopped by a signal writes no closing line, and its code says so.
outcome="unknown (the log does not end with flightgame's closing line for this exit code)"
case $code in
    *[!0-9]* | "" | 12[89] | 1[3-9][0-9] | 2[0-9][0-9]) ;;
    *)
        closing="flightgame: ended with $code"
        case $(tail -n 1 "$log" 2>/dev/null) in
            "$closing") outcome="none (no mission ended in this run)" ;;
            "$closing; the mission's last end: success") outcome="Mission success." ;;
            "$closing; the mission's last end: failure") outcome="Mission failure." ;;
            "$closing; the mission's last end: the player's death") outcome="Player destroyed." ;;
        esac
        ;;
esac

# Whether the log shows a frame taken in play (the start-up takes one of
# its own before any mission loads) and a save written by this run.
played_shot=$(sed -n '/^INFO: Loading mission resource /,$p' "$log" 2>/dev/null | grep -c '^INFO: Wrote out screen shot')
saved=$(grep -c '^INFO: Lowest incomplete mission is ' "$log" 2>/dev/null)

# A file named, with a note when the run left none there or it is older
# than the run.
earlier() {
    [ -f "$start" ] && [ -z "$(find "$1" -newer "$start" 2>/dev/null)" ]
}
where() {
    if [ ! -f "$1" ]; then
        echo "$1 (not there)"
    elif earlier "$1"; then
        echo "$1 (from an earlier run)"
    else
        echo "$1"
    fi
}

# The card's save directory on port 0: the one that holds a slot 1 file
# named as itself.
slot1=""
for dir in "$cards"/port0/*/; do
    dir=${dir%/}
    if [ -f "$dir/${dir##*/}" ]; then
        slot1="$dir/${dir##*/}"
        break
    fi
done
if [ "${saved:-0}" -gt 0 ] && [ -n "$slot1" ]; then
    save="$(where "$slot1"): slot 1, beside its backup ${slot1##*/}_BU and slots 2 to 8 (XGSave2 to XGSave8)"
elif [ -n "$slot1" ]; then
    save="none written by this run (the card's slot 1 is $slot1)"
else
    save="none written by this run (no card under $cards)"
fi

# The frame of play, when one was taken in play; else what the file there is.
if [ "${played_shot:-0}" -gt 0 ]; then
    frame=$(where "$shot")
elif [ ! -f "$shot" ]; then
    frame="none taken in play"
elif earlier "$shot"; then
    frame="none taken in play ($shot is from an earlier run)"
else
    frame="none taken in play ($shot is the start-up's frame)"
fi

case $code in
    "") echo "$name: flightgame's exit code is unknown: none was recorded." ;;
    *[!0-9]*) echo "$name: flightgame's exit code is unknown: \"$code\" was recorded, not a number." ;;
    *) echo "$name: flightgame exited with $code: $meaning." ;;
esac
echo "  Mission:       $outcome"
if [ "$name" = "make run" ]; then
    echo "  Frame of play: $frame"
    echo "  Sound:         $(where "$wav")"
fi
echo "  Card's save:   $save"
echo "  Whole log:     $(where "$log")"

case $code in
    *[!0-9]* | "") exit 1 ;;
esac
case $name:$code in
    "make run:0" | "make run:2" | "make run:5" | "make play:"[0-5]) exit 0 ;;
    *) exit "$code" ;;
esac
