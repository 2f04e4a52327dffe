#!/usr/bin/env bash
# msi_bank_test.sh MSI: a bank's installer (made by packaging/windows/bank-rows for the bank
# "testbank" with Chrome's and Edge's extension ids and a Firefox add-on) in a fresh 64-bit
# prefix: the settings through the 64-bit view, the store extensions' keys in the 32-bit view,
# the add-on beside the host with Firefox's key through the 64-bit view; msiexec /x takes each
# of them away again.
source "$(dirname "$0")/wine_session.sh"
msi=$1
wine_session msi-bank 64
# query VIEW KEY NAME: the value as reg query prints it, nothing when there is none.
query() {
  "$wine64" reg query "$2" /v "$3" "/reg:$1" 2>/dev/null | tr -d '\r' |
    awk -F'    ' 'NF >= 4 { print $4 }'
}
folder='C:\Program Files (x86)\Kolvane'
bank='HKLM\SOFTWARE\Kolvane\Banks\testbank'
chrome='HKLM\Software\Google\Chrome\Extensions\abcdefghijklmnopabcdefghijklmnop'
edge='HKLM\Software\Microsoft\Edge\Extensions\ponmlkjihgfedcbaponmlkjihgfedcba'
firefox='HKLM\Software\Mozilla\Firefox\Extensions'
# view key name wanted-value
rows=(
  "64|$bank|MasterKey|00112233445566778899AABBCCDDEEFF"
  "64|$bank|AllowedOrigins|https://bank.example https://www.bank.example"
  "32|$chrome|update_url|https://clients2.google.com/service/update2/crx"
  "32|$edge|update_url|https://bank.example/edge/updates.xml"
  "64|$firefox|vorn@kolvane.example|$folder\\kolvane-firefox.xpi"
)
"$wine64" msiexec /i "$(winpath "$msi")" /qn || fail "msiexec /i: exit $?"
"$WINESERVER" -w
for row in "${rows[@]}"; do
  IFS='|' read -r view key name want <<<"$row"
  got=$(query "$view" "$key" "$name")
  [ "$got" = "$want" ] || fail "$key $name (view $view): got [$got], want [$want]"
done
[ -f "$WINEPREFIX/drive_c/Program Files (x86)/Kolvane/kolvane-firefox.xpi" ] ||
  fail "no add-on beside the host"
# The host's manifest lets the bank's store extensions (and Kolvane's own) start the host.
manifest="$WINEPREFIX/drive_c/Program Files (x86)/Kolvane/kolvane.vorn.json"
for origin in chrome-extension://abcdefghijklmnopabcdefghijklmnop/ \
  chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/; do
  jq -e --arg o "$origin" '.allowed_origins | index($o)' "$manifest" >/dev/null ||
    fail "the manifest does not let $origin start the host"
done
jq -e '.allowed_extensions | index("vorn@kolvane.example")' "$manifest" >/dev/null ||
  fail "the manifest does not let the Firefox add-on start the host"
# The settings are in the 64-bit view only.
[ -z "$(query 32 "$bank" MasterKey)" ] || fail "the master key went to the 32-bit view"
"$wine64" msiexec /x "$(winpath "$msi")" /qn || fail "msiexec /x: exit $?"
"$WINESERVER" -w
for row in "${rows[@]}"; do
  IFS='|' read -r view key name want <<<"$row"
  [ -z "$(query "$view" "$key" "$name")" ] || fail "msiexec /x left $key $name"
done
"$wine64" reg query "$bank" /reg:64 >/dev/null 2>&1 && fail "msiexec /x left the bank's key"
echo "PASS msi bank"
