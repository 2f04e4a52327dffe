#!/usr/bin/env bash
# operation_test.sh SCENARIO WORK [DIALOG_DRIVER]: the card operations of the registered
# Kolvane.DLL under Wine, called by page_calls.js under cscript against kolvane-card in a reader
# of the stand-in winscard.dll, with the dialogs answered by the scripted runner from the
# scenario's steps, or (the win32-* scenarios, on a display) the Win32 dialogs answered by
# DIALOG_DRIVER. The session key is wrapped under the test master key (operations_setup.sh); the
# results are decrypted with the Linux build's `kolvane decrypt` and held to the card's own
# answer in its APDU log. With KOLVANE_HOST_EXE (kolvane-host.exe) the same scenarios run through
# the native-messaging host instead, with the Linux build's kolvane_host_page as the page.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scenario=$1 work=$2 driver=${3:-}
source "$here/operations_setup.sh"
page_name=page_calls.js
if [ -n "${KOLVANE_HOST_EXE:-}" ]; then page_name=kolvane_host_page; fi
failures=0
fail() {
  echo "FAIL $scenario: $*" >&2
  failures=$((failures + 1))
}
expect() {  # expect WHAT GOT WANT
  if [ "$2" != "$3" ]; then fail "$1: got [$2], want [$3]"; fi
}

# Whether the card program is connected to the stand-in's reader at loopback PORT.
card_connected() {
  awk -v port="$(printf '%04X' "$1")" 'NR > 1 && $4 == "01" { split($2, local, ":")
    if (local[2] == port) found = 1 } END { exit !found }' /proc/net/tcp
}

# The page's side, run by with_cards.sh (--page SWAP WORK FAULT CALL...): the card's fault, if
# any, while it is still out; cscript, whose first call makes the stand-in listen; then the card
# put in (unless KOLVANE_CARD_OUT is 1) and, once its program is connected, the file that lets
# the page go on; with SWAP "swap" the cardholder who takes the card out and puts it back until
# the dialog log shows that the prompt or notice saw it back.
if [ "$scenario" = --page ]; then
  swap=$2 work=$3 fault=$4
  shift 4
  if [ -n "$fault" ]; then echo "@card 0 $fault"; fi
  ready=$work/card.ready
  rm -f "$ready"
  if [ -n "${KOLVANE_HOST_EXE:-}" ]; then
    # The browser's side runs here: Linux paths, and the host started by wine.
    export KOLVANE_PAGE_READY=$ready KOLVANE_DIALOG_LOG=$work/dialogs.log
    export KOLVANE_TEST_HOST="wine $KOLVANE_HOST_EXE"
    page_command=(kolvane_host_page "$@")
  else
    export KOLVANE_PAGE_READY=$(winpath "$ready")
    page_command=(wine cscript //nologo "$(winpath "$here/page_calls.js")" "$@")
  fi
  if [ -n "${KOLVANE_DIALOG_DRIVER:-}" ]; then
    # The driver says when a dialog it holds is up, for the page that goes away then.
    shown=$work/dialog.shown
    rm -f "$shown"
    # shellcheck disable=SC2086 # the steps are words
    KOLVANE_DIALOG_SHOWN=$(winpath "$shown") wine "$KOLVANE_DIALOG_DRIVER" $KOLVANE_DRIVER_STEPS 2>&1 |
      sed -u 's/\r$//' | tee "$work/driver.out" &
    if [ -n "${KOLVANE_HOST_EXE:-}" ]; then export KOLVANE_DIALOG_SHOWN=$shown; fi
  fi
  {
    "${page_command[@]}" 2>&1
    echo "EXIT $?"
  } | sed -u 's/\r$//' | tee "$work/page.out" &
  page=$!
  until grep -q '^WARM' "$work/page.out" 2>/dev/null || ! kill -0 "$page" 2>/dev/null; do
    sleep 0.05
  done
  if [ "${KOLVANE_CARD_OUT:-}" != 1 ]; then
    echo "@card 0 insert"
    port=${KOLVANE_TEST_READERS##*=}
    for _ in $(seq 600); do
      card_connected "$port" || ! kill -0 "$page" 2>/dev/null && break
      sleep 0.05
    done
  fi
  touch "$ready"
  if [ "$swap" = swap ]; then
    sleep 1
    while kill -0 "$page" 2>/dev/null && ! grep -qE '"dialog":"(reinsert|notice)"' \
      "$work/dialogs.log" 2>/dev/null; do
      echo "@card 0 remove"
      sleep 0.3
      echo "@card 0 insert"
      for _ in $(seq 20); do
        grep -qE '"dialog":"(reinsert|notice)"' "$work/dialogs.log" 2>/dev/null && break
        sleep 0.05
      done
    done
  fi
  wait "$page"
  status=$?
  wait
  # Whether the card's program is still connected to the stand-in's reader once the page is done.
  if [ "${KOLVANE_CARD_OUT:-}" != 1 ]; then
    if card_connected "${KOLVANE_TEST_READERS##*=}"; then echo "CARD held"; else echo "CARD free"; fi >>"$work/page.out"
  fi
  exit "$status"
fi

pin='{"dialog": "pin", "digits": "123456"}'
confirm='{"dialog": "confirm"}'
swap=no fault="" win32="" steps="" card_out="" calls=() codes=()
# The card's reader last: the page finds its port after the last "=".
readers=(--reader "Virtual PCD 00 00=@0")
# A row of the table that the Linux operation tests run too, or a scenario of this file.
row=$(jq -c --arg name "$scenario" '.cases[] | select(.name == $name)' \
  "$here/../../component/platform_cases.json")
if [ -n "$row" ]; then
  steps=$(jq -c .steps <<<"$row")
  fault=$(jq -r '.fault // ""' <<<"$row")
  [ "$(jq .swap <<<"$row")" = true ] && swap=swap
  [ "$(jq .cardOut <<<"$row")" = true ] && card_out=1
  calls=("$(jq -r '.call + ":" + (.checkCard | tostring)' <<<"$row")")
  codes=("$(jq -r .code <<<"$row")")
else
  case $scenario in
    generate-tac)
      steps="[$pin, $confirm, $pin]"
      calls=(GenerateTAC:true) codes=(00000000)
      ;;
    two-objects)
      # Another object's key check, passed and failed, between a Login and its Transact: each
      # Transact's results decrypt under the page's own key.
      steps="[$pin, $confirm, $pin, $pin, $confirm, $pin]"
      calls=(Login:false Other:good Transact:false Login:false Other:bad Transact:false)
      codes=(00000000 80110003 00000000 00000000 8011000E 00000000)
      KOLVANE_OTHER_WRAPPED_KEY=$(kolvane key wrap --master "$master" \
        "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n' | tr a-f A-F)")
      export KOLVANE_OTHER_WRAPPED_KEY
      ;;
    login-transact)
      steps="[$pin, $confirm, $pin]"
      # The session is over after Transact: a second one fails at its first card command.
      calls=(Login:false Transact:false Transact:false) codes=(00000000 00000000 80100003)
      ;;
    win32-generate-tac)
      win32="pin=123456 confirm pin=123456"
      calls=(GenerateTAC:true) codes=(00000000)
      ;;
    win32-reinsert)
      win32="prompt pin=123456"
      calls=(Login:true) codes=(00000000)
      ;;
    win32-login-transact)
      # Transact with checkCard: the card goes out and back after the confirmation.
      win32="pin=123456 confirm prompt pin=123456"
      calls=(Login:false Transact:true) codes=(00000000 00000000)
      ;;
    win32-pin-refused)
      win32="pin=654321 message"
      calls=(GenerateTAC:true) codes=(80110008)
      ;;
    win32-notice-cancelled)
      win32="prompt-cancel"
      calls=(GenerateTAC:false) codes=(80110006)
      ;;
    win32-notice-enter)
      # Enter closes the notice without cancelling: the poll goes on until the card is back.
      win32="prompt-enter swap pin=123456 confirm pin=123456"
      calls=(GenerateTAC:false) codes=(00000000)
      ;;
    win32-reinsert-enter)
      # Enter ends the prompt with OK though no card came back: SELECT then has no card.
      win32="prompt-enter"
      calls=(Login:true) codes=(80110007)
      ;;
    # The page goes away (the host's input ends) during the dialog of the name, scripted
    # (host-end-in-*) or the Win32 one (win32-end-in-*): it ends as cancelled, the operation runs
    # its end steps and replies, and the host leaves. Per dialog: the call, its code, the
    # scripted steps and the driver's (a comma between steps); "-" where there are none.
    host-end-in-* | win32-end-in-*)
      dialog=${scenario##*-end-in-}
      read -r call code scripted driven < <(awk -v dialog="$dialog" '$1 == dialog { print $2, $3, $4, $5 }' <<'EOF'
reader   GenerateTAC:true:end 80110006 [{"dialog":"reader","hold":true}]                                 hold
pin      GenerateTAC:true:end 8011000F [{"dialog":"pin","hold":true}]                                    hold
confirm  GenerateTAC:true:end 8011000B [{"dialog":"pin","digits":"123456"},{"dialog":"confirm","hold":true}] pin=123456,hold
reinsert Login:true:end       80110006 [{"dialog":"reinsert"}]                                           hold
notice   GenerateTAC:true:end 80110006 [{"dialog":"notice"}]                                             hold
message  GenerateTAC:true:end 80110008 -                                                                 pin=654321,hold
EOF
      ) || true
      if [ -z "${call:-}" ]; then
        echo "operation_test.sh: unknown scenario $scenario" >&2
        exit 2
      fi
      calls=("$call") codes=("$code")
      if [[ $scenario == win32-* ]]; then win32=${driven//,/ }; else steps=$scripted; fi
      # The notice is the prompt for a card that is out; the reader list is shown for two.
      if [ "$dialog" = notice ]; then card_out=1; fi
      if [ "$dialog" = reader ]; then readers=(--reader "Spare Reader=@1" "${readers[@]}"); fi
      ;;
    *)
      echo "operation_test.sh: unknown scenario $scenario" >&2
      exit 2
      ;;
  esac
fi

rm -rf "$work"
mkdir -p "$work"
if [ -n "$win32" ]; then
  # The module's own dialogs, whatever the test build could script.
  unset KOLVANE_TEST_UI KOLVANE_TEST_UI_LOG
  export KOLVANE_DIALOG_DRIVER=$driver KOLVANE_DRIVER_STEPS=$win32
else
  printf '{"steps": %s}\n' "$steps" >"$work/steps.json"
  export KOLVANE_TEST_UI=$(winpath "$work/steps.json") KOLVANE_TEST_UI_LOG=$(winpath "$work/dialogs.log")
fi
operations_setup

export KOLVANE_CARD_OUT=$card_out
"$here/../stand_in/with_cards.sh" --work "$work/cards" --cards 1 "${readers[@]}" \
  -- "$0" --page "$swap" "$work" "$fault" "${calls[@]}" >/dev/null || true
cat "$work/page.out"
grep -qx "PASS $page_name" "$work/page.out" && grep -qx "EXIT 0" "$work/page.out" ||
  fail "$page_name did not pass"

# One CALL line per call, with its code.
mapfile -t got < <(sed -n 's/^CALL [A-Za-z]* //p' "$work/page.out")
expect "result codes" "${got[*]}" "${codes[*]}"
property() {  # property NAME [CALL]: the value after the CALL-th call (the last by default)
  awk -v name="$1" -v call="${2:-0}" '
    /^CALL / { n++ }
    $1 == "PROPERTY" && $2 == name && (call == 0 || n == call) { v = substr($0, length(name) + 11) }
    END { print v }' "$work/page.out"
}
commands() { sed 's/ -> .*//' "$work/cards/card0.log"; }
dialogs() { tr -d '\r' <"$work/dialogs.log"; }

# The transaction of page_calls.js on kolvane-card's default card: the issuer bank is the
# destination bank, so PCode is the first processing code; the first account is chosen.
input_hex() {
  printf '%s' "00018220001234567890100000" | od -An -tx1 | tr -d '\n' | tr a-f A-F |
    sed 's/^ //; s/$/ 00 00 00 00 00 00/'
}
select_app="00 A4 04 00 08 A0 00 00 01 72 95 00 01 00"
verify="00 20 00 10 08 ****"
read_account="00 A4 02 00 02 10 01
00 B2 01 05 BB"
tac="00 E2 10 80 20 $(input_hex) 00"
# Login: the application, the PIN, the record. Transact: the record again to know the card, the
# account data, then the application, the PIN and the TAC.
login_transact="$select_app
$verify
$read_account
$read_account
$read_account
$select_app
$verify
$tac"
expect_pin_prompts() {
  expect "PIN prompts" "$(dialogs | grep '"dialog":"pin"' | grep -o '"prompt":"[^"]*"')" \
    '"prompt":"請輸入晶片金融卡密碼:"
"prompt":"請再次輸入晶片金融卡密碼:"'
}

# TrancNo, TAC and TACMAC decrypt to the card's serial number and TAC (its answer: length,
# serial number, one byte, length, TAC, status word). check_results [CALL ANSWER]: the properties
# after the CALL-th call and the card's ANSWER-th TAC answer (by default the last of each).
check_results() {
  local answer serial card_tac l1 call=${1:-0}
  read -ra answer <<<"$(grep '^00 E2 ' "$work/cards/card0.log" | sed -n "${2:-\$}p" | sed 's/.* -> //')"
  if [ "${#answer[@]}" -lt 4 ]; then
    fail "no TAC answer in the card's log"
    return
  fi
  l1=$((16#${answer[0]}))
  serial=$(printf '%s' "${answer[@]:1:l1}")
  card_tac=$(printf '%s' "${answer[@]:l1+3:$((16#${answer[l1 + 2]}))}")
  expect "TrancNo decrypted" \
    "$(kolvane decrypt --session "$session" --cbc --master "$master" "$(property TrancNo "$call")")" "$serial"
  expect "TAC decrypted" \
    "$(kolvane decrypt --session "$session" --cbc --master "$master" "$(property TAC "$call")")" "$card_tac"
  expect "TACMAC decrypted" \
    "$(kolvane decrypt --session "$session" --ecb "$(property TACMAC "$call")")" "$card_tac"
  expect PCode "$(property PCode "$call")" 0001
  expect OutAxno "$(property OutAxno "$call")" 8220001234567890
}

case $scenario in
  generate-tac)
    expect "card commands" "$(commands)" "$select_app
$verify
$read_account
$verify
$tac"
    check_results
    expect Issuer "$(property Issuer)" 82200000
    expect Comment "$(property Comment)" 12345678
    expect "dialogs" "$(dialogs | grep -o '"dialog":"[a-z]*"' | tr '\n' ' ')" \
      '"dialog":"pin" "dialog":"confirm" "dialog":"pin" '
    expect_pin_prompts
    grep -q '"digits"' <<<"$(dialogs)" && fail "the dialog log holds the PIN"
    confirmation=$(grep '"dialog":"confirm"' <<<"$(dialogs)" || true)
    grep -q '"accounts":\["8220001234567890","8220009876543210"\]' <<<"$confirmation" ||
      fail "the confirmation lists the card's accounts"
    grep -q '1,000.00' <<<"$confirmation" || fail "the page shows the amount"
    ;;
  login-transact)
    # Login leaves no transaction data.
    expect "Issuer after Login" "$(property Issuer 1)" 00000
    expect "TAC after Login" "$(property TAC 1)" ""
    # The second Transact's card check never reaches the card.
    expect "card commands" "$(commands)" "$login_transact"
    # The last Transact failed before any property: they keep Transact's values.
    check_results
    expect_pin_prompts
    ;;
  two-objects)
    check_results 3 1
    check_results 6 2
    ;;
esac

# A row of the table: as the Linux operation tests hold it.
if [ -n "$row" ]; then
  expect "card commands" "$(cat "$work/cards/card0.log" 2>/dev/null | wc -l)" "$(jq .commands <<<"$row")"
  if [ "$(jq 'has("prompt")' <<<"$row")" = true ]; then
    # The notice logs from its own thread when it ends, maybe after the PIN dialog that follows
    # it: the first line of the prompt's kind, not the first line.
    kind=$(jq -r .prompt.dialog <<<"$row")
    expect "card prompt" "$(jq -r --arg kind "$kind" 'select(.dialog == $kind) | [.dialog, .prompt, .result] | join(" ")' "$work/dialogs.log" | head -n 1)" \
      "$(jq -r '.prompt | [.dialog, .text, .result] | join(" ")' <<<"$row")"
  fi
  if [ "$(jq 'has("message")' <<<"$row")" = true ]; then
    box=$(tail -n 1 "$work/dialogs.log")
    expect "message box" "$(jq -r '[.dialog, .caption, .icon] | join(" ")' <<<"$box")" \
      "message $(jq -r '.message | [.caption, .icon] | join(" ")' <<<"$row")"
    text=$(jq -r .text <<<"$box")
    system=$(jq -r '.message.systemText // ""' <<<"$row")
    if [ -z "$system" ]; then
      expect "message text" "$text" "$(jq -r .message.text <<<"$row")"
    elif [[ $text != *$'\r\n' && $text != "Unknown error: $system" ]]; then
      # A line of the system's message table, or (Wine's has no PC/SC texts) the component's
      # text for a code the system has none for.
      fail "the box shows [$text], not the system's text for $system"
    fi
  fi
fi

case $scenario in
  *-end-in-*)
    read -r _ status ms < <(grep '^ENDED ' "$work/page.out") || fail "no ENDED line"
    expect "the host's exit status" "${status:-}" 0
    # End of input ends the host within a second, in every dialog.
    [ "${ms:-99999}" -lt 1000 ] || fail "the host left ${ms:-never} ms after its input ended"
    if [ -z "$card_out" ]; then expect "the card" "$(sed -n 's/^CARD //p' "$work/page.out")" free; fi
    if [ -z "$win32" ]; then
      grep -q '"result":"cancel"' <<<"$(dialogs)" || fail "no dialog ended as cancelled"
    fi
    ;;
esac

shown() { sed -n "s/^$1 //p" "$work/driver.out"; }
case $scenario in
  win32-*)
    cat "$work/driver.out"
    [ "$(tail -n 1 "$work/driver.out")" = "PASS dialog_driver" ] || fail "dialog_driver did not pass"
    if [ -n "${KOLVANE_HOST_EXE:-}" ]; then
      # A process of its own shows them: each is topmost and in front of the browser.
      [ -n "$(shown FRONT)" ] || fail "the driver saw no dialog"
      behind=$(shown FRONT | grep -v ' yes yes$' || true)
      [ -z "$behind" ] || fail "dialogs not in front (kind, topmost, foreground): $behind"
    fi
    ;;
esac
case $scenario in
  win32-generate-tac)
    expect "dialogs" "$(shown DIALOG)" "pin 請輸入晶片金融卡密碼:
confirm 請選擇轉出帳號：
pin 請再次輸入晶片金融卡密碼:"
    expect "accounts" "$(shown ACCOUNT)" "8220001234567890
8220009876543210"
    check_results
    ;;
  win32-login-transact)
    expect "dialogs" "$(shown DIALOG)" "pin 請輸入晶片金融卡密碼:
confirm 請選擇轉出帳號：
prompt 為加強網路交易安全，請重新插入晶片金融卡
pin 請再次輸入晶片金融卡密碼:"
    expect "card commands" "$(commands)" "$login_transact"
    check_results
    ;;
  win32-reinsert)
    expect "dialogs" "$(shown DIALOG)" "prompt 為加強網路交易安全，請重新插入晶片金融卡
pin 請輸入晶片金融卡密碼:"
    expect "card commands" "$(commands)" "$select_app
$verify
$read_account"
    ;;
  win32-pin-refused)
    expect "message" "$(shown CAPTION) / $(shown TEXT)" "使用者注意 / 晶片金融卡密碼驗證失敗             "
    expect "card commands" "$(commands)" "$select_app
$verify"
    ;;
  win32-notice-enter)
    expect "dialogs" "$(shown DIALOG)" "prompt 為加強網路交易安全，請您重新插入晶片金融卡
pin 請輸入晶片金融卡密碼:
confirm 請選擇轉出帳號：
pin 請再次輸入晶片金融卡密碼:"
    check_results
    ;;
  win32-reinsert-enter)
    expect "dialogs" "$(shown DIALOG)" "prompt 為加強網路交易安全，請重新插入晶片金融卡"
    [ -s "$work/cards/card0.log" ] && fail "card commands were sent: $(commands)"
    ;;
  win32-notice-cancelled)
    expect "dialogs" "$(shown DIALOG)" "prompt 為加強網路交易安全，請您重新插入晶片金融卡"
    [ -s "$work/cards/card0.log" ] && fail "card commands were sent: $(commands)"
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- dialogs"
  cat "$work/dialogs.log" 2>/dev/null || true
  echo "--- card"
  cat "$work/cards/card0.log" 2>/dev/null || true
  exit 1
fi
echo "PASS $scenario"
