#!/usr/bin/env bash
# wine_prefix.sh setup PREFIX [DLL...]: a fresh 32-bit prefix with each DLL in its system
# directory. wine_prefix.sh cleanup PREFIX: ends the prefix's wineserver and what still runs.
set -euo pipefail
action=$1
export WINEPREFIX=$2
shift 2
export WINEARCH=win32 WINEDEBUG=-all
case $action in
  setup)
    rm -rf "$WINEPREFIX"
    # No Mono or Gecko: neither is installed, and their download prompts would wait forever.
    WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="" wineboot -i
    wineserver -w
    for dll in "$@"; do cp "$dll" "$WINEPREFIX/drive_c/windows/system32/"; done
    ;;
  cleanup)
    wineserver -k || true
    ;;
  *)
    echo "usage: wine_prefix.sh setup|cleanup PREFIX [DLL...]" >&2
    exit 2
    ;;
esac
