# Sourced by the operation tests. operations_register DLL registers Kolvane.DLL in the test's
# prefix and sets the test master key where the DLL reads it: once per prefix, before its tests
# run, since a registration rebuilds the class's key under objects being made. operations_setup
# makes a fresh session key, wrapped under the master key for the page (KOLVANE_WRAPPED_KEY) and
# kept in $session for decrypting the results.
master=00112233445566778899AABBCCDDEEFF

# The Windows form of an absolute Linux path (Wine's drive Z: is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

operations_register() {  # operations_register DLL
  wine regsvr32 /s "$(winpath "$1")"
  wine reg add 'HKLM\SOFTWARE\Kolvane' /v MasterKey /d "$master" /f >/dev/null
}

operations_setup() {
  session=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n' | tr a-f A-F)
  KOLVANE_WRAPPED_KEY=$(kolvane key wrap --master "$master" "$session")
  export KOLVANE_WRAPPED_KEY
}

# Run as a program: the registration, for the tests' fixture.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  operations_register "$1"
fi
