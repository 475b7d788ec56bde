#!/usr/bin/env bash
# Builds the fuzzers with clang and libFuzzer in build-fuzz/ and runs each
# from the seed corpus under fuzz/corpus/. With RUNS (default 1000000) runs
# each; CI runs a bounded number. A crash, a sanitizer report or a broken
# property leaves the input in build-fuzz/crashes/ and fails the run.
#   scripts/fuzz.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000000}
cmake -S . -B build-fuzz -G "$(./scripts/generator.sh build-fuzz)" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_CXX_COMPILER=clang++ -DSHELFWISE_FUZZ=ON -DSHELFWISE_SKIP= >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_config fuzz_filter fuzz_statements fuzz_marc
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/crashes
status=0
for name in config filter statements marc; do
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  cp -n fuzz/corpus/$name/* "$corpus"/ 2>/dev/null || true
  start=$(date +%s)
  if build-fuzz/bin/fuzz_$name -runs="$runs" -artifact_prefix=build-fuzz/crashes/$name- \
      "$corpus" >build-fuzz/$name.log 2>&1; then
    echo "== fuzz_$name: $runs runs in $(( $(date +%s) - start )) s, corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "== fuzz_$name FAILED; see build-fuzz/$name.log"; tail -30 build-fuzz/$name.log
    status=1
  fi
done
exit $status
