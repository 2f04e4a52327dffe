#!/usr/bin/env bash
# with_xdotool.sh CMD...: runs CMD and, for each line "@xdotool ARGS" it prints, xdotool ARGS on
# the display, as a user's mouse and keyboard would. The exit status is CMD's.
set -uo pipefail
"$@" | while IFS= read -r line; do
  line=${line%$'\r'}
  echo "$line"
  if [[ $line == "@xdotool "* ]]; then
    read -ra args <<<"${line#@xdotool }"
    xdotool "${args[@]}" || echo "with_xdotool.sh: xdotool ${args[*]} failed"
  fi
done
exit "${PIPESTATUS[0]}"
