#!/usr/bin/env bash
# The import's rate and peak memory, two builds timed in turn: into a new
# history and again with --reread (every session there), on one thread and
# on every core, `--db FILE --run-only --by day LOG`, output dropped; each
# run under GNU time (/usr/bin/time), which gives its peak resident memory.
# usage: bench/import_speed.sh BEFORE_BIN AFTER_BIN LOG [ROUNDS]
# BEFORE_BIN and AFTER_BIN hold quenrix-sessions; each figure is the least,
# the median and the greatest of ROUNDS rounds (default 7), the rate that of
# the median, and the memory the least and greatest peak of the rounds.
set -euo pipefail
before=$1 after=$2 log=$3 rounds=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC0

sessions=$("$after/quenrix-sessions" --csv "$log" 2>/dev/null | tail -n +2 | wc -l)
echo "log: $log, $sessions sessions; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# timed BUILD NAME ARGS...: one run, its seconds and peak KB appended to
# $work/NAME.BUILD.
timed() {
  local build=$1 name=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time" "${!build}/quenrix-sessions" "$@" \
    >/dev/null 2>"$work/err" || {
    echo "$build $name failed: $(tail -1 "$work/err")" >&2
    exit 1
  }
  tail -n 1 "$work/time" >>"$work/$name.$build"
}

for ((round = 0; round < rounds; round++)); do
  for build in before after; do
    for threads in 1 0; do
      # 0: the default, every core.
      threads_option=()
      ((threads != 0)) && threads_option=(--threads "$threads")
      rm -f "$work/db" "$work/db-journal"
      timed "$build" "new.$threads" "${threads_option[@]}" --db "$work/db" \
        --run-only --by day "$log"
      timed "$build" "there.$threads" "${threads_option[@]}" --db "$work/db" \
        --run-only --reread --by day "$log"
    done
  done
done

# summary FILE: "least / median / greatest s", the rate of the median, the
# peak memory's least and greatest.
summary() {
  sort -n "$1" | awk -v n="$sessions" '{ t[NR] = $1; m[NR] = $2 }
    END {
      mid = int((NR + 1) / 2); lo = m[1]; hi = m[1]
      for (i = 1; i <= NR; i++) { if (m[i] < lo) lo = m[i]; if (m[i] > hi) hi = m[i] }
      printf "%.2f / %.2f / %.2f s, %.0f k/s, %.1f-%.1f MB", t[1], t[mid], t[NR],
        n / t[mid] / 1000, lo * 1.024 / 1000, hi * 1.024 / 1000
    }'
}
for name in new.1 there.1 new.0 there.0; do
  case $name in
    new.1) what="new history, --threads 1" ;;
    there.1) what="every session there, --threads 1" ;;
    new.0) what="new history, every core" ;;
    there.0) what="every session there, every core" ;;
  esac
  printf '%-36s before %s\n%-36s after  %s\n' "$what" \
    "$(summary "$work/$name.before")" "" "$(summary "$work/$name.after")"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
