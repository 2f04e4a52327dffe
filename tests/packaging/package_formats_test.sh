#!/bin/bash
# The .debs lintian passes, and the RPM made from the same build holds the same files and stands on
# the same dependencies.
# package_formats_test.sh BUILD_DIR CASE   (CASE: lintian, rpm-files or rpm-depends)
set -euo pipefail
build=$1
case=$2
for tool in lintian rpm rpm2archive; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: no $tool (scripts/install-deps installs it)"
    exit 77
  fi
done
scratch=$(mktemp -d /tmp/kolvane-formats-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cpack -G "DEB;RPM" --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/kolvane_*.deb)
rpm=$(ls "$scratch"/out/kolvane-*.rpm)

fail() {
  echo "FAIL: $*"
  exit 1
}

case "$case" in
  lintian)
    # Neither an error nor a warning, in the package or in the developer kit's beside it;
    # overrides say why in the package itself.
    cpack --config "$build/CPackDevkitConfig.cmake" -B "$scratch/out" >>"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log"; exit 1; }
    lintian --fail-on error,warning "$deb" "$scratch"/out/kolvane-devkit_*.deb >"$scratch/lintian.log" 2>&1 ||
      { cat "$scratch/lintian.log"; fail "lintian"; }
    if grep -E '^[EW]: ' "$scratch/lintian.log"; then fail "lintian complains"; fi
    echo "PASS: lintian finds no error and no warning"
    ;;
  rpm-files)
    # Every file and link, with its mode and its link's target...
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $6, ($7 == "->" ? $8 : "") }' |
      sort >"$scratch/deb.list"
    rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES} %{FILELINKTOS}\n]' "$rpm" |
      awk '$1 !~ /^d/ { print $1, $2, $3 }' | sort >"$scratch/rpm.list"
    diff -u "$scratch/deb.list" "$scratch/rpm.list" || fail "the RPM's files are not the .deb's"
    # ...and their bytes.
    mkdir "$scratch/deb" "$scratch/rpm"
    dpkg-deb -x "$deb" "$scratch/deb"
    rpm2archive - <"$rpm" | tar -xzf - -C "$scratch/rpm"
    sums() { (cd "$1" && find . -type f -exec sha256sum {} + | sort -k2); }
    diff -u <(sums "$scratch/deb") <(sums "$scratch/rpm") || fail "the RPM's bytes differ"
    # The settings file is the administrator's in both: kept on upgrade and removal.
    dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx /etc/kolvane/kolvane.conf ||
      fail "the .deb does not keep /etc/kolvane/kolvane.conf"
    rpm -qp --configfiles "$rpm" | grep -qx /etc/kolvane/kolvane.conf ||
      fail "the RPM does not keep /etc/kolvane/kolvane.conf"
    echo "PASS: $(wc -l <"$scratch/deb.list") files, the same in both"
    ;;
  rpm-depends)
    # "DEBIAN RPM" per line: the packages of what is loaded at run time, by their names in each.
    names="$build/package-dependency-names"
    arch=$(dpkg --print-architecture)
    depends=$(dpkg-deb -f "$deb" Depends | sed 's/ *([^)]*)//g; s/, /\n/g')
    requires=$(rpm -qp --requires "$rpm" | grep -v -e '^rpmlib(' -e '^/bin/sh$' -e '^config(' \
      -e '^rtld(')
    # Each .deb dependency has its RPM counterpart: the same package by its RPM name (a choice
    # of packages as a choice), or a library of that Debian package that the RPM requires.
    while read -r group; do
      rpmGroup=""
      for name in ${group//|/ }; do
        mapped=$(awk -v n="$name" '$1 == n { print $2 }' "$names")
        [ -n "$mapped" ] || { rpmGroup=""; break; }
        rpmGroup="${rpmGroup:+$rpmGroup or }$mapped"
      done
      if [ -n "$rpmGroup" ]; then
        [[ "$group" == *"|"* ]] && rpmGroup="($rpmGroup)"
        grep -qxF "$rpmGroup" <<<"$requires" || fail "the RPM does not require $rpmGroup ($group)"
        continue
      fi
      found=""
      # Read whole: grep -q leaving a pipe early would end dpkg by SIGPIPE, and pipefail would
      # take that for no match.
      files=$(dpkg -L "$group:$arch" 2>/dev/null || true)
      for library in $(grep -o '^[^()]*\.so[.0-9]*' <<<"$requires" | sort -u); do
        if grep -q "/$library\$" <<<"$files"; then found=$library; fi
      done
      [ -n "$found" ] || fail "the RPM requires no library of $group"
    done <<<"$depends"
    # And each RPM requirement stands for a .deb dependency.
    while read -r requirement; do
      if [[ "$requirement" == *.so* ]]; then
        library=${requirement%%(*}
        owners=$(dpkg -S "*/$library" 2>/dev/null | sed 's|: /.*||; s|, |\n|g' | sed 's|:.*||' |
          sort -u)
        grep -qxF -f <(echo "$owners") <<<"$depends" ||
          fail "the RPM requires $library, which no .deb dependency holds ($owners)"
      else
        for name in $(tr -d '()' <<<"$requirement" | sed 's/ or / /g'); do
          debian=$(awk -v n="$name" '$2 == n { print $1 }' "$names")
          [ -n "$debian" ] && grep -qE "(^|\| )$debian( |$)" <<<"$depends" ||
            fail "the RPM requires $name, which stands for no .deb dependency"
        done
      fi
    done <<<"$requires"
    echo "PASS: $(wc -l <<<"$depends") .deb dependencies, each required by the RPM, and no other"
    ;;
  *)
    echo "unknown case $case"
    exit 2
    ;;
esac
