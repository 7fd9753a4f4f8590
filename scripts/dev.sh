#!/usr/bin/env bash
# ./dev example: set up, build the module, run the example on a real PDB file.
# ./dev test:    set up, build, run every test (C++ and Python), the C++ tests again under
#                AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for 60 s.
set -euo pipefail
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${VYR_FUZZ_SECONDS:-60}

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

first_python() {
  local launcher
  launcher=$(ls build/python3.*/python 2>/dev/null | sort -V | head -n 1)
  [ -n "$launcher" ] || { echo "no Python build found under build/" >&2; exit 1; }
  echo "$launcher"
}

case "${1:-}" in
  example)
    scripts/setup.sh
    configure build
    ninja -C build -j "$jobs"
    "$(first_python)" examples/example.py "${@:2}"
    ;;
  test)
    scripts/setup.sh
    configure build
    ninja -C build -j "$jobs"
    (cd build && ctest --output-on-failure -j "$jobs")
    "$(first_python)" examples/example.py >/dev/null

    echo "== C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVYR_SANITIZE=ON -DVYR_PYTHON=OFF \
      -DCMAKE_CXX_COMPILER=clang++
    ninja -C build-asan -j "$jobs" core_tests
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      build-asan/core_tests --gtest_brief=1

    echo "== fuzz targets, ${fuzz_seconds} s each"
    configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR_FUZZ=ON -DVYR_PYTHON=OFF \
      -DCMAKE_CXX_COMPILER=clang++
    ninja -C build-fuzz -j "$jobs"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    for src in fuzz/fuzz_*.cpp; do
      name=$(basename "$src" .cpp)
      seeds="$work/$name-seeds"
      mkdir -p "$seeds" "$work/$name-corpus"
      seed_script="fuzz/seed_${name#fuzz_}.sh"
      [ -x "$seed_script" ] && "$seed_script" "$seeds" "$root/tests/data"
      echo "-- $name"
      "build-fuzz/$name" -max_total_time="$fuzz_seconds" -max_len=8192 -timeout=10 \
        -print_final_stats=1 "$work/$name-corpus" "$seeds" 2>&1 | tail -n 4
    done
    ;;
  *)
    echo "usage: ./dev example | ./dev test" >&2
    exit 2
    ;;
esac
