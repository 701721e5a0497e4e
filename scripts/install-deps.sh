#!/usr/bin/env bash
# Installs the Debian packages Kerblam needs, by set:
#   run   what building and running the game needs (`make run`)
#   deb   that, and what packing the .deb needs (`make deb`)
#   test  the run set, and the tests, benchmarks, fuzzing, the virtual display and the
#         installing checks' validators and packer (`make test`)
# usage: scripts/install-deps.sh [run|deb|test|--list run|deb|test]   (test when no set is named)
# Uses sudo when not run as root; does nothing when everything is present. --list prints
# the set's packages, one a line, and installs nothing.
set -euo pipefail

RUN_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libfreetype-dev libfontconfig-dev libpng-dev
  libminiupnpc-dev libnatpmp-dev
  fonts-ipafont-gothic
  gettext
)
DEB_PACKAGES=(
  "${RUN_PACKAGES[@]}"
  dpkg-dev
)
TEST_PACKAGES=(
  "${DEB_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  desktop-file-utils appstream man-db lintian
  # the windowed end-to-end runs: a window manager, input and screen capture
  openbox xdotool imagemagick
  # the runs over a simulated network: namespaces, delay and jitter, loss and cuts
  iproute2 iputils-ping vde-switch vde-wirefilter nftables
  # a home router that forwards ports when asked (its package starts no daemon)
  miniupnpd-nftables
)

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
case "${1:-test}" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  deb) PACKAGES=("${DEB_PACKAGES[@]}") ;;
  test) PACKAGES=("${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [--list] [run|deb|test]" >&2
    exit 2
    ;;
esac
if [ $list = 1 ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Other apt runs on the machine hold the lock for a while: wait for it rather than fail.
APT=(apt-get -o DPkg::Lock::Timeout=600)
$SUDO "${APT[@]}" update
$SUDO "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
