#!/usr/bin/env bash
# Installs the Debian packages the door builds, runs and tests with, when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libvterm-dev          # the local console's terminal emulator
  libncurses-dev        # terminfo, to decode the sysop's function keys
  zlib1g-dev            # reads the gzip'd system console font
  console-setup-linux   # the 8 x 8 console font for the block-letter banner
  libgtest-dev googletest libbenchmark-dev
  faketime              # sets the date and speeds waits in the end-to-end tests
  python3 python3-pyte  # the end-to-end tests' terminal emulator
  binkd                 # the mailer the league tool's end-to-end test exchanges packets with
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq || echo "warning: apt-get update failed; installing from the package lists at hand" >&2
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
