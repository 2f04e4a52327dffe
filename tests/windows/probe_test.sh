#!/usr/bin/env bash
# The C++ probe (argument 1) against the registered DLL, with two allowed origins set.
source "$(dirname "$0")/wine_session.sh"
wine_session probe
register_dll
wine reg add 'HKLM\SOFTWARE\Kolvane' /v AllowedOrigins /t REG_SZ \
  /d 'https://bank.example http://localhost:8080' /f >/dev/null
run_passing com_probe "$(winpath "$1")"
