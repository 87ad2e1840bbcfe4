#!/usr/bin/env bash
# Builds the shipped configuration and packs it as a Debian package:
# dist/tonvela_<version>_<arch>.deb. Installs what is missing first.
#
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/lib/release.sh

version=$(cat VERSION)
# The package's records of this version must name it, or the package would describe another.
if [ "$(dpkg-parsechangelog -l src/data/changelog -S Version)" != "$version" ]; then
  echo "src/data/changelog does not start with version $version" >&2
  exit 1
fi
if ! grep -q "<release version=\"$version\"" src/data/com.merobin.tonvela.metainfo.xml; then
  echo "src/data/com.merobin.tonvela.metainfo.xml has no release $version" >&2
  exit 1
fi

# Debian's hardening and optimisation flags, as a package built by Debian's own tools gets
# them. They apply when a build folder is configured first, so the package has its own.
# CMake reads no CPPFLAGS, so the preprocessor's (fortified functions) join the compilers' own.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
configure_release build/package
cmake --build build/package
rm -f dist/tonvela_*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls dist/tonvela_"$version"_*.deb
