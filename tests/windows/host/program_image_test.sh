#!/usr/bin/env bash
# kolvane-host.exe as objdump reads it: a program of the windows subsystem (no console window
# opens when a browser starts it), importing nothing but the system's own DLLs (the C++ runtime is
# linked in, winscard.dll is loaded at run time), the same ones as Kolvane.DLL.
set -euo pipefail
dump=$(i686-w64-mingw32-objdump -p "$1")
subsystem=$(awk '$1 == "Subsystem" { print $2 }' <<<"$dump")
[ "$subsystem" = 00000002 ] || { echo "FAIL: subsystem $subsystem, not the windows GUI (2)" >&2; exit 1; }
source "$(dirname "$0")/../system_imports.sh"
imports=$(system_imports "$dump")
echo "PASS image: windows subsystem, imports $imports"
