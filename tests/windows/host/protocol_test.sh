#!/usr/bin/env bash
# protocol_test.sh HOST_EXE: the Linux host's protocol tests (framing, bounds, origins, malformed
# input), from the Linux build, against kolvane-host.exe under Wine, started with pipes as a
# browser starts it. The requests that wait while a dialog holds the host wait on the stand-in's
# two empty readers, named as the Linux tests' fake library names them. Left out: what only the
# Linux host has (its settings file and what it names, core dumps) and the system texts of PC/SC
# codes, which Wine's message table lacks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The wineserver runs before the first host, so that it holds no end of a host's pipes (it says
# so, and fails, when another test of the prefix started it already).
wineserver -p </dev/null >/dev/null 2>&1 || true
export KOLVANE_TEST_HOST="wine $1"
work=$WINEPREFIX.protocol-readers
"$here/../stand_in/with_cards.sh" --work "$work" --cards 0 \
  --reader "Fake Reader 00=@0" --reader "Fake Reader 01=@1" -- kolvane_host_protocol_tests \
  --gtest_filter='HostProtocol.*:HostOutput.*:HostObjects.*:Bounds/HostHeldInADialog.*:-HostProtocol.GetErrMsgGivesTheComponentTexts:HostProtocol.SystemTextsFollowTheUsersLocale'
