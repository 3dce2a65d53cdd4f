#!/usr/bin/env bash
# Builds the library and the session lister when needed (no tests, so neither
# GoogleTest nor Google Benchmark is needed), then runs the lister with the
# arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/ensure-packages.sh" cmake ninja-build g++ >&2
{
  cmake --preset lister -S "$root" >/dev/null &&
  cmake --build "$root/build/lister" >/dev/null
} || { echo "build failed" >&2; exit 1; }
exec "$root/build/lister/bin/quenrix-sessions" "$@"
