# Sourced by the operation tests: Kolvane.DLL registered in the test's prefix, the test master
# key set where the DLL reads it, and a fresh session key, wrapped under it for the page
# (KOLVANE_WRAPPED_KEY) and kept in $session for decrypting the results.
master=00112233445566778899AABBCCDDEEFF

# The Windows form of an absolute Linux path (Wine's drive Z: is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

operations_setup() {  # operations_setup DLL
  wine regsvr32 /s "$(winpath "$1")"
  wine reg add 'HKLM\SOFTWARE\Kolvane' /v MasterKey /d "$master" /f >/dev/null
  session=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n' | tr a-f A-F)
  KOLVANE_WRAPPED_KEY=$(kolvane key wrap --master "$master" "$session")
  export KOLVANE_WRAPPED_KEY
}
