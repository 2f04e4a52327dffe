#!/usr/bin/env bash
# HKEY_LOCAL_MACHINE\SOFTWARE\Kolvane as the DLL reads it: MasterKey absent, malformed (treated
# as absent, and named on the debugger output without its value) and set; a malformed
# AllowedOrigins named the same way. The system's winscard.dll is a stand-in that is no DLL, so
# with a usable key the operations stop at loading it (193, not a valid Windows application).
source "$(dirname "$0")/wine_session.sh"
wine_session settings
register_dll
here=$(dirname "$0")
key='HKLM\SOFTWARE\Kolvane'
head -c 4096 /dev/urandom > "$(system32)/winscard.dll"

run_script "$here/session_key_settings.js" 8009000D

wine reg add "$key" /v MasterKey /d 0123456789ABCDEFFEDCBA987654321 /f >/dev/null
wine reg add "$key" /v AllowedOrigins /d 'https://bank.example bank.example' /f >/dev/null
debug=$(WINEDEBUG=-all,+debugstr run_script "$here/session_key_settings.js" 8009000D 2>&1)
printf '%s\n' "$debug"
grep -qF 'SOFTWARE\\Kolvane\\MasterKey: treated as absent: not 32 hexadecimal digits' \
  <<<"$debug" || fail "the malformed MasterKey was not named on the debugger output"
grep -qF 'SOFTWARE\\Kolvane\\AllowedOrigins: treated as absent: word 2 is not an origin' \
  <<<"$debug" || fail "the malformed AllowedOrigins was not named on the debugger output"
if grep -qF '0123456789ABCDEF' <<<"$debug"; then fail "the debugger output holds the key"; fi

wine reg add "$key" /v MasterKey /d 0123456789abcdefFEDCBA9876543210 /f >/dev/null
run_script "$here/session_key_settings.js" C1
echo "PASS settings"
