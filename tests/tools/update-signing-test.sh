#!/usr/bin/env bash
# The update key tool: a key made once and private, signatures that its public
# half verifies, and no signature from a key others could read.
#   update-signing-test.sh <tools/update-signing>
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

public=$("$tool" public "$work/keys")
[[ $public =~ ^[0-9a-f]{64}$ ]] || fail "public half: $public"
[ "$("$tool" public "$work/keys")" = "$public" ] || fail "a second call made another key"
[ "$(stat -c %a "$work/keys/update-signing.pem")" = 600 ] || fail "key mode $(stat -c %a "$work/keys/update-signing.pem")"

printf 'program' >"$work/Update.exe"
"$tool" sign "$work/keys" "$work/Update.exe"
[ "$(stat -c %s "$work/Update.exe.sig")" = 64 ] || fail "signature size"
# The public half as a key file openssl reads: the Ed25519 header, then the 32 bytes.
python3 -c 'import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))' "302a300506032b6570032100$public" \
  >"$work/public.der"
openssl pkeyutl -verify -pubin -keyform DER -inkey "$work/public.der" -rawin -in "$work/Update.exe" \
  -sigfile "$work/Update.exe.sig" >/dev/null || fail "the signature does not verify"

# A key others can read or write is not used.
for mode in 640 604 620; do
  rm -f "$work/Update.exe.sig"
  chmod "$mode" "$work/keys/update-signing.pem"
  if "$tool" sign "$work/keys" "$work/Update.exe" 2>/dev/null; then fail "signed with a key of mode $mode"; fi
  [ ! -e "$work/Update.exe.sig" ] || fail "a signature from a key of mode $mode"
  if "$tool" public "$work/keys" >/dev/null 2>&1; then fail "public half of a key of mode $mode"; fi
done
# No key: nothing signed, none made.
if "$tool" sign "$work/none" "$work/Update.exe" 2>/dev/null; then fail "signed without a key"; fi
[ ! -e "$work/none" ] || fail "sign made a key"
echo ok
