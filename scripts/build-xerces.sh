#!/usr/bin/env bash
# Builds Xerces-C from Debian's source package (with Debian's patches) as a
# static, position-independent library without its network accessor, into
# .deps/xerces-c, where CMake looks first. Debian's shared build links
# libcurl for that accessor, and with it some thirty libraries (TLS,
# Kerberos, LDAP, SSH, HTTP/2, ...) that every start of the terminal loaded
# and relocated for nothing: the program never lets the parser fetch from
# the network. Safe to run again: an existing build of the same version and
# options is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/.deps
prefix=$deps/xerces-c

# The source of the version the system's package has, so that the headers
# and the library agree with what the rest of the system expects.
version=$(dpkg-query -W -f='${source:Version}' libxerces-c-dev 2>/dev/null || true)
options="static pic network=OFF transcoder=icu"
stamp="xerces-c ${version:-candidate} $options"
if [ -f "$prefix/lib/libxerces-c.a" ] && [ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi

# apt-get source needs the source lists of the release in use.
if [ -z "$(apt-cache showsrc xerces-c 2>/dev/null)" ]; then
  . /etc/os-release
  echo "build-xerces: adding Debian's source lists for $VERSION_CODENAME"
  "${SUDO[@]}" tee /etc/apt/sources.list.d/tradeterm-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $VERSION_CODENAME-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${SUDO[@]}" apt-get update -qq
fi

work=$deps/xerces-build
rm -rf "$work" "$prefix"
mkdir -p "$work"
cd "$work"
# Unpacks and applies Debian's patches (dpkg-source comes with build-essential).
# The installed version's source where the lists still have it, the
# current one otherwise.
apt-get source -qq "xerces-c${version:+=$version}" >/dev/null 2>&1 \
  || apt-get source -qq xerces-c >/dev/null 2>&1 \
  || apt-get source xerces-c
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'xerces-c-*' | head -n1)
[ -n "$src" ] || { echo "build-xerces: no source unpacked" >&2; exit 1; }

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$src" -B "$work/build" "${generator[@]}" "${launcher[@]}" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
      -Dnetwork=OFF -Dtranscoder=icu -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
      >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j "${JOBS:-$(nproc)}" --target xerces-c >"$work/build.log" 2>&1 \
  || { tail -n 50 "$work/build.log"; exit 1; }
# The library, its headers and its CMake package only: the documentation
# and samples are not built.
cmake --install "$work/build/src" >/dev/null
echo "$stamp" >"$prefix/.stamp"
cd "$root"
rm -rf "$work"
echo "build-xerces: Xerces-C ${version:-} built into $prefix"
