#!/usr/bin/env bash
# A test program of the Windows build (argument 1) run in a fresh prefix with the arguments
# after its name (argument 2): it must exit 0 and print "PASS NAME" last.
source "$(dirname "$0")/wine_session.sh"
program=$1
name=$2
shift 2
wine_session "$name"
run_passing "$name" "$(winpath "$program")" "$@"
