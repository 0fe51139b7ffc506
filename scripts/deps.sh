#!/usr/bin/env bash
# Installs, with apt-get, whatever Debian packages are missing.
#   deps.sh run    what building and opening the window needs
#   deps.sh test   that, plus what the tests, sanitizers, fuzzers and benchmarks need
# The fuzzers' clang and its sanitizer runtime are one version, the one the
# preset "fuzz" in CMakePresets.json names.
set -euo pipefail

run_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-liberation fonts-dejavu-core)
test_packages=(googletest libgtest-dev libbenchmark-dev sox ffmpeg espeak-ng clang-14 libclang-rt-14-dev time hyperfine
               desktop-file-utils appstream man-db dpkg-dev lintian file python3
               xvfb xauth openbox xdotool dbus dbus-x11 at-spi2-core python3-pyatspi
               python3-numpy python3-scipy python3-pandas python3-soundfile
               libreoffice-calc-nogui r-base-core octave)

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then packages+=("${test_packages[@]}"); fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
