#!/usr/bin/env bash
# The lister on streams and under signals, natively: a pipe fed in halves
# with --follow, a FIFO with no writer and SIGTERM, empty logs among
# others, and a followed log written anew from its start with a burst.
# usage: streams_cli_test.sh LISTER WORK_DIR
set -uo pipefail
lister=$1 work=$2
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; exec 7>&- 2>/dev/null' EXIT
count_sessions() { grep -c -E '@fidonet(  |,)' "${1:-$work/out}"; }
# Waits for the background lister; sets status.
finish() { wait "$pid"; status=$?; pid=; }

# A pipe fed in halves: each session shows as soon as its end line has
# come, long before the writer closes the pipe.
first=$(count_sessions <(head -n 150 "$sample" | "$lister"))
mkfifo "$work/pipe"
"$lister" --follow - <"$work/pipe" >"$work/out" 2>"$work/err" &
pid=$!
exec 7>"$work/pipe"
head -n 150 "$sample" >&7
wait_for "the first half's $first sessions" '(($(count_sessions) == first))'
tail -n +151 "$sample" >&7
wait_for "the second half's sessions" '(($(count_sessions) == 29))'
exec 7>&-
finish
[[ $status == 0 ]] && grep -q '^Sessions: 29 ' "$work/out" ||
  fail "a pipe fed in halves: status $status, $(tail -3 "$work/out")"

# SIGTERM while the lister waits for the pipe's next bytes: the summary of
# what came, status 0.
rm -f "$work/pipe" && mkfifo "$work/pipe"
"$lister" --follow - <"$work/pipe" >"$work/out" 2>"$work/err" &
pid=$!
exec 7>"$work/pipe"
head -n 150 "$sample" >&7
wait_for "the first half's $first sessions" '(($(count_sessions) == first))'
kill -TERM "$pid"
finish
exec 7>&-
[[ $status == 0 ]] && grep -q "^Sessions: $first " "$work/out" ||
  fail "a pipe, SIGTERM in the wait: status $status, $(tail -3 "$work/out")"

# A reader of the listing that goes while the lister waits for the pipe's
# next bytes ends the run at once: 141, quietly.
rm -f "$work/pipe" && mkfifo "$work/pipe"
"$lister" --follow - <"$work/pipe" 2>"$work/err" \
  > >(head -n "$((first + 1))" >"$work/out") &
pid=$!
exec 7>"$work/pipe"
head -n 150 "$sample" >&7
wait_for "the run to end after its reader" '! kill -0 "$pid" 2>/dev/null'
kill "$pid" 2>/dev/null
exec 7>&-
finish
[[ $status == 141 && ! -s $work/err ]] ||
  fail "a pipe followed, the reader gone: status $status ($(cat "$work/err"))"

# A FIFO with no writer: SIGTERM ends the wait in the open at once, with
# --follow as a followed log ends (summary, status 0), without it with
# 128 + SIGTERM.
rm -f "$work/pipe" && mkfifo "$work/pipe"
for follow in --follow ""; do
  "$lister" $follow "$work/pipe" >"$work/out" 2>"$work/err" &
  pid=$!
  sleep 0.5
  kill -TERM "$pid"
  finish
  want=143
  [[ -n $follow ]] && want=0
  [[ $status == "$want" ]] ||
    fail "FIFO without a writer ${follow:-alone}: status $status, not $want"
done
grep -q '^Sessions: 0 ' <("$lister" --follow "$work/pipe" 2>/dev/null &
  sleep 0.5
  kill -INT $!
  wait) || fail "FIFO without a writer, SIGINT: no summary"

# An empty log among others is told, not a failure; alone it is status 7.
: >"$work/q.log"
cp "$sample" "$work/q.log.1"
"$lister" "$work/q.log.1" "$work/q.log" >"$work/out" 2>"$work/err"
status=$?
[[ $status == 0 ]] && grep -q 'q.log is empty' "$work/err" &&
  (($(count_sessions) == 29)) ||
  fail "an empty current log: status $status, $(cat "$work/err")"
"$lister" "$work/q.log" "$work/q.log" >/dev/null 2>&1
status=$?
[[ $status == 7 ]] || fail "only empty logs: status $status, not 7"

# Copy and truncate, then at once more bytes than the lister had read: it
# is seen as a new text, every session of it is listed, and no session
# mixes the two. The new text begins otherwise than the old, as a new log
# does, or with the same first 60 lines (more than 4 KiB: a startup's
# banner, say).
no_year() { sed 's/^[0-9]\{4\}-//' | sort -u; }
"$lister" --csv "$sample" | no_year >"$work/known"
for ((i = 0; i < 60; ++i)); do
  printf '08.01 07:58:%02d Modem init string %0100d\r\n' "$i" "$i"
done >"$work/banner"
# Rotation (renamed away, a new log made in its place) is told the same
# way.
for start in otherwise "the same 60 lines" "rotated"; do
  banner=/dev/null
  [[ $start == "the same 60 lines" ]] && banner=$work/banner
  old_text() { cat "$banner"; head -n 150 "$sample"; }
  new_text() { cat "$banner"; tail -n +151 "$sample"; cat "$sample"; }
  second=$(count_sessions <(new_text | "$lister"))
  old_text >"$work/followed.log"
  "$lister" --follow --csv "$work/followed.log" >"$work/out" \
    2>"$work/err" &
  pid=$!
  wait_for "the first $first sessions" '(($(count_sessions) == first))'
  if [[ $start == rotated ]]; then
    mv "$work/followed.log" "$work/followed.log.1"
    new_text >"$work/followed.log"
  else
    { : >"$work/followed.log"; new_text >>"$work/followed.log"; }
  fi
  wait_for "the new text's sessions (beginning $start)" \
    '(($(count_sessions) == first + second))'
  kill -INT "$pid"
  finish
  grep -q 'written anew\|replaced\|removed or renamed\|reading it from the start' "$work/err" ||
    fail "a log written anew, beginning $start: not told ($(cat "$work/err"))"
  # The new text runs back from 12.01 to 08.01 while followed, which starts
  # a year: the sessions are compared without their years.
  no_year <"$work/out" | comm -23 - "$work/known" >"$work/invented"
  [[ $status == 0 && ! -s $work/invented ]] ||
    fail "a log written anew, beginning $start: status $status," \
      "invented: $(cat "$work/invented")"
done

# With --db, each session goes into the history as it is listed, long
# before the run ends (a build with SQLite).
if ! "$lister" --help | grep -q "built without SQLite"; then
  in_history() {
    "$lister" --db "$work/followed.db" --csv 2>/dev/null | tail -n +2 | wc -l
  }
  head -n 150 "$sample" >"$work/followed.log"
  "$lister" --follow --db "$work/followed.db" "$work/followed.log" \
    >/dev/null 2>"$work/err" &
  pid=$!
  wait_for "the first $first sessions in the history" \
    '(($(in_history) == first))'
  tail -n +151 "$sample" >>"$work/followed.log"
  wait_for "the appended sessions in the history" '(($(in_history) == 29))'
  kill -INT "$pid"
  finish
  [[ $status == 0 ]] && grep -q ': 29 added, 0 already there$' "$work/err" ||
    fail "--follow --db: status $status, $(cat "$work/err")"
fi

# A rotated set followed as a shell names it, newest first (q.log*): the
# log written last is the one followed, and the listing keeps time order.
head -n 147 "$sample" >"$work/set.log.1"
touch -d '2026-01-10 12:00:00 UTC' "$work/set.log.1"
sed -n 148,248p "$sample" >"$work/set.log"
touch -d '2026-01-12 00:00:00 UTC' "$work/set.log"
"$lister" --csv "$work/set.log.1" "$work/set.log" >"$work/set.csv" 2>/dev/null
"$lister" --follow --csv "$work/set.log" "$work/set.log.1" >"$work/out" \
  2>"$work/err" &
pid=$!
wait_for "the set listed before it is followed" \
  '(($(count_sessions) == $(count_sessions "$work/set.csv")))'
tail -n +249 "$sample" >>"$work/set.log"
wait_for "the sessions appended to the newest log" '(($(count_sessions) == 29))'
kill -INT "$pid"
finish
head -n "$(wc -l <"$work/set.csv")" "$work/out" | cmp -s - "$work/set.csv" ||
  fail "--follow of a set given newest first: not in time order"
# A compressed copy is never the one followed, however recent its date.
gzip -c "$work/set.log.1" >"$work/set.log.1.gz"
"$lister" --follow --csv "$work/set.log" "$work/set.log.1.gz" >"$work/out" \
  2>"$work/err" &
pid=$!
wait_for "the set with a compressed copy listed" \
  '(($(count_sessions) == 29)) || ! kill -0 "$pid" 2>/dev/null'
kill -INT "$pid" 2>/dev/null
finish
[[ $status == 0 ]] ||
  fail "--follow of a set with a newer compressed copy: status $status ($(cat "$work/err"))"

((failures == 0)) && echo "all stream checks passed"
((failures == 0))
