#!/usr/bin/env bash
# Regenerates the README's pictures of the program: runs the new-user application test, which
# drives the real program with speech in a virtual microphone and saves a picture of each view,
# and copies the main view while monitoring, the session summary and the mini bar to
# docs/images/. Run it whenever those views change.
#
#   bash scripts/screenshots.sh [--bin PATH] [--display N] [--session MM:SS]
#
#   --bin PATH       a test build's binary (automation allowed); default: build/test/src/tonvela,
#                    configured and built as scripts/test.sh does when it is missing
#   --display N      X display number for the run (default 49)
#   --session MM:SS  how long the pictured session runs before the summary (default 03:00)
set -euo pipefail
cd "$(dirname "$0")/.."

bin=""
display="${TONVELA_TEST_DISPLAY:-49}"
session="03:00"
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    --session) session="$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -z "$bin" ]; then
  bash scripts/install-deps.sh
  bin=build/test/src/tonvela
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVELA_AUTOMATION=ON \
    -DTONVELA_SPONSOR_FEED_BASE=http://127.0.0.1:18642 >/dev/null
  cmake --build build/test --target tonvela
fi

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
TONVELA_BIN="$(realpath "$bin")" TONVELA_SCREENSHOTS="$shots" TONVELA_TEST_DISPLAY="$display" \
  TONVELA_FIRST_SESSION="$session" \
  node --test --test-concurrency=1 tests/app/new-user.test.mjs

mkdir -p docs/images
for name in main-monitoring summary mini-bar; do
  cp "$shots/$name.png" "docs/images/$name.png"
done
echo "updated: docs/images/main-monitoring.png docs/images/summary.png docs/images/mini-bar.png"
