#!/usr/bin/env bash
# with_display.sh CMD...: CMD on a virtual X display of its own; then the prefix's wineserver
# and its desktop, which belong to that display, end with it.
set -uo pipefail
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
status=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
exit "$status"
