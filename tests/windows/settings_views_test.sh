#!/usr/bin/env bash
# HKEY_LOCAL_MACHINE\SOFTWARE\Kolvane in a 64-bit prefix (WoW64), where the 32-bit DLL is shown
# its own view of SOFTWARE: a MasterKey written through the 64-bit view and one written through
# the 32-bit view are each read, and where both views hold one the 64-bit view's counts. The
# PC/SC library is no DLL, so with a usable key the operations stop at loading it (193); under
# the wrong master key the wrapped key does not unwrap (0x8011000E); without one, NTE_NO_KEY.
# With HOST_EXE and PAGE (settings_views_test.sh HOST_EXE PAGE), kolvane-host.exe, which reads
# the settings with the same code, gives the same code to its first call.
set -euo pipefail
host=${1:-} page=${2:-}
here=$(dirname "$0")
source "$here/wine_session.sh"
wine64_session settings-views
winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The 32-bit programs of the prefix: the DLL is registered and scripted from them.
wow='C:\windows\syswow64'
"$wine64" "$wow\\regsvr32.exe" /s "$(winpath "$KOLVANE_DLL")" || fail "regsvr32: exit $?"
head -c 4096 /dev/urandom >"$WINEPREFIX/drive_c/windows/syswow64/winscard.dll"

key='HKLM\SOFTWARE\Kolvane'
# The key of session_key_settings.js, wrapped under $wrapping.
wrapped=31A7364CAC91CA39B72A829449FFEE5A739AEC4209F4517E
# The page's origin, for the host's create.
"$wine64" reg add "$key" /v AllowedOrigins /d https://bank.example /f /reg:64 >/dev/null ||
  fail "reg add AllowedOrigins"
wrapping=0123456789ABCDEFFEDCBA9876543210
other=00112233445566778899AABBCCDDEEFF
# view64 view32 (a MasterKey, or - for none) and the code the operations give.
cases=(
  "- - 8009000D"
  "$wrapping - C1"
  "- $wrapping C1"
  "$wrapping $other C1"
  "$other $wrapping 8011000E"
)
for c in "${cases[@]}"; do
  read -r view64 view32 want <<<"$c"
  for view in 64 32; do
    value=$view64
    [ "$view" = 32 ] && value=$view32
    "$wine64" reg delete "$key" /v MasterKey /f "/reg:$view" >/dev/null 2>&1 || true
    if [ "$value" != - ]; then
      "$wine64" reg add "$key" /v MasterKey /d "$value" /f "/reg:$view" >/dev/null ||
        fail "reg add /reg:$view"
    fi
  done
  echo "64-bit view: $view64, 32-bit view: $view32"
  out=$("$wine64" "$wow\\cscript.exe" //nologo "$(winpath "$here/session_key_settings.js")" "$want" 2>&1 |
    tr -d '\r') || fail "cscript exited with $?"
  printf '%s\n' "$out"
  [ "$(tail -n 1 <<<"$out")" = "PASS session_key_settings.js" ] ||
    fail "64-bit view $view64, 32-bit view $view32: want $want"
  if [ -n "$host" ]; then
    # (The page fails its own check of that code, which expects a card behind the reader.)
    first=$(KOLVANE_TEST_HOST="$wine64 $host" KOLVANE_WRAPPED_KEY=$wrapped KOLVANE_PAGE_READY=/ \
      "$page" | sed -n 's/^WARM //p' || true)
    echo "kolvane-host.exe: $first"
    [ "$((16#${first:-0}))" = "$((16#$want))" ] ||
      fail "kolvane-host.exe, 64-bit view $view64, 32-bit view $view32: got ${first:-no reply}, want $want"
  fi
done
echo "PASS settings views"
