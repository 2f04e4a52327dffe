# Sourced by the package tests: dpkg handles the packages in a mount namespace of the test's own.

# Skips the test (77) unless it can have such a namespace; else makes $scratch (removed at exit)
# and the .deb of the build BUILD_DIR in $scratch/out, named by $deb.
package_scratch() {
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIPPED: dpkg runs in a mount namespace of its own, which needs root"
    exit 77
  fi
  scratch=$(mktemp -d /tmp/kolvane-package-XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  cpack -G DEB --config "$1/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
  deb=$(ls "$scratch"/out/kolvane_*.deb)
}

# In the namespace: /etc, /usr and /var become overlays whose changes stay in $scratch/layers, so
# the machine's own stay as they were.
overlay_system() {
  mkdir -p "$scratch/layers"
  mount -t tmpfs tmpfs "$scratch/layers"
  for dir in etc usr var; do
    mkdir -p "$scratch/layers/$dir/upper" "$scratch/layers/$dir/work"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$scratch/layers/$dir/upper,workdir=$scratch/layers/$dir/work" "/$dir"
  done
}
export -f overlay_system
