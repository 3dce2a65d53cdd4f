#!/usr/bin/env bash
# Builds the library and the session lister when needed, then runs the lister
# (by default on the bundled sample log). Arguments go to the lister.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/ensure-packages.sh" cmake ninja-build g++ libgtest-dev \
  libbenchmark-dev >&2
{
  cmake --preset native -S "$root" >/dev/null &&
  cmake --build "$root/build/native" --target quenrix-sessions Kyv_Quenrix >/dev/null
} || { echo "build failed" >&2; exit 1; }
exec "$root/build/native/bin/quenrix-sessions" "$@"
