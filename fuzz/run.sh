#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds fuzz_walk with clang++ (AddressSanitizer, UndefinedBehaviorSanitizer,
# libFuzzer) in build-fuzz/ and runs it on the committed seed corpus.
#
#   fuzz/run.sh [SECONDS [LIBFUZZER_FLAGS...]]
#
# SECONDS defaults to 60; 0 runs until stopped (Ctrl-C). Inputs the fuzzer
# finds are kept in build-fuzz/fuzz-work/corpus and used again next time; a
# failing input is written to build-fuzz/fuzz-work/crashes/ and the script
# exits non-zero. Replay one with: build-fuzz/fuzz/fuzz_walk FILE
# Extra flags go to libFuzzer, e.g. fuzz/run.sh 3600 -jobs=2 -workers=2
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRENDLUM_FUZZ=ON -DBRENDLUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_walk

work=$build/fuzz-work
mkdir -p "$work/corpus" "$work/crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
"$build/fuzz/fuzz_walk" -max_total_time="$seconds" -max_len=140000 -timeout=20 -print_final_stats=1 \
  -dict=fuzz/walk.dict -artifact_prefix="$work/crashes/" "$@" "$work/corpus" fuzz/corpus || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/crashes")" ]; then
  echo "fuzz_walk failed (status $status). Failing inputs:" >&2
  for f in "$work/crashes"/*; do
    [ -e "$f" ] || continue
    echo "== $f ($(stat -c %s "$f") bytes), first 256 bytes:" >&2
    od -A d -t x1 -N 256 "$f" >&2
  done
  exit 1
fi
