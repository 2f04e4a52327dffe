#!/usr/bin/env bash
# The C++ bank probe (argument 1) against the registered DLL, with two banks' own keys under
# HKLM\SOFTWARE\Kolvane\Banks and none in the flat key.
source "$(dirname "$0")/wine_session.sh"
wine_session banks
register_dll
head -c 4096 /dev/urandom > "$(system32)/winscard.dll"
banks='HKLM\SOFTWARE\Kolvane\Banks'
wine reg add "$banks\\alpha" /v MasterKey /d 0123456789ABCDEFFEDCBA9876543210 /f >/dev/null
wine reg add "$banks\\alpha" /v AllowedOrigins /d https://alpha.example /f >/dev/null
wine reg add "$banks\\beta" /v MasterKey /d A0A1A2A3A4A5A6A7A8A9AAABACADAEAF /f >/dev/null
wine reg add "$banks\\beta" /v AllowedOrigins /d https://beta.example /f >/dev/null
run_passing bank_probe "$(winpath "$1")"

# A page that two banks list is no bank's: the one key of it would be left to chance.
wine reg add "$banks\\beta" /v AllowedOrigins /d 'https://beta.example https://alpha.example' \
  /f >/dev/null
debug=$(WINEDEBUG=-all,+debugstr wine "$(winpath "$1")" 2>&1 | tr -d '\r' || true)
grep -qF 'the origin https://alpha.example is listed by both bank alpha' <<<"$debug" ||
  { printf '%s\n' "$debug"; fail "the shared origin was not named on the debugger output"; }
grep -qF "FAIL Login's HRESULT: alpha's page, alpha's key: got 0x80070005" <<<"$debug" ||
  { printf '%s\n' "$debug"; fail "alpha's page was not refused while two banks list it"; }
echo "PASS banks"
