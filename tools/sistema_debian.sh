#!/bin/sh
# A Debian system of another release in a folder, for building and testing
# the project there:
#
#   tools/sistema_debian.sh SUITE ROOT SHARED COMMAND...
#
# makes ROOT with debootstrap from Debian's packages (SUITE: trixie,
# bullseye, ...) unless an earlier run left it complete, copies the
# checkout (tracked and untracked files, what .gitignore leaves out
# excepted) to ROOT/quirova/main and SHARED to ROOT/quirova/shared, afresh
# each run, and runs COMMAND (a shell command line) in ROOT/quirova/main.
#
# The run has a mount namespace of its own (unshare -m): proc, sys, dev and
# a tmpfs on dev/shm are mounted inside it and go with it, so nothing stays
# mounted whatever way the run ends.  The CA bundle this machine's settings
# name (PIP_CERT, REQUESTS_CA_BUNDLE, SSL_CERT_FILE, else the system
# bundle) is trusted inside, under the same variables; a policy-rc.d keeps
# package installs from starting services.  The network (loopback
# included) is the machine's.  Needs root.
set -eu

[ $# -ge 4 ] || { echo "usage: $0 SUITE ROOT SHARED COMMAND..." >&2; exit 2; }
suite=$1 root=$2 shared=$3
shift 3
[ "$(id -u)" = 0 ] || { echo "$0: needs root (debootstrap, unshare, chroot)" >&2; exit 2; }
[ -d "$shared" ] || { echo "$0: no shared folder at $shared" >&2; exit 2; }
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if ! command -v debootstrap >/dev/null 2>&1; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
fi

# The system, made once: an interrupted debootstrap leaves no stamp and
# is made again from nothing.
if [ ! -f "$root/.quirova-sistema" ]; then
  rm -rf "$root"
  mkdir -p "$root"
  echo "Making a Debian $suite system in $root (debootstrap)"
  debootstrap --variant=minbase --include=make,ca-certificates "$suite" "$root" "$mirror" \
    >"$root.debootstrap.log" 2>&1 || { tail -30 "$root.debootstrap.log"; exit 1; }
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  echo "$suite" >"$root/.quirova-sistema"
fi

# Trust: the bundle the machine's settings name.
ca=""
for f in "${PIP_CERT:-}" "${REQUESTS_CA_BUNDLE:-}" "${SSL_CERT_FILE:-}" /etc/ssl/certs/ca-certificates.crt; do
  if [ -n "$f" ] && [ -f "$f" ]; then ca=$f; break; fi
done
[ -n "$ca" ] || { echo "$0: no CA bundle (PIP_CERT, REQUESTS_CA_BUNDLE, SSL_CERT_FILE, the system's)" >&2; exit 2; }
mkdir -p "$root/etc/quirova"
cp "$ca" "$root/etc/quirova/ca.pem"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# debootstrap writes no /etc/hosts, so "localhost" would not resolve there
# (the network tests' certificates name it).
[ -f "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' \
  >"$root/etc/hosts"

# The checkout and the shared data, afresh.
here=$(pwd)
rm -rf "$root/quirova"
mkdir -p "$root/quirova/main" "$root/quirova/shared"
git -C "$here" ls-files -z -c -o --exclude-standard | (cd "$here" && tar --null -T - -cf -) \
  | tar -C "$root/quirova/main" -xf -
cp -a "$shared/." "$root/quirova/shared/"

command=$*
# The variables of the run: the trust above, nothing else from this shell
# but CI and the terminal.
export QUIROVA_ROOT="$root" QUIROVA_COMMAND="$command"
exec unshare -m --propagation private sh -eu -c '
  r=$QUIROVA_ROOT
  mount -t proc proc "$r/proc"
  mount --rbind /sys "$r/sys"
  mount --rbind /dev "$r/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
  exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM="${TERM:-dumb}" CI="${CI:-}" DEBIAN_FRONTEND=noninteractive \
    PIP_CERT=/etc/quirova/ca.pem REQUESTS_CA_BUNDLE=/etc/quirova/ca.pem SSL_CERT_FILE=/etc/quirova/ca.pem \
    sh -c "cd /quirova/main && $QUIROVA_COMMAND"
'
