#!/usr/bin/env bash
# Builds and runs every test leg: the main job's build alone (no GoogleTest,
# no Google Benchmark), the native suite, the same suite under the address
# and undefined-behaviour sanitizers, the Windows DLL's suite under Wine, the
# concurrency test under the thread sanitizer, and a short smoke run of each
# fuzz target; the benchmarks are built, so that they never rot.
# Installs what is missing when run as root. Fails if any leg fails; never
# skips one.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh cmake ninja-build g++ clang clang-format git binutils \
  libgtest-dev googletest libbenchmark-dev libclang-rt-14-dev \
  g++-mingw-w64-i686 wine wine32:i386 libsqlite3-dev sqlite3 chromium || exit 1

jobs=$(nproc)
legs=(lister native sanitize windows tsan fuzz bench)
passed=0 failed=0 failures=()
for leg in "${legs[@]}"; do
  echo "=== $leg"
  # The main job's build must not need GoogleTest, Google Benchmark or
  # SQLite (it then goes without --db).
  configure=()
  [[ $leg == lister ]] && configure=(--no-warn-unused-cli
                                     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                                     -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                                     -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON)
  if cmake --preset "$leg" "${configure[@]}" >/dev/null &&
     cmake --build --preset "$leg" -j "$jobs" &&
     case $leg in
       lister) build/lister/bin/quenrix-sessions examples/sample.log >/dev/null ;;
       bench) ;;
       *) ctest --preset "$leg" -j "$jobs" ;;
     esac; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)) failures+=("$leg")
  fi
done
((failed == 0)) || echo "failed legs: ${failures[*]}"
echo "legs: $passed passed, $failed failed"
((failed == 0))
