#!/usr/bin/env bash
# page_thread_test.sh PROBE WORK: page_thread_probe against a reader of the stand-in library that no
# card program ever connects to, with the module's Win32 dialogs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
probe=$1 work=$2
source "$here/operations_setup.sh"
operations_setup
unset KOLVANE_TEST_UI KOLVANE_TEST_UI_LOG
"$here/../stand_in/with_cards.sh" --work "$work" --cards 0 --reader "Virtual PCD 00 00=@0" \
  -- wine "$probe" | sed 's/\r$//' | tee "$work.out"
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "FAIL: page_thread_probe failed" >&2; exit 1; }
[ "$(tail -n 1 "$work.out")" = "PASS page_thread_probe" ] || { echo "FAIL: no success line" >&2; exit 1; }
