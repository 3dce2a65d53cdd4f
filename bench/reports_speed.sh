#!/usr/bin/env bash
# The reports' speed over a generated log: totals and the HTML report against
# the plain listing of the same log, the memory a held session and a
# distinct remote take, and the history's import into an empty database and
# its re-import (which adds nothing).
# usage: bench/reports_speed.sh [BIN_DIR [MIB [RUNS]]]
# BIN_DIR holds quenrix-sessions and quenrix-genlog (default build/native/bin);
# the log has MIB mebibytes (default 256); each time is the least, the median
# and the greatest of RUNS runs (default 3), and a ratio is of the medians.
set -euo pipefail
bin=${1:-build/native/bin} mib=${2:-256} runs=${3:-3}
lister=$bin/quenrix-sessions
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC0

"$bin/quenrix-genlog" realistic "$mib" >"$work/log"
sessions=$("$lister" --csv "$work/log" 2>/dev/null | tail -n +2 | wc -l)
echo "log: $mib MiB, $sessions sessions"

# seconds ARGS...: the least, median and greatest wall time of the lister's
# runs ("0.31/0.32/0.35"), output dropped.
# PREPARE, when set, runs before each run (untimed).
seconds() {
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    [[ -n ${PREPARE-} ]] && eval "$PREPARE"
    start=$(date +%s.%N)
    "$lister" "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk "BEGIN { print $end - $start }")")
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk -v mid=$(((runs + 1) / 2)) '{ t[NR] = $1 }
      END { printf "%.2f/%.2f/%.2f", t[1], t[mid], t[NR] }'
}
median() { cut -d/ -f2 <<<"$1"; }
ratio() { awk "BEGIN { printf \"%.2f\", $(median "$1") / $(median "$2") }"; }

listing=$(seconds "$work/log")
printf '%-28s %s s\n' "plain listing" "$listing"
for args in "--by day" "--by week" "--by month" "--by hour" "--by remote" \
            "--html $work/report.html"; do
  # shellcheck disable=SC2086
  t=$(seconds $args "$work/log")
  printf '%-28s %s s  %s x the listing\n' "${args%% /*}" "$t" \
    "$(ratio "$t" "$listing")"
done
# Memory: the peak of a run in KB (GNU time).
peak_kb() { /usr/bin/time -f %M "$lister" "$@" 2>&1 >/dev/null | tail -n 1; }
per() { awk "BEGIN { printf \"%.0f\", ($1) * 1024 / $2 }"; }
# The held sessions: the plain listing of this log against that of its
# first quarter.
"$bin/quenrix-genlog" realistic $((mib / 4)) >"$work/quarter"
quarter=$("$lister" --csv "$work/quarter" 2>/dev/null | tail -n +2 | wc -l)
whole_kb=$(peak_kb "$work/log") quarter_kb=$(peak_kb "$work/quarter")
printf '%-28s %6s KB  %s bytes a held session\n' "peak, plain listing" \
  "$whole_kb" "$(per "$whole_kb - $quarter_kb" $((sessions - quarter)))"
# --by remote over N sessions each with a remote of its own, against the
# same sessions with one remote: the bytes a distinct remote takes.
remote_log() {  # N SAME
  awk -v n="$1" -v same="$2" 'BEGIN {
    for (i = 0; i < n; i++) {
      t = sprintf("14.03 10:%02d:%02d", int(i / 60) % 60, i % 60)
      printf "%s Dial: 555-0100 |\r\nCONNECT 33600/ARQ\r\n", t
      printf "%s Remote info\r\n%s %s x\r\n", t, t, same ? "R" : "2:5020/" i
      printf "%s End EMSI session: 120/34\r\n", t
    } }'
}
for n in 100000 1000000; do
  remote_log $n 0 >"$work/distinct" && remote_log $n 1 >"$work/same"
  for by in remote day; do
    d=$(peak_kb --by $by "$work/distinct") s=$(peak_kb --by $by "$work/same")
    printf '%-28s %6s KB  %s bytes a distinct remote\n' \
      "--by $by, $n remotes" "$d" "$(per "$d - $s" $n)"
  done
done
rm -f "$work/distinct" "$work/same" "$work/quarter"

if "$lister" --help | grep -q 'without SQLite'; then
  echo "this lister has no --db"
  exit 0
fi
first=$(PREPARE="rm -f $work/db" seconds --db "$work/db" --by day "$work/log")
again=$(seconds --db "$work/db" --by day "$work/log")
printf '%-28s %s s  %.0f sessions/s\n' "import, empty database" "$first" \
  "$(awk "BEGIN { print $sessions / $(median "$first") }")"
printf '%-28s %s s  %s x the first import\n' "import again (adds none)" \
  "$again" "$(ratio "$again" "$first")"
alone=$(seconds --db "$work/db" --by day)
printf '%-28s %s s\n' "totals of the database alone" "$alone"
