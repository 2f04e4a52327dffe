#!/bin/sh
# with_own_etc_kolvane.sh FOLDER PROGRAM [ARG...]
# Runs PROGRAM in a mount namespace of its own in which /etc/kolvane is FOLDER: /etc is an
# overlay there, so the machine's own /etc/kolvane is neither read nor written.
set -eu
exec unshare -m --propagation private sh -euc '
  folder=$1
  shift
  mount -t tmpfs tmpfs /mnt
  mkdir /mnt/upper /mnt/work
  mount -t overlay overlay -o lowerdir=/etc,upperdir=/mnt/upper,workdir=/mnt/work /etc
  rm -rf /etc/kolvane
  mkdir /etc/kolvane
  mount --bind "$folder" /etc/kolvane
  exec "$@"
' sh "$@"
