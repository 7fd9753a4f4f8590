#!/usr/bin/env bash
set -euo pipefail
root=$(pwd)
jobs=$(nproc)

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

case "${1:-}" in
  example)
    scripts/setup.sh
    configure build
    ninja -C build -j "$jobs"
    ;;
  test)
    scripts/setup.sh
    configure build
    ninja -C build -j "$jobs"
    (cd build && ctest --output-on-failure -j "$jobs")
    # The same C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVYR_SANITIZE=ON -DVYR_PYTHON=OFF \
      -DCMAKE_CXX_COMPILER=clang++
    ninja -C build-asan -j "$jobs" core_tests
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/core_tests --gtest_brief=1
    ;;
  *)
    echo "usage: ./dev example | ./dev test" >&2
    exit 2
    ;;
esac
