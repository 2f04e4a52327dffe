#!/usr/bin/env bash
# The package's extension files when the package is made without the signing key and without a
# signed add-on: nothing that would make a browser install an extension, the tree's own id kept,
# the add-on linted and built for a cardholder whose Firefox takes unsigned ones, and doctor
# telling the options. A key file that holds no key stops the layout with nothing packed.
#   extension_files_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1 bin=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

out=$("$source_dir/packaging/extension-files" --root "$scratch/root" \
  --make-crx "$bin/kolvane_make_crx" 2>&1) || fail "the layout failed: $out"
grep -q "^crx: none (no --extension-key)" <<<"$out" || fail "it does not say that no crx was made: $out"
[ -z "$(find "$scratch/root" -name '*.crx' -o -name '*.json' -path '*/extensions/*' \
  -o -name policies.json)" ] || fail "files that install an extension were laid: $(find "$scratch/root")"
tree_key=$(node -p 'require(process.argv[1]).key' "$source_dir/web/extension/manifest.json")
laid_key=$(node -p 'require(process.argv[1]).key' "$scratch/root/usr/share/kolvane/extension/manifest.json")
[ "$tree_key" = "$laid_key" ] || fail "the unpacked extension's key is not the tree's"
xpi=$scratch/root/usr/share/kolvane/kolvane-unsigned.xpi
python3 - "$xpi" <<'PY' || fail "the add-on's manifest is not Firefox's"
import json, sys, zipfile
m = json.loads(zipfile.ZipFile(sys.argv[1]).read("manifest.json"))
assert "service_worker" not in m["background"] and m["background"]["scripts"], m["background"]
assert m["browser_specific_settings"]["gecko"]["id"] == "vorn@kolvane.example"
PY

report=$("$bin/kolvane" doctor --root "$scratch/root" 2>&1) || true
grep -q "^warn  chromium packaged extension: .* this package was made without the extension's signing key" \
  <<<"$report" || fail "doctor does not say Chromium gets no extension: $report"
grep -q "^      fix: .*Load unpacked.*/usr/share/kolvane/extension" <<<"$report" ||
  fail "doctor does not tell Chromium's option: $report"
grep -q "^warn  firefox packaged extension: no signed add-on" <<<"$report" ||
  fail "doctor does not say Firefox gets no add-on: $report"
grep -q "^      fix: .*Load Temporary Add-on.*xpinstall.signatures.required.*kolvane-unsigned.xpi" \
  <<<"$report" || fail "doctor does not tell Firefox's options: $report"

echo "not a key" >"$scratch/bad.pem"
if "$source_dir/packaging/extension-files" --root "$scratch/bad-root" \
  --make-crx "$bin/kolvane_make_crx" --extension-key "$scratch/bad.pem" >/dev/null 2>&1; then
  fail "a key file without a key was taken"
fi
[ ! -e "$scratch/bad-root" ] || fail "files were laid with a key file that holds no key"
echo "1 passed, 0 failed"
