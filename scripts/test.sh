#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the client's C++ suites (engine,
# shell, gameplay, online, backend, app, end-to-end), the stand-in backend's suite and the
# short fuzz runs. With --sanitize it runs the C++ suites of an ASan+UBSan build instead.
# ctest runs every test as its own entry, as many at once as the machine has cores
# (TARQUELL_TEST_JOBS overrides, e.g. on a machine shared with other builds); the builds,
# the fuzzers' included, take TARQUELL_JOBS compile jobs (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh system
# The npm packages install (a native module compiles) while the C++ build runs; the tests
# start once both are done.
bash scripts/setup.sh node & node_setup=$!
node_packages() { wait "$node_setup" || { echo "test.sh: the npm packages did not install" >&2; exit 1; }; }

if [ "${1:-}" = "--sanitize" ]; then
  bash scripts/build.sh sanitize
  node_packages
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir build/sanitize --output-on-failure -j "${TARQUELL_TEST_JOBS:-$(nproc)}"
  exit 0
fi

bash scripts/build.sh release
node_packages
ctest --test-dir build/release --output-on-failure -j "${TARQUELL_TEST_JOBS:-$(nproc)}"

if [ -f server/package.json ]; then
  (cd server && npm test)
fi

if [ -x tests/fuzz/run.sh ] && command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARQUELL_FUZZ=ON -DTARQUELL_TESTS=OFF -DTARQUELL_BENCH=OFF >/dev/null
  ninja -C build/fuzz -j "${TARQUELL_JOBS:-$(nproc)}" fuzzers
  tests/fuzz/run.sh build/fuzz 10
fi
