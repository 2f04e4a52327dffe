#!/usr/bin/env bash
# protocol_test.sh HOST_EXE: the Linux host's protocol tests (framing, bounds, origins, malformed
# input), from the Linux build, against kolvane-host.exe under Wine, started with pipes as a
# browser starts it. Left out: what only the Linux host has (its settings file, the fake PC/SC
# library it loads by path, core dumps) and the system texts of PC/SC codes, which Wine's
# message table lacks.
set -euo pipefail
# The wineserver runs before the first host, so that it holds no end of a host's pipes (it says
# so, and fails, when another test of the prefix started it already).
wineserver -p </dev/null >/dev/null 2>&1 || true
export KOLVANE_TEST_HOST="wine $1"
exec kolvane_host_protocol_tests \
  --gtest_filter='HostProtocol.*:HostOutput.*:HostObjects.*:-HostProtocol.GetErrMsgGivesTheComponentTexts:HostProtocol.SystemTextsFollowTheUsersLocale'
