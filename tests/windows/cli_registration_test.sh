#!/usr/bin/env bash
# cli_registration_test.sh KOLVANE_EXE HOST_EXE: kolvane.exe register and unregister in a 32-bit
# prefix of their own, per user and for the machine, for each browser and for all. After
# register each browser's key names its manifest beside the host, whose content is the one its
# browser takes; after unregister the vendors' keys of HKCU and HKLM export as they did before
# and the manifests are gone. Then what unregister must leave, and what both refuse.
source "$(dirname "$0")/wine_session.sh"
cli=$1 host=$2
wine_session cli-registration

folder="$WINEPREFIX/drive_c/Program Files/Kolvane"
mkdir -p "$folder"
cp "$cli" "$host" "$folder/"
win_folder='C:\Program Files\Kolvane'
kolvane() { wine "$win_folder\\kolvane.exe" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# The vendors' keys the browsers' keys are below, of both roots, as reg.exe exports them ("absent"
# for a key that is not there): where register writes, and what unregister must leave as it was.
snapshot() {
  local out=$1 root key
  : >"$out"
  for root in HKCU HKLM; do
    for key in 'Software\Google' 'Software\Microsoft\Edge' 'Software\Mozilla'; do
      if wine reg export "$root\\$key" "$out.part" /y >/dev/null 2>&1; then
        iconv -f UTF-16 -t UTF-8 "$out.part" | tr -d '\r' >>"$out"
      else
        echo "$root\\$key absent" >>"$out"
      fi
    done
  done
  rm -f "$out.part"
}

key_of() {
  case $1 in
    chrome) echo 'Software\Google\Chrome\NativeMessagingHosts\kolvane.vorn' ;;
    edge) echo 'Software\Microsoft\Edge\NativeMessagingHosts\kolvane.vorn' ;;
    firefox) echo 'Software\Mozilla\NativeMessagingHosts\kolvane.vorn' ;;
  esac
}
manifest_of() { [ "$1" = firefox ] && echo kolvane.vorn.firefox.json || echo kolvane.vorn.json; }

# The manifest each browser takes: the host's full path, and only Kolvane's extension.
expected_manifest() {
  local allowed
  if [ "$1" = firefox ]; then
    allowed='"allowed_extensions": [
    "vorn@kolvane.example"
  ]'
  else
    allowed='"allowed_origins": [
    "chrome-extension://ncjdnoddflldaaeohgflbgnlgmpgdmke/"
  ]'
  fi
  cat <<JSON
{
  "name": "kolvane.vorn",
  "description": "Kolvane chip-card component",
  "path": "C:\\\\Program Files\\\\Kolvane\\\\kolvane-host.exe",
  "type": "stdio",
  $allowed
}
JSON
}

check_registered() {
  local root=$1 browser=$2 key manifest export
  key=$(key_of "$browser") manifest=$(manifest_of "$browser")
  wine reg export "$root\\$key" "$WINEPREFIX.key.reg" /y >/dev/null 2>&1 ||
    fail "$browser: no key $root\\$key"
  export=$(iconv -f UTF-16 -t UTF-8 "$WINEPREFIX.key.reg" | tr -d '\r')
  local long_root=HKEY_CURRENT_USER
  [ "$root" = HKLM ] && long_root=HKEY_LOCAL_MACHINE
  local want
  want=$(printf 'Windows Registry Editor Version 5.00\n\n[%s\\%s]\n@="C:\\\\Program Files\\\\Kolvane\\\\%s"\n' \
    "$long_root" "$key" "$manifest")
  [ "$export" = "$want" ] || fail "$browser: $root key exports as
$export
wanted
$want"
  diff <(expected_manifest "$browser") "$folder/$manifest" >&2 || fail "$browser: $manifest differs"
}

# scope (user or system) and browser (or all)
cases=(
  "user chrome"
  "user edge"
  "user firefox"
  "user all"
  "system chrome"
  "system edge"
  "system firefox"
  "system all"
)
for c in "${cases[@]}"; do
  read -r scope browser <<<"$c"
  echo "== register --browser $browser, $scope"
  root=HKCU flag=()
  [ "$scope" = system ] && root=HKLM flag=(--system)
  snapshot "$WINEPREFIX.before"
  out=$(kolvane register --browser "$browser" "${flag[@]}") || fail "register: $out"
  echo "$out"
  browsers=("$browser")
  [ "$browser" = all ] && browsers=(chrome edge firefox)
  for b in "${browsers[@]}"; do check_registered "$root" "$b"; done
  # Registering again writes the same keys and files.
  out=$(kolvane register --browser "$browser" "${flag[@]}") || fail "register again: $out"
  for b in "${browsers[@]}"; do check_registered "$root" "$b"; done
  out=$(kolvane unregister --browser "$browser" "${flag[@]}") || fail "unregister: $out"
  echo "$out"
  snapshot "$WINEPREFIX.after"
  diff "$WINEPREFIX.before" "$WINEPREFIX.after" >&2 || fail "unregister left the registry otherwise"
  for m in kolvane.vorn.json kolvane.vorn.firefox.json; do
    [ ! -e "$folder/$m" ] || fail "unregister left $m"
  done
done

echo "== a manifest another registration still names stays"
kolvane register --browser chrome >/dev/null || fail "register per user"
kolvane register --browser edge --system >/dev/null || fail "register --system"
kolvane unregister --browser chrome >/dev/null || fail "unregister per user"
[ -e "$folder/kolvane.vorn.json" ] || fail "unregister removed the manifest the machine's Edge key names"
check_registered HKLM edge
kolvane unregister --browser edge --system >/dev/null || fail "unregister --system"
[ ! -e "$folder/kolvane.vorn.json" ] || fail "the last unregister left the manifest"

echo "== a key naming another program's file stays"
other='Software\Google\Chrome\NativeMessagingHosts\kolvane.vorn'
wine reg add "HKCU\\$other" /ve /d 'C:\Other\other.json' /f >/dev/null
status=0
out=$(kolvane unregister --browser chrome) || status=$?
[ "$status" = 1 ] || fail "unregister of a foreign key: exit $status, wanted 1: $out"
[ "$(wine reg query "HKCU\\$other" /ve 2>/dev/null | tr -d '\r' | grep -c 'other.json')" = 1 ] ||
  fail "unregister removed a key that names another program's file"
wine reg delete 'HKCU\Software\Google' /f >/dev/null

echo "== not registered: nothing to do"
out=$(kolvane unregister) || fail "unregister of nothing: $out"

echo "== usage errors"
# arguments, and the exit status wanted
usage_cases=(
  "register --browser opera|2"
  "register --host kolvane-host.exe|2"
  "register --host|2"
  "unregister --host C:\\x\\kolvane-host.exe|2"
  "register extra|2"
  "register --help|0"
  "unregister --help|0"
)
for u in "${usage_cases[@]}"; do
  IFS='|' read -r args want <<<"$u"
  read -ra argv <<<"$args"
  status=0
  kolvane "${argv[@]}" >/dev/null || status=$?
  [ "$status" = "$want" ] || fail "kolvane $args: exit $status, wanted $want"
done
for m in kolvane.vorn.json kolvane.vorn.firefox.json; do
  [ ! -e "$folder/$m" ] || fail "a refused command wrote $m"
done
echo PASS
