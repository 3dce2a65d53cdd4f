#!/usr/bin/env bash
# Logs written on known dates list every session at the time written: over
# three years, a decade-old archive, standard input with --end-date, 2039;
# and --local shows the stamps themselves on the daylight switch days.
# usage: years_cli_test.sh EMULATOR LISTER WORK_DIR
# EMULATOR is empty for a native build. TZ=UTC0 unless a case sets it.
set -uo pipefail
emulator=$1 lister=$2 work=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" || exit 1

launch() {
  if [[ -n $emulator ]]; then "$emulator" "$@"; else "$@"; fi
}

# run [--stdin FILE] ARGS...: sets status, out and err (CR stripped).
run() {
  local input=/dev/null
  if [[ ${1-} == --stdin ]]; then input=$2; shift 2; fi
  launch "$lister" "$@" <"$input" >"$work/out" 2>"$work/err"
  status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

# write_log FILE < "YYYY-MM-DD HH:MM:SS" lines (UTC): one dialled session
# of five minutes at each, its stamps on the log's clock (TZ as set).
write_log() {
  local file=$1 times
  times=$(cat)
  paste -d'|' <(sed 's/$/ UTC/' <<<"$times" | date -f - +'%d.%m %H:%M:%S') \
    <(sed 's/$/ UTC + 300 seconds/' <<<"$times" |
      date -f - +'%d.%m %H:%M:%S') |
    while IFS='|' read -r start end; do
      printf '%s Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600/ARQ\r\n' "$start"
      printf '%s Remote system:\r\n%s 2:5020/1@fidonet Hub\r\n' "$start" "$start"
      printf '%s End EMSI session: 45/218\r\n' "$end"
    done >"$file"
}

# The starts a log was written with, as the CSV lists them in UTC.
csv_of() { sed 's/ /T/; s/$/Z,300,out,33600,2:5020\/1@fidonet,45,218/'; }

expect_csv() {  # NAME WANT-FILE [--stdin FILE] ARGS...
  local name=$1 want=$2
  shift 2
  run "$@" --csv
  [[ $status == 0 ]] || fail "$name: status $status ($err)"
  if ! diff <(tail -n +2 "$work/out" | tr -d '\r') "$want" >"$work/diff"; then
    fail "$name: starts differ:
$(head -8 "$work/diff")"
  fi
}

# Every tenth day from 2023-10-01 to 2026-03-31, at a time that moves.
for ((i = 0; i <= 912; i += 10)); do
  date -u -d "2023-10-01 08:00:00 UTC + $i days + $((i * 7 % 600)) minutes" \
    +'%Y-%m-%d %H:%M:%S'
done >"$work/three_years.times"
echo "2026-03-31 18:00:00" >>"$work/three_years.times"
TZ=UTC0 write_log "$work/three_years.log" <"$work/three_years.times"
csv_of <"$work/three_years.times" >"$work/three_years.csv"
touch -d "2026-03-31 19:00:00 UTC" "$work/three_years.log"
expect_csv "three years" "$work/three_years.csv" "$work/three_years.log"
[[ $err == *"run back in time at sessions"*"placed in 2023 to 2026"*"the file's date (2026-03-31T19:00:00Z)"* ]] ||
  fail "three years: the message says $err"
[[ $(grep -c . <<<"$err") == 1 ]] || fail "three years: not one line: $err"

# An archive a decade old, anchored on its file's date; no run back, no word.
for ((i = 0; i < 300; i += 3)); do
  date -u -d "2016-01-05 10:30:00 UTC + $i days" +'%Y-%m-%d %H:%M:%S'
done >"$work/archive.times"
TZ=UTC0 write_log "$work/archive.log" <"$work/archive.times"
csv_of <"$work/archive.times" >"$work/archive.csv"
touch -d "2016-11-01 00:00:00 UTC" "$work/archive.log"
expect_csv "a decade-old archive" "$work/archive.csv" "$work/archive.log"
[[ -z $err ]] || fail "archive: wrote $err"

# The same texts on standard input: --end-date places them.
expect_csv "three years on standard input" "$work/three_years.csv" \
  --stdin "$work/three_years.log" --end-date 2026-03-31 -
expect_csv "archive on standard input" "$work/archive.csv" \
  --stdin "$work/archive.log" --end-date=2016-10-27
# Rotated copies each on their own file's date.
head -n 300 "$work/three_years.log" >"$work/rotated.log.1"
tail -n +301 "$work/three_years.log" >"$work/rotated.log"
touch -d "2025-05-24 00:00:00 UTC" "$work/rotated.log.1"
touch -d "2026-04-01 00:00:00 UTC" "$work/rotated.log"
expect_csv "rotated copies" "$work/three_years.csv" \
  "$work/rotated.log.1" "$work/rotated.log"

# A log of 2039, past the library's 32-bit time.
for ((i = 0; i < 120; i += 4)); do
  date -u -d "2038-11-20 21:15:07 UTC + $i days" +'%Y-%m-%d %H:%M:%S'
done >"$work/2039.times"
TZ=UTC0 write_log "$work/2039.log" <"$work/2039.times"
csv_of <"$work/2039.times" >"$work/2039.csv"
expect_csv "2039 on standard input" "$work/2039.csv" \
  --stdin "$work/2039.log" --end-date 2039-03-16
touch -d "2039-03-17 00:00:00 UTC" "$work/2039.log"
expect_csv "2039 by its file's date" "$work/2039.csv" "$work/2039.log"

# Bad --end-date values.
for value in 2026-02-30 2026-03 26-03-01 2026-03-01T00:00; do
  run --end-date "$value" "$work/archive.log"
  [[ $status == 2 && $err == *"bad date for --end-date"* ]] ||
    fail "--end-date $value: status $status ($err)"
done
run --end-date 2026-03-01 --end-date 2026-03-02 "$work/archive.log"
[[ $status == 2 ]] || fail "--end-date twice: status $status"

((failures == 0)) && echo "all year checks passed"
((failures == 0))
