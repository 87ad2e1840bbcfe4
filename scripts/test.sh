#!/usr/bin/env bash
# Installs what is missing, builds the test configuration and runs every test layer:
# format and type checks, host unit tests, page unit tests, page end-to-end tests in
# Chromium, the real application under Xvfb, the installed Debian package, and a reproducible
# fuzzing run.
# Every layer runs even when an earlier one fails; the exit code says whether all passed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

BUILD=build/test
failed=()
passed=0
step() {
  local name=$1; shift
  echo
  echo "=== $name"
  if "$@"; then echo "=== $name: ok"; passed=$((passed + 1)); else echo "=== $name: FAILED"; failed+=("$name"); fi
}

# The updater of the test build asks a loopback https server that the update tests run, trusts
# the certificate authority they write to update-test-ca.pem, and accepts packages signed with
# the test key in tests/fixtures/update-signing.
configure_and_build() {
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTONVELA_AUTOMATION=ON -DTONVELA_BUILD_TESTS=ON -DTONVELA_BUILD_FUZZERS=ON \
    -DTONVELA_SPONSOR_FEED_BASE=http://127.0.0.1:18642 \
    "-DTONVELA_UPDATE_ENDPOINT=https://127.0.0.1:18643/api/releases/{{target}}/{{arch}}/{{current_version}}" \
    "-DTONVELA_UPDATE_PUBKEY=$(base64 -w0 tests/fixtures/update-signing/test.pub)" \
    "-DTONVELA_UPDATE_TRUST_FILE=$PWD/$BUILD/update-test-ca.pem" >/dev/null &&
    cmake --build "$BUILD"
}
step "build" configure_and_build || true
if [[ " ${failed[*]} " == *" build "* ]]; then echo "build failed"; exit 1; fi

cpp_format() {
  local files
  files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp')
  [ -z "$files" ] || clang-format --dry-run -Werror $files
}
step "C++ format" cpp_format
step "page format" bash -c 'cd ui && npx prettier --check . >/dev/null || npx prettier --check .'
step "page types" bash -c 'cd ui && npx tsc --noEmit -p . && npx tsc --noEmit -p bench/views-tsconfig.json && npx tsc --noEmit -p bench/floor/tsconfig.json'
step "host unit tests" ctest --test-dir "$BUILD" --output-on-failure
step "page unit tests" bash -c 'cd ui && npx vitest run'
if ls ui/e2e/*.test.mjs >/dev/null 2>&1; then
  step "page end to end" bash -c 'cd ui && node --test --test-concurrency=1 e2e/'
fi
if ls tests/app/*.test.mjs >/dev/null 2>&1; then
  step "real application" env TONVELA_BIN="$PWD/$BUILD/src/tonvela" node --test --test-concurrency=1 tests/app/
fi
# The Debian package: built from the shipped configuration, checked by lintian (errors fail),
# its metadata validated, installed with apt-get so that its dependencies come from the package
# index, started and quit from the tray, then purged with whatever its install brought along. The
# machine is left as found, also when a step fails midway; a tonvela package installed before
# is never touched.
package_layer() (
  set -euo pipefail
  local sudo="" deb before state
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  state=$(dpkg-query -W -f='${db:Status-Status}' tonvela 2>/dev/null || true)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    echo "a tonvela package is on this machine ($state); remove it to run this layer" >&2
    return 1
  fi
  bash scripts/package.sh
  deb=$(ls dist/tonvela_"$(cat VERSION)"_*.deb)
  lintian --fail-on error "$deb"
  appstreamcli validate --no-net src/data/com.merobin.tonvela.metainfo.xml
  desktop-file-validate src/data/com.merobin.tonvela.desktop
  before=$(mktemp)
  dpkg-query -W -f='${Package}\n' | sort >"$before"
  restore() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq tonvela >/dev/null || true
    local added
    added=$(comm -13 "$before" <(dpkg-query -W -f='${Package}\n' | sort))
    # shellcheck disable=SC2086
    [ -z "$added" ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq $added >/dev/null
    rm -f "$before"
  }
  trap restore EXIT
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb" >/dev/null
  TONVELA_BIN=/usr/bin/tonvela node --test --test-concurrency=1 tests/package/
)
step "Debian package" package_layer
if [ -x scripts/fuzz.sh ]; then
  step "fuzzing" bash scripts/fuzz.sh "$BUILD"
fi

echo
echo "layers: $passed passed, ${#failed[@]} failed"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED layers: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
