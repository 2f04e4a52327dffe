# Sourced by the Wine tests. wine_session NAME [64] makes the test's own 32-bit prefix under the
# build folder ($KOLVANE_WINE_ROOT/NAME, made afresh), warms it, and ends that prefix's
# wineserver when the test ends, however it ends. No display: a window would block nobody.
set -euo pipefail

wine_session() {
  export WINEPREFIX="$KOLVANE_WINE_ROOT/$1" WINEARCH=win32 WINEDEBUG=-all
  local boot=(wineboot -i)
  # wine_session NAME 64: a 64-bit prefix (WoW64) instead, whose programs $wine64 runs (its
  # 32-bit ones from C:\windows\syswow64).
  if [ "${2:-32}" = 64 ]; then
    wine64=/usr/lib/wine/wine64
    [ -x "$wine64" ] || fail "64-bit Wine ($wine64) is not installed"
    export WINEARCH=win64 WINELOADER=$wine64 WINESERVER=/usr/lib/wine/wineserver64
    boot=("$wine64" wineboot -i)
  fi
  unset DISPLAY WAYLAND_DISPLAY
  rm -rf "$WINEPREFIX"
  mkdir -p "$KOLVANE_WINE_ROOT"
  trap '"${WINESERVER:-wineserver}" -k >/dev/null 2>&1 || true' EXIT
  if ! "${boot[@]}" >"$WINEPREFIX.boot.log" 2>&1; then
    echo "wineboot failed:" >&2
    cat "$WINEPREFIX.boot.log" >&2
    exit 1
  fi
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The Windows form of an absolute Linux path (Wine's drive Z: is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The system directory of the prefix, where the PC/SC library is looked for.
system32() { printf '%s/drive_c/windows/system32' "$WINEPREFIX"; }

register_dll() {
  wine regsvr32 /s "$(winpath "$KOLVANE_DLL")" || fail "regsvr32 $KOLVANE_DLL: exit $?"
}

# Runs a Windows command: it must exit 0 and print "PASS NAME" last (NAME: argument 1).
run_passing() {
  local name=$1 out status=0
  shift
  out=$(wine "$@" 2>&1 | tr -d '\r') || status=$?
  printf '%s\n' "$out"
  [ "$status" -eq 0 ] || fail "$name exited with $status"
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "PASS $name" ] || fail "$name did not end with its success line"
}

# A cscript test script with its arguments: cscript exits 0 without a word when a script
# fails, so the script's own success line counts.
run_script() {
  local script=$1
  shift
  run_passing "$(basename "$script")" cscript //nologo "$(winpath "$script")" "$@"
}

# wine64_session NAME: the same in a 64-bit (WoW64) prefix, with wine64 its loader ($wine64).
wine64_session() {
  wine64=/usr/lib/wine/wine64
  [ -x "$wine64" ] || fail "64-bit Wine ($wine64) is not installed"
  export WINEPREFIX="$KOLVANE_WINE_ROOT/$1" WINEARCH=win64 WINEDEBUG=-all
  export WINELOADER=$wine64 WINESERVER=/usr/lib/wine/wineserver64
  unset DISPLAY WAYLAND_DISPLAY
  rm -rf "$WINEPREFIX"
  mkdir -p "$KOLVANE_WINE_ROOT"
  trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
  "$wine64" wineboot -i >"$WINEPREFIX.boot.log" 2>&1 || { cat "$WINEPREFIX.boot.log" >&2; exit 1; }
}
