#!/bin/bash
# The Debian package as dpkg installs and removes it, in a mount namespace of the test's own:
# /etc, /usr and /var are overlays there, so the machine's own stay as they were.
# package_test.sh BUILD_DIR CASE   (CASE: install-remove or depends)
set -euo pipefail
build=$1
case=$2
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "SKIPPED: dpkg runs in a mount namespace of its own, which needs root"
  exit 77
fi
scratch=$(mktemp -d /tmp/kolvane-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/kolvane_*.deb)

fail() {
  echo "FAIL: $*"
  exit 1
}

if [ "$case" = depends ]; then
  # What the host and the dialog module load at run time, which shlibdeps cannot see.
  depends=$(dpkg-deb -f "$deb" Depends)
  icu=$(dpkg -S "*/libicuuc.so.[0-9]*" | head -1 | cut -d: -f1)
  nettle=$(dpkg -S "*/libnettle.so.[0-9]*" | head -1 | cut -d: -f1)
  for package in libssl3 "$nettle" "$icu" qt6-qpa-plugins qt6-wayland; do
    grep -Eq "(^|, )$package(,| |$)" <<<"$depends" || fail "Depends lacks $package: $depends"
  done
  echo "PASS: $depends"
  exit 0
fi

export deb scratch
unshare -m --propagation private bash -euo pipefail -c '
  fail() { echo "FAIL: $*"; exit 1; }
  mkdir -p "$scratch/layers"
  mount -t tmpfs tmpfs "$scratch/layers"
  for dir in etc usr var; do
    mkdir -p "$scratch/layers/$dir/upper" "$scratch/layers/$dir/work"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$scratch/layers/$dir/upper,workdir=$scratch/layers/$dir/work" "/$dir"
  done
  # Every browser'"'"'s system folder: Chromium'"'"'s (Vivaldi reads it too), Google Chrome'"'"'s (and
  # Brave'"'"'s), Edge'"'"'s, Firefox'"'"'s.
  manifests="/etc/chromium/native-messaging-hosts/kolvane.vorn.json
    /etc/opt/chrome/native-messaging-hosts/kolvane.vorn.json
    /etc/opt/edge/native-messaging-hosts/kolvane.vorn.json
    /usr/lib/mozilla/native-messaging-hosts/kolvane.vorn.json"
  # The folders that are not there before: the package leaves none of them behind.
  absent=""
  for folder in /etc/chromium /etc/chromium/native-messaging-hosts /etc/opt/chrome \
      /etc/opt/chrome/native-messaging-hosts /etc/opt/edge /etc/opt/edge/native-messaging-hosts; do
    [ -e "$folder" ] || absent="$absent $folder"
  done
  # Dependencies this machine lacks (the Wayland plugin) do not matter for what is checked.
  dpkg -i --force-depends "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
  for manifest in $manifests; do
    [ -f "$manifest" ] || fail "not installed: $manifest"
    host=$(jq -r .path "$manifest")
    [ -x "$host" ] || fail "$manifest names $host, which is not there"
    [ "$(stat -c %a "$manifest")" = 644 ] || fail "$manifest has mode $(stat -c %a "$manifest")"
  done
  dpkg -r kolvane >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r"; }
  [ ! -e /usr/lib/kolvane/kolvane-host ] || fail "the host is still there"
  for manifest in $manifests; do
    [ ! -e "$manifest" ] || fail "$manifest is left after dpkg -r, naming a host that is gone"
  done
  for folder in $absent; do
    [ ! -e "$folder" ] || fail "$folder, made for a manifest, is left after dpkg -r"
  done
  echo "PASS: every browser'"'"'s system-wide manifest installed with the host and removed with it"
'
