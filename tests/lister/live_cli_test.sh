#!/usr/bin/env bash
# The live views' options as a user gives them, and the live report: a log
# followed with --follow --html is written at once, live (it reloads itself
# at the --refresh pace and says so on its last line), holds a session
# appended to the log within a few seconds, and once the run ends (SIGINT)
# is written a last time, no longer live. On the native build or, through
# the emulator, the Windows .exe under Wine (where the run is ended by
# killing it, and the last page is not checked).
# usage: live_cli_test.sh EMULATOR LISTER WORK_DIR
set -uo pipefail
emulator=$1 lister=$2 work=$3
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log
head -n 150 "$sample" >"$work/f.log"

# expect_status NAME STATUS MESSAGE-PART ARGS...
expect_status() {
  local name=$1 want=$2 part=$3
  shift 3
  lister "$@" </dev/null >"$work/out" 2>"$work/err"
  local status=$?
  [[ $status == "$want" ]] || fail "$name: status $status, not $want"
  grep -qF -- "$part" "$work/err" || fail "$name: no '$part' in: $(cat "$work/err")"
}

f=$work/f.log
expect_status "--refresh alone" 2 "--refresh paces the live report" --refresh 5 "$f"
expect_status "--refresh without --follow" 2 "give one of them" --refresh 5 --html "$work/x.html" "$f"
expect_status "--refresh 0" 2 "bad refresh 0" --follow --html "$work/x.html" --refresh 0 "$f"
expect_status "--refresh 3601" 2 "bad refresh 3601" --follow --html "$work/x.html" --refresh=3601 "$f"
expect_status "--refresh x" 2 "bad refresh 5s" --follow --html "$work/x.html" --refresh 5s "$f"
expect_status "--top --csv" 2 "--top draws a view of its own" --top --csv "$f"
expect_status "--top --by" 2 "--top draws a view of its own" --top --by day "$f"
expect_status "--top --html" 2 "--top draws a view of its own" --top --html "$work/x.html" "$f"
expect_status "--top -" 2 "--top reads its keys from the terminal" --top -
expect_status "--top alone" 2 "--top follows logs" --top
expect_status "--top off a terminal" 1 "--top draws on a" --top "$f"
if [[ ${KYV_SERVE_BUILT:-1} == 0 ]]; then
  expect_status "--serve, not built" 2 "built without cpp-httplib, so it has no --serve" --serve 8080 "$f"
else
  expect_status "--serve --top" 2 "--serve serves a report of its own" --serve 0 --top "$f"
  expect_status "--serve --csv" 2 "--serve serves a report of its own" --serve 0 --csv "$f"
  expect_status "--serve bad" 2 "bad address for --serve: 8o" --serve 8o "$f"
fi
expect_status "--refresh with --serve alone" 2 "bad refresh" --serve 0 --refresh 0 "$f"
[[ -e $work/x.html ]] && fail "a refused run wrote its report"

# The live report.
page=$work/live.html
TZ=UTC0 lister_exec --follow --html "$page" --refresh 1 "$f" >"$work/out" 2>"$work/err" &
pid=$!
sessions() { grep -o 'Sessions</dt><dd>[0-9]*' "$page" 2>/dev/null | grep -o '[0-9]*$'; }
wait_for "the first live page" '[[ $(sessions) == 14 ]]'
grep -qF '<meta http-equiv="refresh" content="1">' "$page" || fail "the live page does not reload itself"
last_line=$(grep -v '^</' "$page" | tail -n 1)
[[ $last_line == '<p class="scope" id="state">Made '*'Z; live: rewritten at most every 1 s while the logs are followed, and reloaded as often.</p>' ]] ||
  fail "the live page's last line: $last_line"
# The rest of the sample, appended: it reaches the page at the refresh pace
# (the wait allows for a slow machine; its pace is measured in the
# benchmarks).
tail -n +151 "$sample" >>"$f"
wait_for "the appended sessions in the page" '[[ $(sessions) == 29 ]]'
grep -qF 'http-equiv="refresh"' "$page" || fail "the page stopped being live while followed"
if [[ -z $emulator ]]; then
  kill -INT "$pid"
  wait "$pid"
  status=$?
  [[ $status == 0 ]] || fail "the followed run ended with status $status: $(cat "$work/err")"
  grep -q 'http-equiv' "$page" && fail "the last page still reloads itself"
  grep -qF 'when the run that followed the logs ended; no longer live.</p>' "$page" ||
    fail "the last page does not say it is no longer live"
  [[ $(sessions) == 29 ]] || fail "the last page holds $(sessions) sessions"
  # Nothing else was written beside it.
  [[ -z $(find "$work" -maxdepth 1 -name 'live.html?*') ]] || fail "a temporary file was left: $(ls "$work")"
else
  kill "$pid"
  wait "$pid" 2>/dev/null
fi

# With --db the live report is the history's: the sessions it held, each
# once, then each new one.
lister --quiet --db "$work/h.db" "$sample" >/dev/null 2>&1 || fail "the import"
head -n 150 "$sample" >"$work/h.log"
page=$work/history.html
TZ=UTC0 lister_exec --follow --html "$page" --refresh 1 --db "$work/h.db" "$work/h.log" >/dev/null 2>"$work/err" &
pid=$!
wait_for "the history's live page" '[[ $(sessions) == 29 ]]'
printf '12.01 13:10:00 Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600/ARQ/V34/LAPM/V42BIS\r\n12.01 13:10:10 EMSI handshake\r\n12.01 13:10:10 Remote system:\r\n12.01 13:10:10 2:5020/1@fidonet Net 5020 Hub, Sysop Ivo Brandt\r\n12.01 13:10:50 End EMSI session: 45/218\r\n12.01 13:10:51 Hang up\r\n' >>"$work/h.log"
wait_for "a new session in the history's live page" '[[ $(sessions) == 30 ]]'
if [[ -z $emulator ]]; then
  kill -INT "$pid"
  wait "$pid" || fail "the history's live run ended with status $?"
  [[ $(sessions) == 30 ]] || fail "the history's last page holds $(sessions) sessions"
else
  kill "$pid"
  wait "$pid" 2>/dev/null
fi

# --follow follows every log given, at once: a session appended to each of
# two logs (two lines of one node, their remotes told apart by their
# network) is listed as it arrives.
head -n 150 "$sample" >"$work/line1.log"
head -n 150 "$sample" | sed 's/@fidonet/@othernet/' >"$work/line2.log"
count() { grep -c -- "$1" "$work/two.csv" 2>/dev/null; }
TZ=UTC0 lister_exec --follow --csv "$work/line1.log" "$work/line2.log" >"$work/two.csv" 2>"$work/err" &
pid=$!
wait_for "both logs' sessions so far" '[[ $(count @fidonet) == 14 && $(count @othernet) == 14 ]]'
tail -n +151 "$sample" >>"$work/line1.log"
wait_for "the first log's appended sessions" '[[ $(count @fidonet) == 29 ]]'
tail -n +151 "$sample" | sed 's/@fidonet/@othernet/' >>"$work/line2.log"
wait_for "the second log's appended sessions" '[[ $(count @othernet) == 29 ]]'
# Each log's sessions so far in the order given, then the new ones in the
# order their end lines arrived (the CSV's header first).
order=$(sed -n '2,$s/.*@\([a-z]*\),.*/\1/p' "$work/two.csv" | uniq -c | awk '{print $1 $2}' | tr '\n' ' ')
[[ $order == "14fidonet 14othernet 15fidonet 15othernet " ]] ||
  fail "two followed logs: not in the order of arrival: $order"
if [[ -z $emulator ]]; then
  kill -INT "$pid"
  wait "$pid" || fail "two followed logs: status $? after SIGINT: $(cat "$work/err")"
else
  kill "$pid"
  wait "$pid" 2>/dev/null
fi

((failures == 0)) && echo "live views: all passed"
exit $((failures != 0))
