#!/usr/bin/env bash
# Configures and builds one configuration: release (default), debug or sanitize.
#   scripts/build.sh [release|debug|sanitize] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"; shift || true
case "$kind" in
  release)  dir=build/release;  args=(-DCMAKE_BUILD_TYPE=Release) ;;
  debug)    dir=build/debug;    args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  sanitize) dir=build/sanitize; args=(-DCMAKE_BUILD_TYPE=Debug -DTARQUELL_SANITIZE=ON -DTARQUELL_BENCH=OFF) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
werror=OFF; [ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$dir" -G Ninja -DTARQUELL_WERROR="$werror" "${args[@]}" "$@" >/dev/null
ninja -C "$dir" -j "${TARQUELL_JOBS:-$(nproc)}"
