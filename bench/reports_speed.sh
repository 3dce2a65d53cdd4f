#!/usr/bin/env bash
# The reports' speed over a generated log: totals and the HTML report against
# the plain listing of the same log, and the history's import into an empty
# database and its re-import (which adds nothing).
# usage: bench/reports_speed.sh [BIN_DIR [MIB [RUNS]]]
# BIN_DIR holds quenrix-sessions and quenrix-genlog (default build/native/bin);
# the log has MIB mebibytes (default 256); each figure is the median of RUNS
# runs (default 3).
set -euo pipefail
bin=${1:-build/native/bin} mib=${2:-256} runs=${3:-3}
lister=$bin/quenrix-sessions
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC0

"$bin/quenrix-genlog" realistic "$mib" >"$work/log"
sessions=$("$lister" --csv "$work/log" | tail -n +2 | wc -l)
echo "log: $mib MiB, $sessions sessions"

# seconds ARGS...: the median wall time of the lister's runs, output dropped.
# PREPARE, when set, runs before each run (untimed).
seconds() {
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    [[ -n ${PREPARE-} ]] && eval "$PREPARE"
    start=$(date +%s.%N)
    "$lister" "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(awk "BEGIN { print $end - $start }")")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

listing=$(seconds "$work/log")
printf '%-28s %6.2f s\n' "plain listing" "$listing"
for args in "--by day" "--by week" "--by month" "--by hour" "--by remote" \
            "--html $work/report.html"; do
  # shellcheck disable=SC2086
  t=$(seconds $args "$work/log")
  printf '%-28s %6.2f s  %s x the listing\n' "${args%% /*}" "$t" \
    "$(ratio "$t" "$listing")"
done
if "$lister" --help | grep -q 'without SQLite'; then
  echo "this lister has no --db"
  exit 0
fi
first=$(PREPARE="rm -f $work/db" seconds --db "$work/db" --by day "$work/log")
again=$(seconds --db "$work/db" --by day "$work/log")
printf '%-28s %6.2f s  %.0f sessions/s\n' "import, empty database" "$first" \
  "$(awk "BEGIN { print $sessions / $first }")"
printf '%-28s %6.2f s  %s x the first import\n' "import again (adds none)" \
  "$again" "$(ratio "$again" "$first")"
alone=$(seconds --db "$work/db" --by day)
printf '%-28s %6.2f s\n' "totals of the database alone" "$alone"
