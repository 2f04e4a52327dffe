#!/usr/bin/env bash
# screenshots.sh DIR DIALOG_CHECK: each Win32 dialog's screenshot as DIR/NAME.png.
set -euo pipefail
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
wine "$2" screenshots "$(winepath -w "$dir")"
for bmp in "$dir"/*.bmp; do
  convert "$bmp" "${bmp%.bmp}.png"
  rm "$bmp"
done
ls "$dir"
