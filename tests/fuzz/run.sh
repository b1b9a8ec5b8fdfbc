#!/usr/bin/env bash
# Runs every built fuzzer for SECONDS each over its corpus; fails on the first crash.
#   tests/fuzz/run.sh BUILD_DIR SECONDS
# Builds nothing: configure BUILD_DIR with -DTARQUELL_FUZZ=ON (clang) and build the
# "fuzzers" target first. New inputs found are kept in a scratch folder, not in the
# committed corpus.
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR SECONDS}" && pwd)
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

found=0
for src in "$here"/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  target=${name#fuzz_}
  bin=$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)
  if [ -z "$bin" ]; then
    echo "fuzz: $name is not built in $build" >&2
    exit 1
  fi
  corpus="$here/corpus/$target"
  mkdir -p "$scratch/$target"
  echo "fuzz: $name for ${seconds}s"
  # -rss_limit_mb guards against a reader that balloons on a small input.
  if ! (cd "$scratch" && "$bin" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 \
        -timeout=10 -print_final_stats=1 "$scratch/$target" ${corpus:+"$corpus"} \
        >"$scratch/$target.log" 2>&1); then
    tail -n 40 "$scratch/$target.log" >&2
    cp "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$here/" 2>/dev/null || true
    echo "fuzz: $name FAILED (reproducer copied to tests/fuzz/)" >&2
    exit 1
  fi
  grep -E "stat::number_of_executed_units" "$scratch/$target.log" || true
  found=$((found + 1))
done
echo "fuzz: $found fuzzers ran clean"
