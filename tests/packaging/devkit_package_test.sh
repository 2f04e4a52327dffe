#!/bin/bash
# The developer kit's package installed with the kolvane package by the real dpkg, in a mount
# namespace of the test's own (/etc, /usr and /var overlays there): the installed demo bank serves
# its page and makes session keys the installed kolvane unwraps under the key file's master key,
# without printing it; the installed virtual card answers a reader and obeys its controls, and in
# the empty reader of the tests' private pcscd gives a GenerateTAC (the installed kolvane's, its
# dialogs scripted) whose results the demo bank's server accepts; and removing both packages
# leaves none of their files.
# devkit_package_test.sh BUILD_DIR SOURCE_DIR PCSC_BED
set -euo pipefail
build=$1
source_dir=$2
source "$(dirname "$0")/dpkg_namespace.sh"
package_scratch "$build"
# The private pcscd, up until this script's end: the installed card goes into its other reader.
coproc BED { "$3"; }
read -r bed <&"${BED[0]}" || { echo "FAIL: the card bed did not start"; exit 1; }
if jq -e .skip <<<"$bed" >/dev/null; then
  echo "SKIPPED: $(jq -r .skip <<<"$bed")"
  exit 77
fi
socket=$(jq -r .socket <<<"$bed")
card_port=$(jq -r .otherReaderPort <<<"$bed")
card_reader=$(jq -r ".readers[] | select(. != $(jq .reader <<<"$bed"))" <<<"$bed")
cpack --config "$build/CPackDevkitConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
devkit=$(ls "$scratch"/out/kolvane-devkit_*.deb)
reader=$source_dir/tests/packaging/vpcd_reader.mjs

export deb devkit scratch reader socket card_port card_reader
unshare -m --propagation private bash -euo pipefail -c '
  fail() { echo "FAIL: $*"; exit 1; }
  # What this script starts in the background is stopped however it ends.
  started=()
  trap '"'"'for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done'"'"' EXIT
  overlay_system
  # A home of the test'"'"'s own: the machine'"'"'s is not read.
  export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
  mkdir -p "$XDG_CONFIG_HOME"
  # Dependencies this machine lacks (the Wayland plugin) do not matter for what is checked.
  dpkg -i --force-depends "$deb" "$devkit" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
  dpkg -L kolvane-devkit | while read -r path; do [ -d "$path" ] || echo "$path"; done >"$scratch/files"
  for program in kolvane-demo-bank kolvane-card; do
    "/usr/bin/$program" --help >"$scratch/help" || fail "$program --help exits $?"
    grep -q "^usage: $program " "$scratch/help" || fail "$program --help: $(head -1 "$scratch/help")"
    [ -f "/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
  done

  # The demo bank, on a port of its choosing, its key in a file of the test'"'"'s own.
  master=$(od -An -N16 -tx1 /dev/urandom | tr -d " \n" | tr a-f A-F)
  echo "$master" >"$scratch/master.key"
  # The files are there before the programs start: a loop reading them may come first.
  : >"$scratch/bank.out"
  : >"$scratch/reader.out"
  /usr/bin/kolvane-demo-bank --master-key-file "$scratch/master.key" >"$scratch/bank.out" 2>&1 &
  bank=$!
  started+=("$bank")
  for _ in $(seq 100); do
    url=$(sed -n "s/^listening //p" "$scratch/bank.out")
    [ -n "$url" ] || ! kill -0 "$bank" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$url" ] || { cat "$scratch/bank.out"; fail "the demo bank does not listen"; }
  curl -sf "$url" >"$scratch/page.html" || fail "GET $url"
  grep -q "<script src=\"kolvane.js\">" "$scratch/page.html" || fail "the page does not load the page library"
  curl -sf "${url}kolvane.js" | cmp -s - /usr/share/kolvane/web/kolvane.js ||
    fail "the page library served is not the installed one"
  session=$(curl -sf -X POST "${url}api/session") || fail "POST /api/session"
  wrapped=$(jq -r .wrappedKey <<<"$session")
  rc=$(printf "%s\n%s\n" "$master" "$wrapped" | kolvane key check --master - -)
  [ "$rc" = 0x00000000 ] || fail "the session key $wrapped does not unwrap under the master key: $rc"
  # A result that is not the card'"'"'s is refused by the bank'"'"'s check.
  forged=$(jq -c "{txn, TrancNo: \"00\", TAC: \"00\", TACMAC: \"00\"}" <<<"$session")
  check=$(curl -sf -X POST -d "$forged" "${url}api/check") || fail "POST /api/check"
  [ "$(jq .ok <<<"$check")" = false ] || fail "the bank accepted a forged result: $check"

  # The bank'"'"'s order, GenerateTAC on the installed card with the settings giving the bank'"'"'s
  # origin its key, and the results the bank'"'"'s check accepts.
  printf "master_key = %s\nallowed_origins = %s\n" "$master" "${url%/}" >"$scratch/kolvane.conf"
  chmod 600 "$scratch/kolvane.conf"
  pin="{\"dialog\": \"pin\", \"digits\": \"123456\"}"
  chosen="{\"dialog\": \"reader\", \"choose\": \"$card_reader\"}"
  echo "{\"steps\": [$chosen, $pin, {\"dialog\": \"confirm\"}, $pin]}" >"$scratch/steps.json"
  /usr/bin/kolvane-card --no-stdin --port "$card_port" 2>"$scratch/card.log" &
  card=$!
  started+=("$card")
  # In the reader once pcscd has seen it: doctor says so (its other items do not matter here).
  for _ in $(seq 50); do
    # Read whole: grep -q leaving early would end doctor by SIGPIPE, taken for no match.
    doctor=$(PCSCLITE_CSOCK_NAME=$socket KOLVANE_CONFIG=$scratch/kolvane.conf kolvane doctor 2>&1 || true)
    grep -qF "reader: '"'"'$card_reader'"'"' with a card" <<<"$doctor" && break
    sleep 0.2
  done
  order=$(curl -sf -X POST "${url}api/session") || fail "POST /api/session"
  args=()
  for field in pcode1 pcode2 genTac confirm toBank wrappedKey; do args+=("$(jq -r ".$field" <<<"$order")"); done
  PCSCLITE_CSOCK_NAME=$socket KOLVANE_CONFIG=$scratch/kolvane.conf KOLVANE_TEST_UI=$scratch/steps.json \
    kolvane call --origin "${url%/}" GenerateTAC "${args[@]}" true >"$scratch/call.out" 2>&1 ||
    { cat "$scratch/call.out"; fail "kolvane call GenerateTAC"; }
  reply=$(tail -1 "$scratch/call.out")
  [ "$(jq .value <<<"$reply")" = 0 ] || fail "GenerateTAC: $reply"
  grep -q "^00 E2 " "$scratch/card.log" || { cat "$scratch/card.log"; fail "the TAC was not the installed card'"'"'s"; }
  result=$(jq -c --arg txn "$(jq -r .txn <<<"$order")" ".properties | {txn: \$txn, TrancNo, TAC, TACMAC}" <<<"$reply")
  check=$(curl -sf -X POST -d "$result" "${url}api/check") || fail "POST /api/check"
  [ "$(jq .ok <<<"$check")" = true ] || fail "the bank refused the card'"'"'s result: $check"
  kill "$card"
  wait "$card" || fail "kolvane-card, stopped, exits $?"
  kill "$bank"
  wait "$bank" || fail "the demo bank, stopped, exits $?"
  ! grep -qi "$master" "$scratch/bank.out" || fail "the demo bank printed the master key"

  # The virtual card in a reader of the test'"'"'s own: out at first, so that its fault is set
  # before it is inserted; the fault refuses the first SELECT only.
  select=00A4040008A000000172950001
  node "$reader" "$select" "$select" >"$scratch/reader.out" &
  vpcd=$!
  started+=("$vpcd")
  for _ in $(seq 100); do
    port=$(sed -n "s/^port //p" "$scratch/reader.out")
    [ -n "$port" ] && break
    sleep 0.1
  done
  { printf "fault select-app 6999 once\ninsert\n"; while kill -0 "$vpcd" 2>/dev/null; do sleep 0.1; done; } |
    /usr/bin/kolvane-card --removed --port "$port" 2>"$scratch/card.log" || fail "kolvane-card exits $?"
  wait "$vpcd" || { cat "$scratch/reader.out"; fail "the reader saw no card"; }
  [ "$(sed 1d "$scratch/reader.out" | tr "\n" " ")" = "atr 3B80800101 6999 9000 " ] ||
    { cat "$scratch/reader.out"; fail "the card did not answer as its controls said"; }

  dpkg -r kolvane-devkit kolvane >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r"; }
  while read -r path; do
    [ ! -e "$path" ] || fail "$path is left after dpkg -r"
  done <"$scratch/files"
  [ ! -e /usr/share/kolvane-devkit ] || fail "/usr/share/kolvane-devkit is left after dpkg -r"
  echo "PASS: the demo bank and the virtual card run installed, and go with their package"
'
