#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: runs the fuzz targets for longer than the
# test run's smoke time (default 600 seconds each, all five side by side).
# New inputs are kept in build/fuzz/fuzz-corpus/TARGET, findings written to
# build/fuzz/fuzz-findings/. Fails when any target finds something.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(logreading tz regfile profile compressed)

bash "$root/scripts/ensure-packages.sh" cmake ninja-build clang \
  libclang-rt-14-dev || exit 1
cmake --preset fuzz -S "$root" >/dev/null &&
  cmake --build "$root/build/fuzz" >/dev/null || exit 1

bin=$root/build/fuzz/bin
pids=()
for t in "${targets[@]}"; do
  # The corpora, the dictionary and the findings' folder, as the test has
  # them (tests/fuzz/CMakeLists.txt).
  mapfile -t arguments <"$root/build/fuzz/fuzz_$t.arguments"
  "$bin/fuzz_$t" -max_total_time="$seconds" "${arguments[@]}" \
    >"$root/build/fuzz/fuzz_$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FOUND; failed=1; fi
  runs=$(awk '/number_of_executed_units/{print $2}' "$root/build/fuzz/fuzz_$t.log")
  echo "fuzz_$t: $status, ${runs:-?} runs in ${seconds}s (log: build/fuzz/fuzz_$t.log)"
done
exit $failed
