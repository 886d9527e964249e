#!/bin/bash
# Windowed runs of flightgame ended each way a player or the system ends
# them, many times over, each on an X server of its own (Xvfb), with the
# sound on SDL's file-writing driver so that the device's thread runs as on
# a desktop: select pressed by a pad script (exit 5), the start page's
# inactivity exit (30 s without a button: exit 2), the window closed as a
# window manager closes it (WM_DELETE_WINDOW: exit 5), and SIGTERM (the run
# ends by that signal, its temporaries removed). The close and the signal
# come at a moment that moves from run to run, from the boot to the start
# page. Every run must end with its way's status: no other signal, no core
# file, no kernel line about the program, and nothing on the error stream
# but the sound device's count of underruns.
#
#   bash tools/live-endways.sh [--runs N] [--jobs J] [--ways "select idle close term"]
#                              [--program FILE] [--keep DIR]
#
# N runs per way (default 50), J games at a time (default 4, at most 8).
# FILE is the program (default build/release/flightgame). What the runs
# write goes to a temporary directory removed at the end; --keep DIR keeps
# it there (DIR must not exist yet). Prints a line per way with the
# statuses seen and the runs' times, and one for every run that ended
# otherwise; exits 0 when every run ended as its way should, 1 when one
# did not, 64 for a bad argument, 69 when Xvfb, xdotool or python3 (for the
# close) is missing.
# Not part of `make test`: 200 runs, 50 of them half a minute idle, take
# some twenty minutes at four games at a time.
set -u

# The comment above: on the output for --help, else on the error stream.
usage() {
    if [ "${1:-64}" = 0 ]; then
        sed -n '2,/^$/s/^# \{0,1\}//p' "$0" | sed '/^$/d'
    else
        sed -n '2,/^$/s/^# \{0,1\}//p' "$0" | sed '/^$/d' >&2
    fi
    exit "${1:-64}"
}

here=$(cd "$(dirname "$0")/.." && pwd)
runs=50
jobs=4
ways="select idle close term"
program="$here/build/release/flightgame"
keep=""
while [ $# -gt 0 ]; do
    case "$1" in
    --help | -h) usage 0 ;;
    --runs) runs=${2:-}; shift 2 || usage ;;
    --jobs) jobs=${2:-}; shift 2 || usage ;;
    --ways) ways=${2:-}; shift 2 || usage ;;
    --program) program=${2:-}; shift 2 || usage ;;
    --keep) keep=${2:-}; shift 2 || usage ;;
    *) echo "live-endways: unknown argument \"$1\"" >&2; usage ;;
    esac
done
case "$runs" in '' | *[!0-9]*) echo "live-endways: --runs \"$runs\" is not a whole number" >&2; exit 64 ;; esac
case "$jobs" in '' | *[!0-9]*) echo "live-endways: --jobs \"$jobs\" is not a whole number" >&2; exit 64 ;; esac
if [ "$runs" -lt 1 ] || [ "$runs" -gt 1000 ]; then echo "live-endways: --runs $runs is not 1 to 1000" >&2; exit 64; fi
if [ "$jobs" -lt 1 ] || [ "$jobs" -gt 8 ]; then echo "live-endways: --jobs $jobs is not 1 to 8" >&2; exit 64; fi
for way in $ways; do
    case "$way" in select | idle | close | term) ;; *) echo "live-endways: --ways: unknown way \"$way\"" >&2; exit 64 ;; esac
done
[ -x "$program" ] || { echo "live-endways: --program $program is not an executable (build it first)" >&2; exit 64; }
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "live-endways: $tool is not installed" >&2; exit 69; }
done
if [ -n "$keep" ]; then
    [ -e "$keep" ] && { echo "live-endways: --keep $keep exists already" >&2; exit 64; }
    mkdir -p "$keep" || exit 73
    work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/live-endways.XXXXXX") || exit 73
    trap 'rm -rf "$work"' EXIT
fi

# What each way expects of the run: its status as the shell gives it.
expected() {
    case "$1" in
    select | close) echo 5 ;;
    idle) echo 2 ;;
    term) echo $((128 + 15)) ;;
    esac
}

# Select on the start page and on the end splash (as the boot tests press
# it), and again every second after, wherever a loaded machine has the game.
{
    for frame in 560 660 $(seq 760 60 3760); do
        echo "$frame press btn_select"
        echo "$((frame + 6)) release btn_select"
    done
} >"$work/select.pad"

# WM_DELETE_WINDOW sent to a window, as a window manager's close button
# sends it (neither xdotool nor the X utilities send it).
close_window() {
    DISPLAY=$1 python3 - "$2" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XSync(display, 0)
x.XCloseDisplay(display)
EOF
}

# The game's window on the display, once it is there (a minute at most,
# and not once the game has ended).
game_window() {
    local window="" tries=0
    while [ -z "$window" ] && [ $tries -lt 1200 ] && kill -0 "$2" 2>/dev/null; do
        window=$(DISPLAY=$1 xdotool search --name '^Project Voskar$' 2>/dev/null | head -n 1)
        [ -n "$window" ] || sleep 0.05
        tries=$((tries + 1))
    done
    echo "$window"
}

# One run: its way and number. Writes "WAY NUMBER STATUS PID CORES OTHER
# SECONDS" to its directory's result file: OTHER counts the lines on the
# error stream but the sound device's count of underruns (a loaded machine
# has some).
run_one() {
    local way=$1 number=$2
    local dir="$work/$way-$number"
    mkdir -p "$dir/host" "$dir/cards"
    # The server writes its display number once it takes connections. It
    # must not reset when its last client leaves: a client that connects
    # during the reset is refused (xdotool looking for the window, or SDL,
    # whose probe of the display comes just before its connection).
    Xvfb -displayfd 9 -screen 0 1600x1200x24 -nolisten tcp -noreset 9>"$dir/display" 2>/dev/null &
    local server=$! tries=0
    while ! grep -q . "$dir/display" 2>/dev/null && [ $tries -lt 600 ]; do sleep 0.05; tries=$((tries + 1)); done
    local display=":$(head -n 1 "$dir/display")"
    local settings=(DISPLAY="$display" WAYLAND_DISPLAY= ZOV_VIDEO=window ZOV_AUDIO=auto SDL_AUDIODRIVER=disk
        SDL_DISKAUDIOFILE=/dev/null ZOV_HOST_ROOT="$dir/host" ZOV_CARD_ROOT="$dir/cards")
    [ "$way" = select ] && settings+=(ZOV_PAD_SCRIPT="$work/select.pad")
    (
        cd "$dir" || exit 1
        ulimit -c unlimited
        exec env "${settings[@]}" "$program" >"$dir/out.txt" 2>"$dir/err.txt"
    ) &
    local game=$! began=$SECONDS
    # A hang guard: a run still going after five minutes is killed (and
    # shows as SIGKILL).
    (sleep 300 && kill -KILL "$game" 2>/dev/null) &
    local guard=$!
    if [ "$way" = close ] || [ "$way" = term ]; then
        local window
        window=$(game_window "$display" "$game")
        # From the window's first moment to well into the start page.
        sleep "$(awk -v n="$number" 'BEGIN { printf "%.2f", (n * 37 % 100) * 0.12 }')"
        if [ "$way" = close ] && [ -n "$window" ]; then
            close_window "$display" "$window"
        elif [ "$way" = term ]; then
            kill -TERM "$game" 2>/dev/null
        fi
    fi
    wait "$game"
    local status=$? took=$((SECONDS - began))
    kill "$guard" 2>/dev/null
    wait "$guard" 2>/dev/null
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    local cores errors
    cores=$(find "$dir" -maxdepth 1 -name 'core*' | wc -l)
    errors=$(grep -cv '^flightgame: the sound device ran dry' "$dir/err.txt")
    echo "$way $number $status $game $cores $errors $took" >"$dir/result"
}

# The runs, the ways taken in turn so that the idle ones spread out.
start=$(date +%s)
running=0
for number in $(seq 1 "$runs"); do
    for way in $ways; do
        if [ $running -ge "$jobs" ]; then
            wait -n
            running=$((running - 1))
        fi
        run_one "$way" "$number" &
        running=$((running + 1))
    done
done
wait
seconds=$(($(date +%s) - start))

# The counts, and every run that ended otherwise.
failed=0
cat "$work"/*/result >"$work/results.txt"
for way in $ways; do
    want=$(expected "$way")
    seen=$(awk -v w="$way" '$1 == w { print $3 }' "$work/results.txt" | sort -n | uniq -c |
        awk '{ printf "%s%d x %s", sep, $1, $2; sep = ", " }')
    good=$(awk -v w="$way" -v s="$want" '$1 == w && $3 == s && $5 == 0 { n++ } END { print n + 0 }' "$work/results.txt")
    cores=$(awk -v w="$way" '$1 == w { n += $5 } END { print n + 0 }' "$work/results.txt")
    other=$(awk -v w="$way" '$1 == w { n += $6 } END { print n + 0 }' "$work/results.txt")
    took=$(awk -v w="$way" '$1 == w { n++; t += $7; if ($7 > m) m = $7 } END { printf "%.0f s on average, %d s at most", t / n, m }' "$work/results.txt")
    echo "live-endways: $way: $good of $runs ended with status $want; statuses seen: $seen; core files: $cores;" \
        "other lines on the error stream: $other; $took"
    [ "$good" -eq "$runs" ] && [ "$other" -eq 0 ] || failed=1
done
awk '{ print $4 }' "$work/results.txt" >"$work/pids.txt"
kernel=$(dmesg 2>/dev/null | grep -F "$(basename "$program")[" | grep -F -f <(sed 's/.*/[&]/' "$work/pids.txt") || true)
if [ -n "$kernel" ]; then
    echo "live-endways: kernel lines about these runs:"
    echo "$kernel"
    failed=1
else
    dmesg >/dev/null 2>&1 && echo "live-endways: kernel lines about these runs: none" ||
        echo "live-endways: the kernel's log cannot be read here (dmesg): not checked"
fi
while read -r way number status pid cores other took; do
    if [ "$status" != "$(expected "$way")" ] || [ "$cores" != 0 ] || [ "$other" != 0 ]; then
        echo "live-endways: $way run $number (pid $pid) ended with status $status after $took s, $cores core file(s):"
        sed 's/^/    /' "$work/$way-$number/err.txt" | tail -n 5
    fi
done <"$work/results.txt"
echo "live-endways: $(wc -l <"$work/results.txt") runs, $jobs at a time, in $seconds s"
exit $failed
