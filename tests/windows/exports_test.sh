#!/usr/bin/env bash
# The DLL's export table and imports as objdump reads them: the four entry points at ordinals
# 1 to 4 (objdump counts the table from 0 above the ordinal base 1), and nothing imported but
# the system's own DLLs (the C++ runtime is linked in).
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { exit }
               on { print }' <<<"$dump" | tr -s ' \t' ' ' | sed 's/^ //')
want='[ 0] DllCanUnloadNow
[ 1] DllGetClassObject
[ 2] DllRegisterServer
[ 3] DllUnregisterServer'
if [ "$exports" != "$want" ]; then
  echo "FAIL: exports:" >&2
  printf '%s\n' "$exports" >&2
  exit 1
fi
grep -q 'Ordinal Base 1' <<<"$dump" || { echo "FAIL: ordinal base is not 1" >&2; exit 1; }
source "$(dirname "$0")/system_imports.sh"
imports=$(system_imports "$dump")
echo "PASS exports: $imports"
