#!/usr/bin/env bash
# native_host_keys_test.sh TOOL: the table the installer's generator reads names each browser's
# key where that browser looks, and a manifest file of the family that browser reads; the
# manifests it prints are sound JSON naming the host and Kolvane's extension alone.
set -euo pipefail
tool=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# browser, family, key and manifest file, as the browsers' documentation has them
want=$'chrome\tchromium\tSoftware\\Google\\Chrome\\NativeMessagingHosts\\kolvane.vorn\tkolvane.vorn.json
edge\tchromium\tSoftware\\Microsoft\\Edge\\NativeMessagingHosts\\kolvane.vorn\tkolvane.vorn.json
firefox\tfirefox\tSoftware\\Mozilla\\NativeMessagingHosts\\kolvane.vorn\tkolvane.vorn.firefox.json'
got=$("$tool" keys)
[ "$got" = "$want" ] || fail "keys:
$got
wanted
$want"
host='C:\Program Files\Kolvane\kolvane-host.exe'
# family, the key that lists who may start the host, and its one entry
cases=(
  "chromium allowed_origins chrome-extension://ncjdnoddflldaaeohgflbgnlgmpgdmke/"
  "firefox allowed_extensions vorn@kolvane.example"
)
for c in "${cases[@]}"; do
  read -r family list entry <<<"$c"
  "$tool" manifest "$family" "$host" | python3 -c '
import json, sys
m = json.load(sys.stdin)
host, list_key, entry = sys.argv[1:]
assert m["name"] == "kolvane.vorn" and m["type"] == "stdio", m
assert m["path"] == host, m["path"]
assert m[list_key] == [entry], m
other = {"allowed_origins", "allowed_extensions"} - {list_key}
assert not other & m.keys(), m
' "$host" "$list" "$entry" || fail "$family manifest"
done
# usage errors: exit 2
for args in "" "manifest" "manifest edge $host" "keys extra"; do
  status=0
  # shellcheck disable=SC2086 # the words are the arguments
  "$tool" $args >/dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "'$args': exit $status, wanted 2"
done
echo PASS
