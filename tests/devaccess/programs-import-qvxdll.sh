#!/usr/bin/env bash
# The testing programs link the device-access library: each carries a NEEDED
# entry for it and imports the five calls of the USB acquisition thread, and a
# device image lays the library where the programs' loader finds it, so that
# a program of the image runs with the image's copy.
# The libraries are listed by the program's own loader (what ldd does), through
# the emulator R8_EMULATOR names for a build of another processor.
#   programs-import-qvxdll.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1; build=$2
image=$(mktemp -d)
trap 'rm -rf "$image"' EXIT
fail=0
"$source/tools/make-image" "$build" "$image/img" >/dev/null
[ -f "$image/img/Windows/libQVXDll.so" ] || { echo "the image has no libQVXDll.so"; fail=1; }
for program in R8X00Strength R8X00Flaw R8X00Crack; do
  case $program in
    R8X00Strength) built=$build/strength/$program ;;
    R8X00Flaw) built=$build/flaw/$program ;;
    R8X00Crack) built=$build/crack/$program ;;
  esac
  readelf -d "$built" | grep -q 'NEEDED.*\[libQVXDll\.so\]' || { echo "$program: no NEEDED libQVXDll.so"; fail=1; }
  imports=$(nm -D --undefined-only "$built" | awk '{print $2}' | grep '^QVX_' | sort | tr '\n' ' ')
  want="QVX_CancelRead QVX_DeviceClose QVX_DeviceOpen QVX_ReadAI QVX_USBOutb "
  [ "$imports" = "$want" ] || { echo "$program imports '$imports', not '$want'"; fail=1; }
  installed="$image/img/Flash Disk/V8Uzoz/$program/$program.exe"
  loader=$(readelf -l "$installed" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
  resolved=$(${R8_EMULATOR:-} "$loader" --list "$installed" | sed -n 's/^[[:space:]]*libQVXDll\.so => \(.*\) (0x[0-9a-f]*)$/\1/p')
  [ "$(realpath -m "$resolved")" = "$(realpath "$image/img/Windows/libQVXDll.so" 2>/dev/null || echo none)" ] ||
    { echo "$program in the image loads libQVXDll.so from '$resolved'"; fail=1; }
done
exit $fail
