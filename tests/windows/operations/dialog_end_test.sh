#!/usr/bin/env bash
# dialog_end_test.sh PROBE WORK CASE ACTION: dialog_end_probe against kolvane-card in a reader of
# the stand-in library, with the module's Win32 dialogs and Wine's heap filling what is freed,
# so that an object used after it was freed shows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
probe=$1 work=$2 case=$3 action=$4
source "$here/operations_setup.sh"
operations_setup
unset KOLVANE_TEST_UI KOLVANE_TEST_UI_LOG
export WINEDEBUG=warn+heap
"$here/../stand_in/with_cards.sh" --work "$work" --cards 1 --reader "Virtual PCD 00 00=@0" \
  -- wine "$probe" "$case" "$action" | sed 's/\r$//' | tee "$work.out"
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "FAIL: dialog_end_probe failed" >&2; exit 1; }
[ "$(tail -n 1 "$work.out")" = "PASS dialog_end_probe" ] || { echo "FAIL: no success line" >&2; exit 1; }
