#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail

# RtMidi and the JACK server go in one command: apart, apt picks the other JACK flavour.
packages=(cmake make g++ clang lld pkg-config librtmidi-dev libjack-jackd2-dev jackd2
          liboscpack-dev libpoco-dev libopencv-dev freeglut3-dev libgl-dev libglu1-mesa-dev
          libfreetype-dev fonts-dejavu-core libsdl2-dev libsdl2-mixer-dev libsndfile1-dev
          libgtest-dev libgmock-dev libbenchmark-dev python3-fontforge python3-pil xvfb xauth
          xdotool x11-utils zlib1g-dev iproute2)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"
