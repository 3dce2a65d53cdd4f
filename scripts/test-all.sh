#!/usr/bin/env bash
# Builds and runs every test leg: the main job's lister as the first command
# builds it (with --db) and the same build without any library (no
# GoogleTest, Google Benchmark or SQLite), the native suite, the same suite
# under the address and undefined-behaviour sanitizers, the Windows DLL's
# suite under Wine (with SQLite made from Debian's source, and checked
# against the native build), the concurrency test under the thread
# sanitizer, and a short smoke run of each fuzz target; the benchmarks are
# built, so that they never rot.
# Installs what is missing when run as root. Fails if any leg fails; never
# skips one.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh cmake ninja-build g++ clang clang-format git binutils \
  libgtest-dev googletest libbenchmark-dev libclang-rt-14-dev \
  g++-mingw-w64-i686 wine wine32:i386 libsqlite3-dev sqlite3 chromium faketime \
  tcl dpkg-dev lowdown groff-base systemd \
  zlib1g-dev liblzma-dev libbz2-dev libzstd-dev libz-mingw-w64-dev \
  gzip xz-utils bzip2 zstd libncurses-dev tmux libcpp-httplib-dev curl || exit 1

jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The main job: the first command builds build/lister with --db (and keeps
# it so); the build without libraries has a folder of its own.
lister_leg() {
  bash scripts/quenrix-sessions.sh --db "$work/h.db" examples/sample.log >/dev/null &&
    bash scripts/quenrix-sessions.sh --db "$work/h.db" --csv >/dev/null &&
    cmake --preset lister-bare >/dev/null &&
    cmake --build --preset lister-bare -j "$jobs" &&
    build/lister-bare/bin/quenrix-sessions examples/sample.log >/dev/null &&
    bare_refuses_compressed
}

# The build without libraries says that it reads no compressed log, in
# --help and for a gzip log (status 5).
bare_refuses_compressed() {
  local status
  build/lister-bare/bin/quenrix-sessions --help | grep -q 'reads no' || {
    echo "lister-bare: --help does not say that it reads no compressed log" >&2
    return 1
  }
  gzip -c examples/sample.log >"$work/sample.log.gz"
  build/lister-bare/bin/quenrix-sessions "$work/sample.log.gz" >/dev/null 2>"$work/bare.err"
  status=$?
  [[ $status == 5 ]] && grep -q 'built without zlib' "$work/bare.err" || {
    echo "lister-bare on a gzip log: status $status, $(cat "$work/bare.err")" >&2
    return 1
  }
}

# SQLite for the Windows lister. Without it the Windows build goes on without
# --db, and this leg fails.
sqlite_leg() {
  local start=$SECONDS
  if bash scripts/sqlite-windows.sh; then
    echo "SQLite's amalgamation ready in $((SECONDS - start)) s"
  else
    echo "FAILED: no SQLite source for Windows; the Windows lister is built without --db" >&2
    return 1
  fi
}

# cpp-httplib's header for the Windows lister. Without it the Windows build
# goes on without --serve, and this leg fails.
httplib_leg() {
  if bash scripts/httplib-windows.sh; then
    echo "cpp-httplib's header ready"
  else
    echo "FAILED: no cpp-httplib source for Windows; the Windows lister is built without --serve" >&2
    return 1
  fi
}

legs=(lister native sanitize sqlite httplib windows tsan fuzz bench)
passed=0 failed=0 failures=()
for leg in "${legs[@]}"; do
  echo "=== $leg"
  configure=()
  [[ $leg == windows ]] && configure=(-DKYV_LINUX_BIN="$PWD/build/native/bin")
  case $leg in
    lister) lister_leg ;;
    sqlite) sqlite_leg ;;
    httplib) httplib_leg ;;
    *)
      cmake --preset "$leg" "${configure[@]}" >/dev/null &&
        cmake --build --preset "$leg" -j "$jobs" &&
        case $leg in
          bench) ;;
          *) ctest --preset "$leg" -j "$jobs" ;;
        esac
      ;;
  esac
  if (($? == 0)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)) failures+=("$leg")
  fi
done
((failed == 0)) || echo "failed legs: ${failures[*]}"
echo "legs: $passed passed, $failed failed"
((failed == 0))
