#!/usr/bin/env bash
# regsvr32 and regsvr32 /u in a fresh prefix, HKEY_CLASSES_ROOT exported before and after each
# step and compared entry by entry: registration adds exactly the expected entries (argument 1),
# a second registration rebuilds the class's key from scratch, unregistration takes away what
# registration wrote by the removal rules and leaves what others put there.
source "$(dirname "$0")/wine_session.sh"
wine_session registration
expected_reg=$1
clsid_key=$(grep -m1 -o 'CLSID\\{[^}]*}' "$expected_reg")

# One line per key and one per value ("KEY<TAB>VALUE"), sorted, from a .reg text.
entries() {
  tr -d '\r' | awk '/^\[/ { key = $0; print key; next }
                    /^$/ || /^;/ || /^Windows Registry/ { next }
                    { print key "\t" $0 }' | LC_ALL=C sort
}
export_classes() {
  local file="$WINEPREFIX/export.reg"
  wine reg export HKCR "$(winpath "$file")" /y >/dev/null || fail "reg export: exit $?"
  iconv -f UTF-16 -t UTF-8 "$file" | entries
}
# Lines that `after` has and `before` lacks (and the other way round with -13 for -23).
added() { LC_ALL=C comm -13 <(printf '%s\n' "$1") <(printf '%s\n' "$2"); }
removed() { LC_ALL=C comm -23 <(printf '%s\n' "$1") <(printf '%s\n' "$2"); }
same() {
  [ "$2" = "$3" ] && return
  diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
  fail "$1"
}
reg_text() { local t=${1//\\/\\\\}; printf '%s' "$t"; }

module=$(winpath "$KOLVANE_DLL")
want=$(sed -e "s|%MODULE%|$(reg_text "$module" | sed 's/[\\&|]/\\&/g')|g" \
           -e "s|%MODULEDIR%|$(reg_text "${module%\\*}" | sed 's/[\\&|]/\\&/g')|g" \
           "$expected_reg" | entries)

before=$(export_classes)
register_dll
first=$(export_classes)
same "registration adds exactly the expected entries" "$(added "$before" "$first")" "$want"
same "registration removes nothing" "$(removed "$before" "$first")" ""

# What others put there: a stray key in the class's key, a subkey of a ProgID's key.
wine reg add "HKCR\\$clsid_key\\Stray" /v Owner /d another /f >/dev/null
wine reg add 'HKCR\Kolvane.Vorn\Kept' /v Owner /d another /f >/dev/null
prepared=$(export_classes)
kept=$(printf '%s\n' "$prepared" | grep -F 'Kolvane.Vorn\Kept]')
register_dll
same "a second registration rebuilds the class's key and keeps the ProgID's other subkey" \
  "$(export_classes)" "$(printf '%s\n' "$prepared" | grep -vF "$clsid_key\\Stray]")"

wine regsvr32 /s /u "$module" || fail "regsvr32 /u: exit $?"
third=$(export_classes)
same "unregistration leaves the ProgID's key for its other subkey, without its values" \
  "$third" "$(printf '%s\n' "$before" '[HKEY_CLASSES_ROOT\Kolvane.Vorn]' "$kept" | LC_ALL=C sort)"
grep -qxF '[HKEY_CLASSES_ROOT\CLSID]' <<<"$third" || fail "the CLSID key went"

wine reg delete 'HKCR\Kolvane.Vorn\Kept' /f >/dev/null
wine regsvr32 /s /u "$module" || fail "a second regsvr32 /u: exit $?"
same "unregistering again removes the ProgID's key, now empty, and nothing else" \
  "$(export_classes)" "$before"
echo "PASS registration"
