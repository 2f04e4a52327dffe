#!/usr/bin/env bash
# msi_test.sh 32|64 MSI NEWER_MSI: the installer in a fresh prefix of that kind (64: WoW64, the
# package's 32-bit programs and registry view beside the 64-bit ones). msiexec /i puts the files
# and keys where they belong, a page creates Kolvane.Vorn with no regsvr32, msiexec /x leaves
# files and registry as they were, the newer package over the older leaves one installation, and
# the classes the package registered are, entry by entry, those regsvr32 registers for the DLL at
# the same path.
source "$(dirname "$0")/wine_session.sh"
kind=$1 msi=$2 newer=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ "$kind" = 64 ]; then
  wine_session msi-64 64
  wine() { "$wine64" "$@"; }
  # The 32-bit programs, whose view of the registry and the disk a 32-bit package has.
  bits32='C:\windows\syswow64\'
  folder="$WINEPREFIX/drive_c/Program Files (x86)/Kolvane"
  views=(32 64)
else
  wine_session msi-32
  bits32=""
  folder="$WINEPREFIX/drive_c/Program Files/Kolvane"
  views=(32)
fi
dll_path="$(sed 's|.*/drive_c/|C:\\|; s|/|\\|g' <<<"$folder")\\Kolvane.DLL"

# One line per key and one per value ("KEY<TAB>VALUE"), sorted, from a .reg export.
entries() {
  tr -d '\r' | awk '/^\[/ { key = $0; print key; next }
                    /^$/ || /^;/ || /^Windows Registry/ { next }
                    { print key "\t" $0 }' | LC_ALL=C sort
}
# export ROOT VIEW: the tree through the registry view of that many bits.
export_tree() {
  local file="$WINEPREFIX/export.reg" reg=reg
  [ "$2" = 32 ] && reg="${bits32}reg.exe"
  wine "$reg" export "$1" "$(winpath "$file")" /y >/dev/null || fail "reg export $1: exit $?"
  iconv -f UTF-16 -t UTF-8 "$file" | entries
  rm -f "$file"
}
# What the machine holds, but for what Wine itself changes as it runs (the times and counters of
# its own keys, the display driver's state, the profile folders it names on first use) and the
# installer service's own empty bookkeeping keys, made at its first use and kept, as Windows has
# them from the start (a product's entries in them are compared).
volatile='\\Software\\Wine\\|\\Control\\Class\\|\\Control\\Video\\|\\ProfileList\]|\\Installer(\\(Features|Products|UpgradeCodes|UserData(\\S-1-5-18(\\(Components|Products))?)?))?\]$|\\Windows\\CurrentVersion\\Explorer\\|\\Microsoft\\Cryptography\\RNG|\\PerfLib|HARDWARE\\|\\DynData|\\Control\\Session Manager\\Environment\]|VolatileEnvironment'
snapshot() {
  local view
  for view in "${views[@]}"; do
    export_tree HKLM "$view" | sed "s/^/$view /"
    export_tree HKCU "$view" | sed "s/^/$view /"
  done | grep -Ev "$volatile"
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows/temp -prune -o -path ./users -prune -o \
    -path ./windows/Installer -prune -o -print | LC_ALL=C sort | sed 's/^/file /')
}
classes() {
  local view
  for view in "${views[@]}"; do export_tree HKCR "$view" | sed "s/^/$view /"; done |
    grep -Ev "$volatile"
}
added() { LC_ALL=C comm -13 <(printf '%s\n' "$1") <(printf '%s\n' "$2"); }
same() {
  [ "$2" = "$3" ] && return
  diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
  fail "$1"
}
msiexec() {
  wine msiexec "$@" || fail "msiexec $*: exit $?"
  wineserver_wait
}
wineserver_wait() { "${WINESERVER:-wineserver}" -w; }
# The value of KEY (default value, or /v NAME) through the 32-bit view, as reg query prints it.
query32() {
  wine "${bits32}reg.exe" query "$@" 2>/dev/null | tr -d '\r' | awk -F'    ' 'NF >= 4 { print $4 }'
}
installations() {
  wine "${bits32}reg.exe" query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
    /v DisplayName 2>/dev/null | tr -d '\r' | grep -c '    Kolvane$' || true
}

# A page before the installation finds no Kolvane.Vorn (and cscript has made its own first-run
# registrations by the time of the snapshot).
wine "${bits32}cscript.exe" //nologo "$(winpath "$here/msi_page.js")" 2>/dev/null | tr -d '\r' |
  grep -q '^PASS' && fail "Kolvane.Vorn exists before the installation"
wineserver_wait
before=$(snapshot)
classes_before=$(classes)

msiexec /i "$(winpath "$msi")" /qn
for file in Kolvane.DLL kolvane-host.exe kolvane.vorn.json; do
  [ -f "$folder/$file" ] || fail "msiexec /i put no $file into $folder"
done
cmp -s "$folder/Kolvane.DLL" "$KOLVANE_DLL" || fail "the installed Kolvane.DLL is not the build's"
grep -q '"path" : "kolvane-host.exe"' "$folder/kolvane.vorn.json" ||
  fail "the manifest does not name kolvane-host.exe beside it"
manifest_path="${dll_path%\\*}\\kolvane.vorn.json"
for key in 'Google\Chrome' 'Microsoft\Edge' 'Mozilla'; do
  got=$(query32 "HKLM\\Software\\$key\\NativeMessagingHosts\\kolvane.vorn" /ve)
  [ "$got" = "$manifest_path" ] || fail "$key's host key holds [$got], not the manifest $manifest_path"
done
[ "$(installations)" = 1 ] || fail "after one msiexec /i: $(installations) installations"
run_passing msi_page.js "${bits32}cscript.exe" //nologo "$(winpath "$here/msi_page.js")"
# Without the installer's own record of the product (HKCR\Installer), which is no class.
installed_classes=$(added "$classes_before" "$(classes)" | grep -vF '[HKEY_CLASSES_ROOT\Installer\')

msiexec /x "$(winpath "$msi")" /qn
same "msiexec /x leaves the files and the registry as they were" "$(snapshot)" "$before"
same "msiexec /x leaves the classes as they were" "$(classes)" "$classes_before"

# The newer package over the older: one installation, of the newer, until it is removed.
msiexec /i "$(winpath "$msi")" /qn
msiexec /i "$(winpath "$newer")" /qn
[ "$(installations)" = 1 ] || fail "the newer package over the older: $(installations) installations"
[ -f "$folder/Kolvane.DLL" ] || fail "the upgrade took Kolvane.DLL away"
msiexec /x "$(winpath "$newer")" /qn
same "removing the newer package after an upgrade leaves the prefix as it was" "$(snapshot)" "$before"

# regsvr32 on the DLL at the path the package installs it to registers the same classes.
mkdir -p "$folder"
cp "$KOLVANE_DLL" "$folder/Kolvane.DLL"
wine "${bits32}regsvr32.exe" /s "$dll_path" || fail "regsvr32: exit $?"
wineserver_wait
same "the package registers the classes regsvr32 registers, entry by entry" \
  "$installed_classes" "$(added "$classes_before" "$(classes)")"
[ -n "$installed_classes" ] || fail "the package registered no class"
echo "PASS msi $kind"
