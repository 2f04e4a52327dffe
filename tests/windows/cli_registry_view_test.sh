#!/usr/bin/env bash
# cli_registry_view_test.sh KOLVANE_EXE HOST_EXE: in a 64-bit prefix (WoW64), where the 32-bit
# kolvane.exe is otherwise shown the 32-bit view of SOFTWARE, register writes each browser's key
# to the 64-bit view, which the 64-bit browsers read, per user and for the machine; unregister
# removes it from there; doctor finds it there.
source "$(dirname "$0")/wine_session.sh"
cli=$1 host=$2
wine64_session cli-registry-view
folder="$WINEPREFIX/drive_c/Program Files (x86)/Kolvane"
mkdir -p "$folder"
cp "$cli" "$host" "$folder/"
exe='C:\Program Files (x86)\Kolvane\kolvane.exe'
# Whether reg.exe finds the key in the given view.
in_view() { "$wine64" reg query "$1" /ve "/reg:$2" >/dev/null 2>&1; }

# root, the flag that selects it, and the browsers' keys
for scope in "HKCU -" "HKLM --system"; do
  read -r root flag <<<"$scope"
  [ "$flag" = - ] && flag=""
  echo "== $root"
  # shellcheck disable=SC2086 # an empty flag is no argument
  "$wine64" "$exe" register $flag >/dev/null 2>&1 || fail "register $flag"
  for key in 'Software\Google\Chrome\NativeMessagingHosts\kolvane.vorn' \
    'Software\Microsoft\Edge\NativeMessagingHosts\kolvane.vorn' \
    'Software\Mozilla\NativeMessagingHosts\kolvane.vorn'; do
    in_view "$root\\$key" 64 || fail "$root\\$key is not in the 64-bit view"
    # HKLM\Software is split between the views; HKCU\Software is shared, so only HKLM can tell.
    if [ "$root" = HKLM ] && in_view "$root\\$key" 32; then
      fail "$root\\$key is in the 32-bit view"
    fi
  done
  out=$("$wine64" "$exe" doctor 2>&1 | tr -d '\r') || true
  grep -q "^ok    Google Chrome registration: " <<<"$out" || fail "doctor does not find it:
$out"
  # shellcheck disable=SC2086
  "$wine64" "$exe" unregister $flag >/dev/null 2>&1 || fail "unregister $flag"
  in_view "$root\\Software\\Google\\Chrome\\NativeMessagingHosts\\kolvane.vorn" 64 &&
    fail "unregister left the key in the 64-bit view"
done
echo PASS
