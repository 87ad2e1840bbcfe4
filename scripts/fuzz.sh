#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*.cpp) with clang and libFuzzer and runs it under the address
# and undefined-behaviour sanitizers; fails on any crash, leak, sanitizer report or hang.
#
# Usage:
#   scripts/fuzz.sh <configured-build-dir>
#       The test suite's run: replays the committed corpus, then a fixed number of mutations
#       from a fixed seed, starting from the committed corpus alone. The same tree gives the
#       same outcome on every machine and every run.
#   scripts/fuzz.sh <configured-build-dir> --explore [seconds per target, default 600]
#       Run by hand: a fresh random seed, bounded by time, keeping what it finds in
#       <build>/fuzz/<target>-explore/. A failing input found this way goes into fuzz/corpus/
#       (with a unit case for the fault), so the reproducible run checks it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:?usage: scripts/fuzz.sh <build-dir> [--explore [seconds]]}
MODE=${2:-fixed}
EXPLORE_SECONDS=${3:-600}
# Enough mutations to reach past the seeds (a few seconds to a minute here), never a time limit:
# how far a timed run gets depends on how loaded the machine is.
FIXED_RUNS=${TONVELA_FUZZ_RUNS:-500000}
FIXED_SEED=1
# The seed alone does not fix the path: which inputs count as new coverage also depends on where
# the address space lands, so the reproducible run switches address randomisation off.
SAME_ADDRESSES=()
if setarch -R true 2>/dev/null; then SAME_ADDRESSES=(setarch -R); fi

GENERATED="$BUILD/src/lib/core/generated"
if [ ! -f "$GENERATED/tonvela_build_config.h" ]; then
  echo "fuzz: $GENERATED/tonvela_build_config.h missing; configure $BUILD with CMake first" >&2
  exit 1
fi
case "$MODE" in
  fixed | --explore) ;;
  *)
    echo "fuzz: unknown mode $MODE" >&2
    exit 2
    ;;
esac

OUT="$BUILD/fuzz"
mkdir -p "$OUT"
status=0
for target in fuzz/*.cpp; do
  name=$(basename "$target" .cpp)
  bin="$OUT/$name"
  echo "fuzz: building $name"
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Isrc/lib -Isrc/lib/core -I"$GENERATED" \
    "$target" src/lib/core/*.cpp $(pkg-config --libs libsodium) -o "$bin"

  common=(-timeout=5 -rss_limit_mb=2048 -artifact_prefix="$OUT/$name-" -print_final_stats=1)
  if [ "$MODE" = fixed ]; then
    # Every committed input on its own first, so a known fault is named by its file.
    echo "fuzz: replaying the committed corpus through $name"
    if ! "$bin" "${common[@]}" fuzz/corpus/* >"$OUT/$name-replay.log" 2>&1; then
      echo "fuzz: $name FAILED on a committed input; see $OUT/$name-replay.log" >&2
      tail -n 40 "$OUT/$name-replay.log" >&2
      status=1
      continue
    fi
    # A scratch corpus that starts empty each time: inputs left by an earlier run would change
    # which mutations this run tries.
    work="$OUT/$name-fixed"
    rm -rf "$work"
    mkdir -p "$work"
    echo "fuzz: $FIXED_RUNS mutations of $name from seed $FIXED_SEED"
    args=(-seed="$FIXED_SEED" -runs="$FIXED_RUNS" -reload=0 "$work" fuzz/corpus)
    log="$OUT/$name.log"
  else
    work="$OUT/$name-explore"
    mkdir -p "$work"
    echo "fuzz: exploring $name for ${EXPLORE_SECONDS}s from a random seed"
    args=(-max_total_time="$EXPLORE_SECONDS" "$work" fuzz/corpus)
    log="$OUT/$name-explore.log"
    SAME_ADDRESSES=()
  fi
  if ! "${SAME_ADDRESSES[@]}" "$bin" "${common[@]}" "${args[@]}" >"$log" 2>&1; then
    echo "fuzz: $name FAILED; see $log and the artifact named there" >&2
    tail -n 40 "$log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_runs|^Done' "$log" || true
  fi
done
exit $status
