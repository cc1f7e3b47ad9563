#!/usr/bin/env bash
# Installs the Debian packages the door needs, when missing, by purpose:
#   install-deps.sh            what a build needs (the default)
#   install-deps.sh --tests    and what the tests need (test.sh and stress.sh pass it)
#   install-deps.sh --package  and what cpack -G DEB needs to make the .deb
#   --list                     prints the packages chosen, installs nothing
# Installing never enables or starts a service: a binkd this script newly
# installs comes with its services held back and is left disabled; a binkd that
# is already installed is left as it is.
set -euo pipefail

build=(
  build-essential cmake pkg-config
  libvterm-dev          # the local console's terminal emulator
  libncurses-dev        # terminfo, to decode the sysop's function keys
  zlib1g-dev            # reads the gzip'd system console font
  libdeflate-dev        # league packet checksums (CRC-32), fast enough for a hub's whole table
  console-setup-linux   # the 8 x 8 console font for the block-letter banner
)
package=(
  dpkg-dev file         # dpkg-shlibdeps works out the package's library dependencies
)
tests=(
  libgtest-dev googletest libbenchmark-dev
  faketime              # sets the date and speeds waits in the end-to-end tests
  python3 python3-pyte  # the end-to-end tests' terminal emulator
  binkd                 # the mailer the league tool's end-to-end test exchanges packets with
  git lintian man-db    # the package test: a clean clone, the package's check, man -w
  chromium tidy fonts-dejavu-core  # the web page's tests: a real browser, the HTML5 check, a monospace face
)

wanted=("${build[@]}")
list=false
for argument in "$@"; do
  case "$argument" in
    --tests) wanted+=("${package[@]}" "${tests[@]}") ;;
    --package) wanted+=("${package[@]}") ;;
    --list) list=true ;;
    *) echo "usage: install-deps.sh [--tests] [--package] [--list]" >&2; exit 2 ;;
  esac
done
# One of each, in order.
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++')
if $list; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Debian's binkd enables and starts its mailer service on install. A policy-rc.d
# that answers 101 keeps invoke-rc.d from starting it; the service is disabled
# afterwards. A policy the machine already has is left in place.
new_binkd=false
policy=/usr/sbin/policy-rc.d
own_policy=false
for p in "${missing[@]}"; do [ "$p" = binkd ] && new_binkd=true; done
if $new_binkd && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# install-deps.sh: no service starts while it installs\nexit 101\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 0755 "$policy"
  own_policy=true
fi
cleanup() { if $own_policy; then $sudo rm -f "$policy"; fi; }
trap cleanup EXIT

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq || echo "warning: apt-get update failed; installing from the package lists at hand" >&2
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null

if $new_binkd; then
  if command -v deb-systemd-helper >/dev/null; then
    $sudo deb-systemd-helper disable binkd.service >/dev/null 2>&1 || true
  fi
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    $sudo systemctl disable --now binkd.service >/dev/null 2>&1 || true
  fi
  if command -v update-rc.d >/dev/null && [ -e /etc/init.d/binkd ]; then
    $sudo update-rc.d binkd disable >/dev/null 2>&1 || true
  fi
  echo "binkd installed for the league tests; its service is disabled"
fi
