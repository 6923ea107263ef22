#!/bin/sh
# The sys_ini target's seeds of a fresh image: a device image laid out by
# tools/make-image (no programs installed: an empty build folder), then what each
# program's system settings write on it at its first start.
#   make_sys_ini_seeds.sh <make_sys_ini_seeds> <tools/make-image> <seed folder>
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/build"
"$2" "$tmp/build" "$tmp/image" >/dev/null
# A tool of the build, not a target: what it leaves at exit is no finding.
ASAN_OPTIONS=detect_leaks=0 "$1" "$tmp/image" "$3"
