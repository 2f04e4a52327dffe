#!/bin/bash
# Two banks' settings packages beside the kolvane package, as dpkg installs, removes and purges
# them, in a mount namespace of the test's own (/etc, /usr and /var are overlays there, the
# machine's own /etc/kolvane is hidden, and HOME is the test's).
# bank_packages_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
source "$(dirname "$0")/dpkg_namespace.sh"
package_scratch "$build"
kolvane_deb=$deb

# Each bank's profile and key file, as a bank would keep them.
for bank in alpha:A0A1A2A3A4A5A6A7A8A9AAABACADAEAF beta:B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF; do
  name=${bank%%:*}
  mkdir -p "$scratch/$name"
  echo "${bank#*:}" >"$scratch/$name/master.key"
  cat >"$scratch/$name/profile" <<PROFILE
name = $name
master_key_file = master.key
allowed_origins = https://$name.example
maintainer = Bank $name <kolvane@$name.example>
PROFILE
  "$source/scripts/package-bank" "$scratch/$name/profile" --out "$scratch/out" >/dev/null
done

export kolvane_deb scratch
unshare -m --propagation private bash -euo pipefail -c '
  fail() { echo "FAIL: $*"; echo "--- last doctor:"; cat "$scratch/doctor.out" 2>/dev/null; exit 1; }
  overlay_system
  rm -rf /etc/kolvane
  export HOME=$scratch/home
  unset XDG_CONFIG_HOME KOLVANE_CONFIG
  mkdir -p "$HOME"
  doctor() { /usr/lib/kolvane/kolvane doctor >"$scratch/doctor.out" 2>&1 || true; }
  says() { grep -qF -- "$1" "$scratch/doctor.out" || fail "doctor does not say: $1"; }
  dpkg_() { dpkg "$@" >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg $*"; }; }

  # Dependencies this machine lacks (the Wayland plugin) do not matter for what is checked.
  dpkg_ -i --force-depends "$kolvane_deb"
  dpkg_ -i "$scratch"/out/kolvane-bank-alpha_*.deb "$scratch"/out/kolvane-bank-beta_*.deb
  for name in alpha beta; do
    file=/etc/kolvane/banks.d/$name.conf
    [ "$(stat -c "%U %a" "$file")" = "root 644" ] || fail "$file: $(stat -c "%U %a" "$file")"
    dpkg-query --control-show "kolvane-bank-$name" conffiles | grep -qx "$file" ||
      fail "$file is no conffile of kolvane-bank-$name"
  done
  doctor
  for name in alpha beta; do
    says "ok    bank $name master key: present"
    says "ok    bank $name origin: https://$name.example"
  done
  # The host runs as the cardholder, as the browser does: any account reads the bank keys.
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent \
    /usr/lib/kolvane/kolvane doctor >"$scratch/doctor.out" 2>&1 || true
  says "ok    bank alpha master key: present"

  # Removed, alpha keeps its settings as dpkg keeps conffiles; purged, they are gone and beta
  # stands as it was.
  dpkg_ -r kolvane-bank-alpha
  [ -f /etc/kolvane/banks.d/alpha.conf ] || fail "dpkg -r took the conffile"
  dpkg_ -P kolvane-bank-alpha
  [ ! -e /etc/kolvane/banks.d/alpha.conf ] || fail "alpha.conf is left after purge"
  doctor
  says "ok    bank beta master key: present"
  ! grep -q "bank alpha" "$scratch/doctor.out" || fail "doctor still sees bank alpha"

  # kolvane cannot go while a bank depends on it; after the last bank, nothing of theirs is left.
  ! dpkg -r kolvane >>"$scratch/dpkg.log" 2>&1 || fail "kolvane removed under kolvane-bank-beta"
  dpkg_ -P kolvane-bank-beta kolvane
  left=$(find /etc/kolvane /usr/lib/kolvane /usr/share/doc/kolvane-bank-* 2>/dev/null || true)
  [ -z "$left" ] || fail "left after purge: $left"
  echo "PASS: two banks installed side by side, each removed and purged on its own"
'
