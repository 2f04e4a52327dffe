# Sourced by the image tests. system_imports DUMP: the DLLs that the objdump -p output DUMP
# imports, one line, lower case; fails naming the first that is not one of the system's own DLLs
# that Kolvane's binaries may use (the C++ runtime is linked in, winscard.dll loaded at run time).
system_imports() {
  local imports name
  imports=$(grep 'DLL Name:' <<<"$1" | awk '{ print tolower($3) }' | sort)
  local allowed='advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll'
  allowed+=' rpcrt4.dll user32.dll'
  for name in $imports; do
    case " $allowed " in
      *" $name "*) ;;
      *) echo "FAIL: imports $name" >&2; return 1 ;;
    esac
  done
  tr '\n' ' ' <<<"$imports"
}
