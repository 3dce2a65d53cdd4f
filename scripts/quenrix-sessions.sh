#!/usr/bin/env bash
# Builds the library and the session lister when needed (no tests, so neither
# GoogleTest nor Google Benchmark is needed; SQLite for --db, the compression
# libraries for compressed logs, ncurses for --top), then runs the lister with the arguments
# given. The build is quiet; when it fails, its output (the compiler's
# errors) is shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/ensure-packages.sh" cmake ninja-build g++ libsqlite3-dev \
  zlib1g-dev liblzma-dev libbz2-dev libzstd-dev libncurses-dev \
  libcpp-httplib-dev pkg-config >&2
if ! output=$({
  cmake --preset lister -S "$root" &&
    cmake --build "$root/build/lister"
} 2>&1); then
  printf '%s\n' "$output" >&2
  echo "quenrix-sessions: the build failed (its output is above)" >&2
  exit 1
fi
exec "$root/build/lister/bin/quenrix-sessions" "$@"
