#!/usr/bin/env bash
# The C++ probe (argument 1) against the registered DLL, with two allowed origins set.
source "$(dirname "$0")/wine_session.sh"
wine_session probe
register_dll
wine reg add 'HKLM\SOFTWARE\Kolvane' /v AllowedOrigins /t REG_SZ \
  /d 'https://bank.example http://localhost:8080' /f >/dev/null
status=0
out=$(wine "$(winpath "$1")" 2>&1 | tr -d '\r') || status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || fail "the probe exited with $status"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "PASS com_probe" ] || fail "the probe did not end with its success line"
