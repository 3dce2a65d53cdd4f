#!/usr/bin/env bash
# The answers a sysop asks of a log, as a user runs them: the links and the
# remotes gone quiet, the alerts a scheduled job acts on, the metrics file.
# Against a log written here with stamps counted back from the present, so
# that "now" is the real clock (natively and under Wine); natively, with
# Debian's faketime, also under a clock moved to a fixed day, for the
# periods of the online alerts.
# usage: answers_cli_test.sh EMULATOR LISTER WORK_DIR FAKETIME
# EMULATOR is empty for a native build; FAKETIME is the faketime program, or
# empty when there is none. TZ is UTC0.
set -uo pipefail
emulator=$1 lister=$2 work=$3 faketime=$4
# shellcheck source=cli_support.sh
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1

run() {  # ARGS...: sets status, and the files out (CR stripped) and err
  lister "$@" >"$work/raw" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/raw" >"$work/out"
}
# NAME STATUS EXPECTED-OUTPUT ARGS...: the status, and the output as the
# pattern (a "*" stands for the seconds the run took).
expect() {
  local name=$1 want_status=$2 want=$3
  shift 3
  run "$@"
  [[ $status == "$want_status" ]] ||
    fail "$name: status $status, expected $want_status: $(cat "$work/err")"
  # shellcheck disable=SC2053
  [[ $(cat "$work/out") == $want ]] || fail "$name: output
$(cat "$work/out")
expected
$want"
}

# session START DURATION REMOTE: a dialled session's lines, the stamps of a
# start in seconds since 1970 (UTC) and of its end.
session() {
  local start=$1 duration=$2 remote=$3
  local at end
  at=$(date -u -d "@$start" '+%d.%m %H:%M:%S')
  end=$(date -u -d "@$((start + duration))" '+%d.%m %H:%M:%S')
  printf '%s Dial: %s (555-0100) |\r\nCONNECT 33600/ARQ\r\n' "$at" "$remote"
  printf '%s Remote system:\r\n%s %s@fidonet Hub, Sysop A\r\n' "$at" "$at" "$remote"
  printf '%s End EMSI session: 45/218\r\n' "$end"
}
utc() { date -u -d "@$1" '+%Y-%m-%dT%H:%M:%SZ'; }

# A hub that called an hour ago, a node ten days ago, a point last 40 days
# ago; whole minutes, so that a day's count is the same a minute later.
now=$(($(date +%s) / 60 * 60))
day=86400
hub=$((now - 3600)) node=$((now - 10 * day))
point_first=$((now - 45 * day)) point=$((now - 40 * day))
{
  session "$point_first" 300 2:5020/52
  session "$point" 600 2:5020/52
  session "$node" 120 2:463/68
  session "$hub" 900 2:5020/1
} >"$work/q.log"

header=remote,first_seen,last_seen,days_since_last,sessions,incoming,outgoing,online_seconds,mean_speed
expect "--links, the longest silent first" 0 "$header
2:5020/52@fidonet,$(utc $point_first),$(utc $point),40,2,0,2,900,33600
2:463/68@fidonet,$(utc $node),$(utc $node),10,1,0,1,120,33600
2:5020/1@fidonet,$(utc $hub),$(utc $hub),0,1,0,1,900,33600" --links --csv "$work/q.log"
expect "--silent-for" 0 "$header
2:5020/52@fidonet,$(utc $point_first),$(utc $point),40,2,0,2,900,33600" \
  --silent-for 30d --csv "$work/q.log"
run --silent-for 9d "$work/q.log"
[[ $status == 0 && $(tail -1 "$work/out") == "(2 of 3 remotes silent for more than 9d)" ]] ||
  fail "--silent-for's table: $(tail -1 "$work/out")"

# Alerts: a line each on standard output, status 14; none, status 0 and
# nothing at all.
expect "a remote silent, named with its domain in capitals" 14 \
  "ALERT silent remote=2:5020/52@FIDONET last=$(utc $point) for=40d* limit=30d" \
  --alert silent:30d:2:5020/52@FIDONET "$work/q.log"
expect "every remote silent" 14 \
  "ALERT silent remote=2:5020/52@fidonet last=$(utc $point) for=40d* limit=9d
ALERT silent remote=2:463/68@fidonet last=$(utc $node) for=10d* limit=9d" \
  --alert silent:9d "$work/q.log"
# --quiet, as a cron job runs it: no note of a New Year in the log either.
expect "none fires" 0 "" --quiet --alert silent:1d:2:5020/1 --alert no-session:2h \
  --alert silent:41d "$work/q.log"
[[ ! -s $work/err ]] || fail "none fires: $(cat "$work/err")"
expect "a remote never seen, and no session lately" 14 \
  "ALERT silent remote=2:5020/9 last=never limit=2d
ALERT no-session last=$(utc $hub) for=1h* limit=30m" \
  --alert silent:2d:2:5020/9 --alert no-session:30m "$work/q.log"
# A failure keeps its own status.
expect "alerts over a missing log" 4 "" --alert silent:1d:2:5020/9 "$work/missing.log"
for args in "--alert silent:1d --csv" "--alert silent:1d --by day" \
  "--alert silent:1d --links" "--alert quiet:1d" "--silent-for 0d" \
  "--version extra" "--help x.log"; do
  # shellcheck disable=SC2086
  run $args "$work/q.log"
  tr -d '\r' <"$work/err" >"$work/err.lf"
  [[ $status == 2 && $(wc -l <"$work/err.lf") == 1 ]] && grep -q '(see --help)$' "$work/err.lf" ||
    fail "$args: status $status: $(cat "$work/err")"
done

# The log's 8-bit bytes, one rule for every output: a CP866 remote and a
# log named in UTF-8 (natively and under Wine, which gives the name wide:
# with a UTF-8 locale, as a Windows user's command line gives any name).
export KYV_WINE_LC_ALL=C.UTF-8
cyr=$(printf '\xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb') # Журнал
at=$(date -u -d "@$hub" '+%d.%m %H:%M:%S')
printf '%s Dial: 2:5020/7 (555-0100) |\r\nCONNECT 33600/ARQ\r\n%s Remote system:\r\n' "$at" "$at" >"$work/$cyr.log"
printf '%s \x86\xe3\xe0\xad\xa0\xab Hub, Sysop A\r\n%s End EMSI session: 45/218\r\n' "$at" "$at" >>"$work/$cyr.log"
run --csv "$work/$cyr.log"
grep -q ",33600,$cyr,45,218\$" "$work/out" || fail "cp866 in CSV: $(cat "$work/out")"
run --json "$work/$cyr.log"
grep -qF "\"remote\":\"$cyr\"" "$work/out" || fail "cp866 in JSON: $(cat "$work/out")"
run --charset cp437 --csv "$work/$cyr.log"
grep -q ",33600,$(printf '\xc3\xa5\xcf\x80\xce\xb1\xc2\xa1\xc3\xa1\xc2\xbd'),45,218\$" "$work/out" ||
  fail "--charset cp437: $(cat "$work/out")"
run --remote "$cyr" --csv "$work/$cyr.log"
[[ $(wc -l <"$work/out") == 2 ]] || fail "--remote in UTF-8: $(cat "$work/out")"
run --html "$work/cyr.html" --metrics "$work/cyr.prom" "$work/$cyr.log"
grep -q "<td>$cyr</td>" "$work/cyr.html" && grep -q "id=\"made\">Made .*$cyr\.log (" "$work/cyr.html" ||
  fail "--html: not UTF-8: $(grep -o 'id="made">[^<]*' "$work/cyr.html")"
grep -qF "{remote=\"$cyr\"}" "$work/cyr.prom" || fail "--metrics: not UTF-8"
run --charset latin2 "$work/$cyr.log"
[[ $status == 2 ]] || fail "--charset latin2: status $status"
unset KYV_WINE_LC_ALL

# Over the history alone, as over the logs.
run --help
if ! grep -q "built without SQLite" "$work/out"; then
  run --quiet --db "$work/h.db" "$work/q.log"
  [[ $status == 0 ]] || fail "--db: status $status: $(cat "$work/err")"
  expect "alerts over the history" 14 \
    "ALERT silent remote=2:5020/52 last=$(utc $point) for=40d* limit=30d" \
    --db "$work/h.db" --alert silent:30d:2:5020/52
  expect "links of the history" 0 "$header
2:5020/52@fidonet,$(utc $point_first),$(utc $point),40,2,0,2,900,33600" \
    --db "$work/h.db" --links --csv --silent-for 30d
  # A log trimmed to its last session: the reports are of the whole
  # history, the listing's lines of the run alone; --run-only keeps the
  # reports to the run.
  session "$hub" 900 2:5020/1 >"$work/trimmed.log"
  run --db "$work/h.db" "$work/trimmed.log"
  [[ $status == 0 && $(grep -c ' 33600 ' "$work/out") == 1 ]] &&
    grep -qx 'Sessions: 4 (4 out, 0 in)' "$work/out" ||
    fail "--db, the listing of a trimmed log: status $status: $(cat "$work/out")"
  run --db "$work/h.db" --by remote --csv "$work/trimmed.log"
  [[ $(wc -l <"$work/out") == 4 ]] || fail "--db --by remote: $(cat "$work/out")"
  run --db "$work/h.db" --by remote --csv --run-only "$work/trimmed.log"
  [[ $(wc -l <"$work/out") == 2 ]] || fail "--db --run-only: $(cat "$work/out")"
  expect "alerts after an import" 14 \
    "ALERT silent remote=2:5020/52 last=$(utc $point) for=40d* limit=30d" \
    --db "$work/h.db" --alert silent:30d:2:5020/52 "$work/trimmed.log"
  run --db "$work/h.db" --html "$work/h.html" --metrics "$work/h.prom" "$work/trimmed.log"
  grep -q "<li>2:5020/52@fidonet: last seen $(utc $point), 40 days ago</li>" "$work/h.html" &&
    grep -q 'from the history [^ ]*h\.db[.,]' "$work/h.html" ||
    fail "--db --html: not the whole history: $(grep -A3 'id="made"' "$work/h.html")"
  grep -qxF 'quenrix_sessions{direction="out"} 4' "$work/h.prom" ||
    fail "--db --metrics: not the whole history"
  # The history stores the UTF-8 text.
  KYV_WINE_LC_ALL=C.UTF-8 run --quiet --db "$work/cyr.db" "$work/$cyr.log"
  run --db "$work/cyr.db" --csv
  grep -q ",33600,$cyr,45,218\$" "$work/out" || fail "cp866 in the history: $(cat "$work/out")"
  run --run-only "$work/trimmed.log"
  [[ $status == 2 ]] || fail "--run-only without --db: status $status"
  run --reread "$work/trimmed.log"
  [[ $status == 2 && $(cat "$work/err") == *"--reread"*"--db"* ]] ||
    fail "--reread without --db: status $status ($(cat "$work/err"))"
fi

# The HTML report: the remotes' last starts, and those gone quiet.
run --html "$work/r.html" "$work/q.log"
[[ $status == 0 ]] || fail "--html: status $status: $(cat "$work/err")"
grep -q "<li>2:5020/52@fidonet: last seen $(utc $point), 40 days ago</li>" "$work/r.html" ||
  fail "--html: no gone quiet list: $(grep -A3 'gone-quiet' "$work/r.html")"
grep -q "<td>$(utc $hub)</td></tr>" "$work/r.html" || fail "--html: no last seen"
run --html "$work/r.html" --silent-for 41d "$work/q.log"
! grep -q 'id="gone-quiet"' "$work/r.html" || fail "--html --silent-for 41d: a gone quiet list"

# The metrics file beside the listing; a run that fails leaves it as it was.
run --metrics "$work/q.prom" "$work/q.log"
[[ $status == 0 && $(grep -c ' 33600 ' "$work/out") == 4 ]] ||
  fail "--metrics: the listing: status $status"
for line in 'quenrix_sessions{direction="out"} 4' 'quenrix_sessions{direction="in"} 0' \
  'quenrix_online_seconds{direction="out"} 1920' \
  "quenrix_last_session_timestamp_seconds $hub" \
  "quenrix_remote_last_session_timestamp_seconds{remote=\"2:5020/52@fidonet\"} $point" \
  '# EOF'; do
  grep -qxF "$line" "$work/q.prom" || fail "--metrics: no line $line"
done
cp "$work/q.prom" "$work/kept.prom"
printf 'no log here\n' >"$work/words.log"
run --metrics "$work/q.prom" "$work/words.log"
[[ $status == 8 ]] || fail "--metrics, not a log: status $status"
cmp -s "$work/kept.prom" "$work/q.prom" || fail "--metrics: a failed run replaced the file"
leftovers=$(ls -A "$work" | grep '\.tmp$')
[[ -z $leftovers ]] || fail "new files left behind: $leftovers"

# Under a clock moved to Monday 2026-06-15 12:00 UTC: today holds 3h30m
# online, its ISO week (W25, from today) the same, June 7h30m.
if [[ -z $emulator && -n $faketime ]]; then
  at=$(date -u -d '2026-06-15T12:00:00Z' +%s)
  {
    session "$(date -u -d '2026-06-01T09:00:00Z' +%s)" 3600 2:5020/52
    session "$(date -u -d '2026-06-14T08:00:00Z' +%s)" 10800 2:5020/1
    session "$(date -u -d '2026-06-15T08:00:00Z' +%s)" 7200 2:5020/1
    session "$(date -u -d '2026-06-15T10:00:00Z' +%s)" 5400 2:5020/1
  } >"$work/june.log"
  NO_FAKE_STAT=1 "$faketime" '2026-06-15 12:00:00' "$lister" --end-date 2026-06-15 \
    --alert online-day:3h --alert online-day:3h30m --alert online-week:3h \
    --alert online-month:7h --alert silent:15d --alert no-session:1h \
    "$work/june.log" >"$work/out" 2>"$work/err"
  status=$?
  want="ALERT online-day period=2026-06-15 online=3h30m limit=3h
ALERT online-week period=2026-W25 online=3h30m limit=3h
ALERT online-month period=2026-06 online=7h30m limit=7h
ALERT no-session last=2026-06-15T10:00:00Z for=2h limit=1h"
  [[ $status == 14 && $(cat "$work/out") == "$want" ]] ||
    fail "alerts under a moved clock: status $status: $(cat "$work/out") $(cat "$work/err")"
  NO_FAKE_STAT=1 "$faketime" '2026-06-15 12:00:00' "$lister" --end-date 2026-06-15 \
    --links "$work/june.log" >"$work/out" 2>"$work/err"
  [[ $(sed -n 2p "$work/out") == "2:5020/52@fidonet  2026-06-01T09:00:00Z  2026-06-01T09:00:00Z          14  "* ]] ||
    fail "links under a moved clock: $(cat "$work/out")"
fi

((failures == 0)) && echo "all answers checks passed"
exit $((failures != 0))
