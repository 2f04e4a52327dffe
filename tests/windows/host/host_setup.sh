#!/usr/bin/env bash
# host_setup.sh: the settings of the host tests' prefix, where kolvane-host.exe reads them as
# Kolvane.DLL does: the test master key and the origins of the Linux host's protocol tests.
set -euo pipefail
source "$(dirname "$0")/../operations/operations_setup.sh"
wine reg add 'HKLM\SOFTWARE\Kolvane' /v MasterKey /d "$master" /f >/dev/null
wine reg add 'HKLM\SOFTWARE\Kolvane' /v AllowedOrigins \
  /d "https://bank.example http://localhost:8080" /f >/dev/null
