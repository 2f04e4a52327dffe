#!/usr/bin/env bash
# in_folder.sh DIR PROGRAM.exe: a fresh DIR, then PROGRAM under Wine with DIR's Windows path.
set -euo pipefail
rm -rf "$1"
mkdir -p "$1"
wine "$2" "$(winepath -w "$1")"
