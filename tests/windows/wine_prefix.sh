#!/usr/bin/env bash
# wine_prefix.sh setup PREFIX [DLL...]: a fresh 32-bit prefix with each DLL in its system
# directory and the dialogs' font faces mapped to an installed one. wine_prefix.sh cleanup PREFIX: ends the prefix's wineserver and what still runs.
set -euo pipefail
action=$1
export WINEPREFIX=$2
shift 2
export WINEARCH=win32 WINEDEBUG=-all
case $action in
  setup)
    # The cardholders' systems run in Traditional Chinese (code page 950): the locale is made
    # beside the prefix, without touching the system's, and the tests name it with LOCPATH.
    locales=$(dirname "$WINEPREFIX")/locale
    "$(dirname "$0")/../support/zh_tw_locale.sh" "$locales"
    # For Wine only: the shell itself knows no LOCPATH.
    in_locale() { LOCPATH=$locales LC_ALL=zh_TW.UTF-8 DISPLAY="" "$@"; }
    rm -rf "$WINEPREFIX"
    # No Mono or Gecko: neither is installed, and their download prompts would wait forever.
    WINEDLLOVERRIDES="mscoree,mshtml=" in_locale wineboot -i
    wineserver -w
    for dll in "$@"; do cp "$dll" "$WINEPREFIX/drive_c/windows/system32/"; done
    # The dialogs' fonts are not installed; AR PL UMing has the same Ming strokes.
    for face in 細明體 新細明體 MingLiU PMingLiU; do
      in_locale wine reg add 'HKCU\Software\Wine\Fonts\Replacements' \
        /v "$face" /t REG_SZ /d "AR PL UMing TW" /f >/dev/null
    done
    # Wine draws the frames and captions itself, as the system would, with no window manager.
    in_locale wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed \
      /t REG_SZ /d N /f >/dev/null
    wineserver -w
    ;;
  cleanup)
    wineserver -k || true
    ;;
  *)
    echo "usage: wine_prefix.sh setup|cleanup PREFIX [DLL...]" >&2
    exit 2
    ;;
esac
