#!/usr/bin/env bash
# Builds the unit and database suites with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and runs them there. Any report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
# A unity build: the second full build of a CI run costs half the compiler
# time so. Unoptimised: the suites mostly wait for the database and windows,
# so they cost a little more processor time than at -O1 while the build
# costs a third less.
cmake -S . -B build-sanitize -G "$(./scripts/generator.sh build-sanitize)" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_UNITY_BUILD=ON -DSHELFWISE_SANITIZE=ON -DSHELFWISE_SKIP= >/dev/null
# Only the programs of the suites run here (each test is named after its
# program, which brings what it runs: shelfwise-admin, the card template, the
# guide); benchmarks, the other suites and tools no suite runs stay unbuilt.
suites='unit|database'
mapfile -t targets < <(ctest --test-dir build-sanitize -N -L "$suites" | sed -n 's/^ *Test *#[0-9]*: //p')
[ "${#targets[@]}" -gt 0 ] || { echo "no tests labelled $suites"; exit 1; }
cmake --build build-sanitize -j"$(nproc)" --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
# Leaks of the toolkit and the database engine at exit are not ours to mend;
# everything else (overflows, use after free, undefined behaviour) stops.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The suites mostly wait (for the database, for windows): more of them at
# once than there are cores keeps a two-core machine busy.
jobs=$(( $(nproc) * 3 ))
[ "$jobs" -gt 16 ] && jobs=16
status=0
ctest --test-dir build-sanitize --output-on-failure -L "$suites" -j"$jobs" || status=$?
echo "== sanitizer build and suites: $(( $(date +%s) - start )) s"
exit $status
