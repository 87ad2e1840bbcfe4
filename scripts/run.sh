#!/usr/bin/env bash
# Installs what is missing, builds Tonvela (shipped configuration) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/lib/release.sh
configure_release build/release
cmake --build build/release
exec ./build/release/src/tonvela "$@"
