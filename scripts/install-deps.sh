#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: packages already present are not touched.
set -euo pipefail

PACKAGES=(
  build-essential            # the C++17 compiler and make
  cmake                      # the build
  ninja-build                # the faster generator the Makefile prefers
  ccache                     # rebuilds of unchanged sources come from the cache
  mold                       # the linker: the sanitizer-built test programs link several times faster than with ld
  pkg-config                 # finds the libraries below for CMake
  qtbase5-dev                # Qt 5.15: core, GUI, widgets, network, XML, print support, test
  qtbase5-dev-tools          # moc and rcc
  libqt5xml5                 # the core's second XML reader (SAX)
  libqt5network5             # Qt sockets of the first-generation client socket
  libqt5printsupport5        # printing of reports, tables and charts
  qtmultimedia5-dev          # QSound where a window plays a sound file
  qttools5-dev-tools         # translation tools for the language files
  qtkeychain-qt5-dev         # passwords the program must send later live in the desktop keyring
  libxerces-c-dev            # the core's main XML reader (SAX2); its source is built by build-xerces.sh
  libicu-dev                 # Unicode conversion of that build of Xerces-C
  liblog4cplus-dev           # the core's file logger
  zlib1g-dev                 # gzip packing of log files
  libbz2-dev                 # bzip2 history streams of the quote transport
  libboost-dev               # header-only buffers, formatting and tokenizing of the network library
  libbenchmark-dev           # the benchmarks under bench/
  clang                      # `make fuzz`: the fuzz targets build with clang's libFuzzer
  libclang-rt-dev            # `make fuzz`: libFuzzer and clang's sanitizer runtimes
  fonts-urw-base35           # the faces "Arial" and "Courier New" resolve to: the dealing forms are laid out
                             # at fixed places for those metrics, and their picture tests expect this layout
  xvfb                       # a virtual display for `make run` and screenshots without a desktop
  xauth                      # needed by xvfb-run
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
  elif command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
    exit 1
  fi

  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The XML reader the program links: Debian's source, built without network.
"$(dirname "$0")/build-xerces.sh"
