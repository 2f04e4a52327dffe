#!/usr/bin/env bash
# zh_tw_locale.sh FOLDER: makes the Traditional Chinese locale zh_TW.UTF-8 in FOLDER (once), for
# programs started with LOCPATH=FOLDER LC_ALL=zh_TW.UTF-8: the cardholders' systems run in it, and
# the machine's own locales stay as they are.
set -euo pipefail
locales=$1
[ -d "$locales/zh_TW.UTF-8" ] && exit 0
mkdir -p "$locales"
made=$(mktemp -d "$locales/.made.XXXXXX")
trap 'rm -rf "$made"' EXIT
localedef -i zh_TW -f UTF-8 "$made/zh_TW.UTF-8"
# Another run may have got there first; either copy is the same.
mv -T "$made/zh_TW.UTF-8" "$locales/zh_TW.UTF-8" 2>/dev/null || true
