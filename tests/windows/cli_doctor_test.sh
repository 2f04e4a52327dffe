#!/usr/bin/env bash
# cli_doctor_test.sh KOLVANE_EXE HOST_EXE STAND_IN: kolvane doctor in each state the stand-in
# PC/SC library and the registry can be put in, in a 32-bit prefix of its own: no reader, a
# reader without its card, the card in; the settings key missing, with a malformed MasterKey,
# sound, or one bank's key alone; the browsers registered or not, or registered for a host
# that is not there; Kolvane.DLL registered or not. Each row names the lines doctor must print
# and its exit status.
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --rows ]; then
  source "$here/wine_session.sh"
  cli=$1 host=$2 stand_in=$3
  wine_session cli-doctor
  export WINEDLLOVERRIDES=winscard=n
  cp "$stand_in" "$(system32)/winscard.dll"
  folder="$WINEPREFIX/drive_c/Program Files/Kolvane"
  mkdir -p "$folder"
  cp "$cli" "$host" "$folder/"
  out="$KOLVANE_WINE_ROOT/cli-doctor.out"
  "$here/stand_in/with_cards.sh" --work "$KOLVANE_WINE_ROOT/cli-doctor.cards" --cards 1 \
    --reader "Virtual PCD 00 00=@0" -- bash "$0" --rows | tee "$out"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "a row failed"
  [ "$(tail -n 1 "$out")" = PASS ] || fail "no success line"
  exit 0
fi

# The rows, run by with_cards.sh: its lines "@card 0 ..." move the card.
set -uo pipefail
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
win_folder='C:\Program Files\Kolvane'
readers=$KOLVANE_TEST_READERS
key='HKLM\SOFTWARE\Kolvane'
master=0123456789ABCDEFFEDCBA9876543210

set_cards() {
  case $1 in
    none) export KOLVANE_TEST_READERS="" ;;
    empty) export KOLVANE_TEST_READERS=$readers; echo "@card 0 remove" ;;
    card) export KOLVANE_TEST_READERS=$readers; echo "@card 0 insert" ;;
  esac
}

set_settings() {
  wine reg delete "$key" /f /reg:64 >/dev/null 2>&1
  wine reg delete "$key" /f /reg:32 >/dev/null 2>&1
  case $1 in
    missing) ;;
    malformed)
      wine reg add "$key" /v MasterKey /d 0123XYZ /f >/dev/null
      wine reg add "$key" /v AllowedOrigins /d https://bank.example /f >/dev/null ;;
    ok)
      wine reg add "$key" /v MasterKey /d $master /f >/dev/null
      wine reg add "$key" /v AllowedOrigins /d https://bank.example /f >/dev/null ;;
    bank)
      wine reg add "$key\\Banks\\first" /v MasterKey /d $master /f >/dev/null
      wine reg add "$key\\Banks\\first" /v AllowedOrigins /d https://first.example /f >/dev/null ;;
    plainhttp)
      wine reg add "$key" /v MasterKey /d $master /f >/dev/null
      wine reg add "$key" /v AllowedOrigins /d http://bank.example /f >/dev/null ;;
  esac
}

set_browsers() {
  wine "$win_folder\\kolvane.exe" unregister >/dev/null 2>&1
  case $1 in
    none) ;;
    registered) wine "$win_folder\\kolvane.exe" register >/dev/null 2>&1 ;;
    nohost)
      wine "$win_folder\\kolvane.exe" register --host "$win_folder\\kolvane-host-gone.exe" \
        >/dev/null 2>&1 ;;
  esac
}

set_dll() {
  wine regsvr32 /s /u "$(printf 'Z:%s' "${KOLVANE_DLL//\//\\}")" >/dev/null 2>&1
  [ "$1" = yes ] && wine regsvr32 /s "$(printf 'Z:%s' "${KOLVANE_DLL//\//\\}")" >/dev/null 2>&1
  return 0
}

# The lines each state makes doctor print (extended regular expressions, one a line).
lines_for() {
  case $1 in
    cards:none) echo '^FAIL  readers: none connected' ;;
    cards:empty) echo "^warn  reader: 'Virtual PCD 00 00' without a usable card" ;;
    cards:card) echo "^ok    reader: 'Virtual PCD 00 00' with a card" ;;
    settings:missing) echo '^FAIL  settings: no key HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane' ;;
    settings:malformed)
      echo '^ok    settings: HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane in the '
      echo '^FAIL  master key: no MasterKey in'
      echo '^ok    origin: https://bank.example$' ;;
    settings:ok)
      echo '^ok    master key: present'
      echo '^ok    origin: https://bank.example$' ;;
    settings:bank)
      echo '^ok    bank first master key: present'
      echo '^ok    bank first origin: https://first.example$' ;;
    settings:plainhttp) echo '^FAIL  origin: http://bank.example is neither https' ;;
    browsers:none)
      echo '^warn  Google Chrome registration: no key'
      echo '^FAIL  browsers: no browser can start kolvane-host.exe' ;;
    browsers:registered)
      echo '^ok    Google Chrome registration: HKEY_CURRENT_USER\\.*kolvane.vorn.json$'
      echo '^ok    Microsoft Edge registration: HKEY_CURRENT_USER\\.*kolvane.vorn.json$'
      echo '^ok    Firefox registration: HKEY_CURRENT_USER\\.*kolvane.vorn.firefox.json$' ;;
    browsers:nohost)
      echo '^FAIL  Firefox registration: .*kolvane-host-gone.exe is not there' ;;
    dll:no) echo '^FAIL  Kolvane.DLL: ProgID Kolvane.Vorn is not registered' ;;
    dll:yes) echo '^ok    Kolvane.DLL: Kolvane.Vorn -> .*Kolvane.(DLL|dll)$' ;;
  esac
}

# cards settings browsers dll exit
rows=(
  "card ok registered yes 0"
  "empty ok registered yes 0"
  "none ok registered yes 1"
  "card missing registered yes 1"
  "card malformed registered yes 1"
  "card bank registered yes 0"
  "card plainhttp registered yes 1"
  "card ok none yes 1"
  "card ok nohost yes 1"
  "card ok registered no 1"
  "none missing none no 1"
)
for row in "${rows[@]}"; do
  read -r cards settings browsers dll want <<<"$row"
  echo "== cards $cards, settings $settings, browsers $browsers, DLL $dll"
  set_settings "$settings"
  set_browsers "$browsers"
  set_dll "$dll"
  set_cards "$cards"
  status=0
  out=$(wine "$win_folder\\kolvane.exe" doctor 2>&1 | tr -d '\r') || status=$?
  printf '%s\n' "$out" | sed 's/^/  /'
  [ "$status" = "$want" ] || fail "doctor exited with $status, wanted $want"
  for state in "cards:$cards" "settings:$settings" "browsers:$browsers" "dll:$dll"; do
    while IFS= read -r line; do
      grep -qE -- "$line" <<<"$out" || fail "no line matching $line"
    done < <(lines_for "$state")
  done
  # Every line not ok tells its fix.
  awk '/^(warn|FAIL)  / { want = 1; next } want && !/^      fix: / { bad = 1 } { want = 0 }
    END { exit bad }' <<<"$out" || fail "a warn or FAIL line without its fix"
done
echo PASS
