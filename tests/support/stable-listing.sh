#!/bin/sh
# Lists the tests of one test executable in two processes and fails when the
# two listings differ. A parameterised test whose parameter has no name
# generator or PrintTo is listed with the parameter's raw bytes: pointers,
# and padding that holds whatever the stack or heap held, so its test names
# change from run to run and no two CI runs can be compared.
#
# Two processes already differ in their layout where addresses are
# randomised. The second listing also moves everything it can without that:
# a longer environment shifts the stack, every heap block comes from its own
# mapping instead of the program's heap, and fresh heap memory is filled with
# a byte pattern.
#
# Usage: stable-listing.sh TEST-EXECUTABLE [FIRST-LISTING]
# FIRST-LISTING is a listing another process of the same executable printed
# (the build keeps the one it made after the link); without it the first
# listing is made here too.
set -u
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: stable-listing.sh TEST-EXECUTABLE [FIRST-LISTING]" >&2
    exit 2
fi
exe=$1
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM

if [ $# -eq 2 ]; then
    if [ ! -f "$2" ]; then
        echo "$exe: its first listing $2 is missing; build the executable again" >&2
        exit 1
    fi
    cp "$2" "$tmp/first" || exit 1
elif ! "$exe" --gtest_list_tests >"$tmp/first" 2>"$tmp/error"; then
    echo "$exe: listing its tests failed:" >&2
    cat "$tmp/error" >&2
    exit 1
fi
pad=$(printf '%04096d' 0)
if ! env ZOV_LISTING_PAD="$pad" GLIBC_TUNABLES=glibc.malloc.mmap_threshold=0 MALLOC_PERTURB_=165 \
        "$exe" --gtest_list_tests >"$tmp/second" 2>"$tmp/error"; then
    echo "$exe: listing its tests a second time failed:" >&2
    cat "$tmp/error" >&2
    exit 1
fi
if ! cmp -s "$tmp/first" "$tmp/second"; then
    echo "$exe: two listings of its tests differ; a parameter without a name generator or PrintTo?" >&2
    diff "$tmp/first" "$tmp/second" | head -n 20 >&2
    exit 1
fi
if [ "$(cat /proc/sys/kernel/randomize_va_space 2>/dev/null)" = 0 ]; then
    echo "note: address randomisation is off here; pointers into the program's own data go unseen" >&2
fi
exit 0
