#!/bin/sh
# Installs what the build needs on a fresh Debian machine; does nothing when
# everything is already there. ccache makes rebuilds cheap and lld links
# faster than the default linker (the build uses each when present); clang
# is for `make fuzz` (libFuzzer), and the Release tree checks with it every
# file `make fuzz` compiles.
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v ccache >/dev/null 2>&1 || need="$need ccache"
command -v ld.lld >/dev/null 2>&1 || need="$need lld"
command -v clang++ >/dev/null 2>&1 || need="$need clang"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev libgmock-dev"
[ -f /usr/include/gmock/gmock.h ] || need="$need libgmock-dev"
[ -f /usr/include/benchmark/benchmark.h ] || need="$need libbenchmark-dev"
# SDL2: the window, the sound device and the controllers of live play.
[ -f /usr/include/SDL2/SDL.h ] || need="$need libsdl2-dev"
# The GL benchmark's baseline (Mesa through EGL), only for `make bench`.
if [ "$1" = "bench" ]; then
  [ -f /usr/include/EGL/egl.h ] || need="$need libegl-dev libegl-mesa0"
  [ -f /usr/include/GL/gl.h ] || need="$need libgl-dev"
  [ -e /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so ] || ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1 || need="$need libgl1-mesa-dri"
fi
# The MPEG decoder's tests and the ADPCM sound tests compare ours with
# ffmpeg, run as a separate program; only `make test` installs it, and the
# build never uses it.
if [ "$1" = "test" ]; then
  command -v ffmpeg >/dev/null 2>&1 || need="$need ffmpeg"
  # The live window's end-to-end test: a display of its own (Xvfb) and
  # keys typed into the window (xdotool); it reads the window through Xlib.
  command -v Xvfb >/dev/null 2>&1 || need="$need xvfb"
  command -v xdotool >/dev/null 2>&1 || need="$need xdotool"
fi

# Another package manager at work (a fresh machine often updates itself at
# boot) holds apt's lock, and apt-get then fails at once: its update ignores
# apt's own lock timeout. A call that failed on a lock is made again every
# LOCK_STEP seconds, LOCK_TRIES times at most (ten minutes), saying once
# that it waits; what else fails, fails at once.
LOCK_STEP=15
LOCK_TRIES=40
# apt-get's output reaches the terminal as it comes; its error stream is kept
# to tell a held lock from other failures, and shown after the call.
exec 3>&1
apt_get() {
  tries=0
  while :; do
    # The environment goes through env(1): with $SUDO empty, a leading
    # NAME=value after it would be taken as the command's name.
    err=$($SUDO env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 1>&3 3>&-)
    status=$?
    held=""
    case $err in
      *"/var/lib/dpkg/lock"* | *"/var/lib/apt/lists/lock"* | *"/var/cache/apt/archives/lock"*) held=1 ;;
    esac
    if [ "$status" -eq 0 ] || [ -z "$held" ]; then
      [ -z "$err" ] || printf '%s\n' "$err" >&2
      return "$status"
    fi
    if [ "$tries" -ge "$LOCK_TRIES" ]; then
      printf '%s\n' "$err" >&2
      echo "setup-deps: another package manager still holds apt's lock after $((LOCK_STEP * LOCK_TRIES)) s;" \
        "nothing more was installed. Run this again when it has finished." >&2
      return "$status"
    fi
    if [ "$tries" -eq 0 ]; then
      printf '%s\n' "$err" >&2
      echo "setup-deps: another package manager holds apt's lock; waiting up to" \
        "$((LOCK_STEP * LOCK_TRIES)) s for it to finish (apt-get $1)" >&2
    fi
    tries=$((tries + 1))
    sleep "$LOCK_STEP"
  done
}

if [ -n "$need" ]; then
  echo "installing:$need"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  apt_get update -q && apt_get install -y -q $need
fi
