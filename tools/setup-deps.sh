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
fi
if [ -n "$need" ]; then
  echo "installing:$need"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # The environment goes through env(1): with $SUDO empty, a leading
  # NAME=value after it would be taken as the command's name.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need
fi
