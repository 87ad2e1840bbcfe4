#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*.cpp) with clang and libFuzzer, runs each for a bounded time
# over the committed seed corpus and fails on any crash, leak, sanitizer report or hang.
# Usage: scripts/fuzz.sh <configured-build-dir> [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:?usage: scripts/fuzz.sh <build-dir> [seconds]}
SECONDS_PER_TARGET=${2:-60}
GENERATED="$BUILD/src/lib/core/generated"
if [ ! -f "$GENERATED/tonvela_build_config.h" ]; then
  echo "fuzz: $GENERATED/tonvela_build_config.h missing; configure $BUILD with CMake first" >&2
  exit 1
fi

OUT="$BUILD/fuzz"
mkdir -p "$OUT"
status=0
for target in fuzz/*.cpp; do
  name=$(basename "$target" .cpp)
  bin="$OUT/$name"
  echo "fuzz: building $name"
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Isrc/lib -Isrc/lib/core -I"$GENERATED" \
    "$target" src/lib/core/*.cpp -o "$bin"

  # New inputs go to a scratch folder; the committed seeds are only read.
  work="$OUT/$name-corpus"
  mkdir -p "$work"
  echo "fuzz: running $name for ${SECONDS_PER_TARGET}s"
  if ! "$bin" -max_total_time="$SECONDS_PER_TARGET" -timeout=5 -rss_limit_mb=2048 \
    -artifact_prefix="$OUT/$name-" -print_final_stats=1 "$work" fuzz/corpus \
    >"$OUT/$name.log" 2>&1; then
    echo "fuzz: $name FAILED; see $OUT/$name.log and the artifact named there" >&2
    tail -n 40 "$OUT/$name.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_runs|^Done' "$OUT/$name.log" || true
  fi
done
exit $status
