#!/usr/bin/env bash
# The DLL registered in a fresh prefix and scripted from JScript and VBScript under cscript. The
# system's winscard.dll is replaced by stand-ins whose SHA-1 the test computes itself, in sizes
# around the 8192-byte blocks the digest reads, and then removed.
source "$(dirname "$0")/wine_session.sh"
wine_session scripts
register_dll
here=$(dirname "$0")

run_script "$here/vorn_members.js"

library="$(system32)/winscard.dll"
for size in 0 1 8191 8192 8193 16384 20000; do
  head -c "$size" /dev/urandom > "$library"
  want=$(sha1sum "$library" | cut -d' ' -f1 | tr a-f A-F)
  echo "digest of $size bytes: $want"
  run_script "$here/vorn_byref.vbs" "$want"
done
rm -f "$library"
run_script "$here/vorn_byref.vbs" missing
