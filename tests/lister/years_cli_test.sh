#!/usr/bin/env bash
# Logs written on known dates list every session at the time written: over
# three years, a decade-old archive, standard input with --end-date, 2039;
# and --local shows the stamps themselves on the daylight switch days.
# Natively, with Debian's faketime, also under a moved clock: a history
# imported before and after New Year, and a log of 2039 listed with the
# library's today in 2039.
# usage: years_cli_test.sh EMULATOR LISTER WORK_DIR GENLOG FAKETIME PROBE
# EMULATOR is empty for a native build; FAKETIME is the faketime program, or
# empty when there is none; PROBE is the host that prints the library's
# times of a few stamps (timestamps_zone_probe). TZ=UTC0 unless a case sets
# it.
set -uo pipefail
emulator=$1 lister=$2 work=$3 genlog=$4 faketime=$5 probe=$6
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1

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
# Into one file, as on a terminal: the word on the years after the log's
# last line, the summary after it.
lister "$work/three_years.log" >"$work/both" 2>&1
both=$(tr -d '\r' <"$work/both")
[[ $(grep -n 'run back in time' <<<"$both" | cut -d: -f1) == \
  $(($(grep -n '2026-03-31T18:00:00Z' <<<"$both" | cut -d: -f1) + 1)) &&
  $(tail -n +"$(grep -n 'run back in time' <<<"$both" | cut -d: -f1)" <<<"$both") == *"Sessions: "* ]] ||
  fail "three years: the lines and the word out of their order:
$(head -3 <<<"$both")
..."

# An archive a decade old, anchored on its file's date; no run back, no word.
for ((i = 0; i < 300; i += 3)); do
  date -u -d "2016-01-05 10:30:00 UTC + $i days" +'%Y-%m-%d %H:%M:%S'
done >"$work/archive.times"
TZ=UTC0 write_log "$work/archive.log" <"$work/archive.times"
csv_of <"$work/archive.times" >"$work/archive.csv"
touch -d "2016-11-01 00:00:00 UTC" "$work/archive.log"
expect_csv "a decade-old archive" "$work/archive.csv" "$work/archive.log"
[[ -z $err ]] || fail "archive: wrote $err"

# Stamps that run back at every other session: out of order, said in one
# line (the three years above run back three times in 92 days: in order).
for ((i = 0; i < 40; ++i)); do
  if ((i % 2 == 0)); then echo "2026-07-01 10:00:00"; else echo "2026-01-01 10:00:00"; fi
done | TZ=UTC0 write_log "$work/out_of_order.log"
run "$work/out_of_order.log" --end-date 2026-12-31
[[ $status == 0 && $err == *": its stamps run back in time 20 times over 40 days of sessions,"*"the log is out of order"* &&
  $(grep -c . <<<"$err") == 1 ]] || fail "out of order: status $status: $err"

# The same texts on standard input: --end-date places them.
expect_csv "three years on standard input" "$work/three_years.csv" \
  --stdin "$work/three_years.log" --end-date 2026-03-31 -
expect_csv "archive on standard input" "$work/archive.csv" \
  --stdin "$work/archive.log" --end-date=2016-10-28
# The date of its last line is the latest one its sessions may have.
run --stdin "$work/archive.log" --csv --end-date=2016-10-27 -
[[ $status == 0 && $(tail -n 1 "$work/out" | cut -c1-10) == 2015-10-28 ]] ||
  fail "archive before its last line's date: $(tail -n 1 "$work/out")"
# Rotated copies each on their own file's date.
head -n 300 "$work/three_years.log" >"$work/rotated.log.1"
tail -n +301 "$work/three_years.log" >"$work/rotated.log"
touch -d "2025-05-24 00:00:00 UTC" "$work/rotated.log.1"
touch -d "2026-04-01 00:00:00 UTC" "$work/rotated.log"
expect_csv "rotated copies" "$work/three_years.csv" \
  "$work/rotated.log.1" "$work/rotated.log"

# Rotated copies given in any order (a shell's q.log* is newest first)
# list, total and import in the order of their times, each on its own
# file's date; where they overlap, each session once.
head -n 250 "$work/three_years.log" >"$work/set.log.2"
sed -n '201,400p' "$work/three_years.log" >"$work/set.log.1"
tail -n +351 "$work/three_years.log" >"$work/set.log"
touch -d "2025-02-05 00:00:00 UTC" "$work/set.log.2"
touch -d "2025-12-01 00:00:00 UTC" "$work/set.log.1"
touch -d "2026-04-01 00:00:00 UTC" "$work/set.log"
has_db=
"$lister" --help | grep -q "built without SQLite" || has_db=yes
orders=0
for order in "set.log.2 set.log.1 set.log" "set.log set.log.1 set.log.2" \
  "set.log.1 set.log set.log.2" "set.log.1 set.log.2 set.log"; do
  read -ra files <<<"$order"
  paths=("${files[@]/#/$work/}")
  expect_csv "rotated set as $order" "$work/three_years.csv" "${paths[@]}"
  run --by month "${paths[@]}"
  [[ $status == 0 ]] || fail "rotated set as $order, by month: status $status"
  cp "$work/out" "$work/by_month.$((++orders))"
  cmp -s "$work/by_month.1" "$work/by_month.$orders" ||
    fail "rotated set as $order: totals differ"
  if [[ -n $has_db ]]; then
    rm -f "$work/set.db"
    run --db "$work/set.db" --quiet "${paths[@]}"
    [[ $status == 0 && -z $err ]] || fail "rotated set as $order, --db --quiet: $err"
    run --db "$work/set.db" --csv
    diff <(tail -n +2 "$work/out" | tr -d '\r') "$work/three_years.csv" >/dev/null ||
      fail "rotated set as $order: the history differs"
  fi
done

# A file last written 2026-12-31 05:00 UTC whose last stamp is 01.01 00:45:
# that New Year's Day is the one before the file's date, not a session
# 20 hours after the file was written.
printf '%s\n' "2025-12-31 22:00:00" "2026-01-01 00:45:00" >"$work/new_year.times"
TZ=UTC0 write_log "$work/new_year.log" <"$work/new_year.times"
touch -d "2026-12-31 05:00:00 UTC" "$work/new_year.log"
csv_of <"$work/new_year.times" >"$work/new_year.csv"
expect_csv "a file's date before its New Year's stamp" "$work/new_year.csv" \
  "$work/new_year.log"

# Today as an anchor, where it is an assumption: a stream, or a file of
# today's date (a copy) whose last session is older than a day; said once
# a run, with the option that places it. Not with --end-date, an older
# file date, or --quiet.
cp "$work/archive.log" "$work/archive_copy.log"
note="are counted back from today"
while IFS='|' read -r name notes args; do
  # shellcheck disable=SC2086
  run --stdin "$work/archive.log" $args
  got=$(grep -c "$note" <<<"$err")
  [[ $status == 0 && $got == "$notes" ]] ||
    fail "the note on today, $name: status $status, $got notes ($err)"
  if ((notes == 1)); then
    [[ $err == *"--end-date YYYY-MM-DD"* ]] || fail "the note on today, $name: $err"
  fi
done <<EOF
a stream|1|-
a stream and a copy|1|- $work/archive_copy.log
a stream, --quiet|0|--quiet -
a stream, --end-date|0|--end-date 2016-10-28 -
an older file|0|$work/archive.log
EOF
run --stdin "$work/archive.log" - "$work/archive_copy.log"
[[ $err == *"the years of standard input, $work/archive_copy.log $note"* ]] ||
  fail "the note on today names both logs: $err"
# --end-date takes one LOG, so with several the advice is a run of that log
# alone, which the lister accepts.
[[ $err == *"list it alone with --end-date YYYY-MM-DD"* ]] ||
  fail "the note on today, several logs, advises a run --end-date refuses: $err"

# With --db, a log whose sessions the history holds is placed where they
# are: an archive piped or copied lands in its year and adds nothing; its
# 29.02 stays 29.02.
if [[ -n $has_db ]]; then
  printf '%s\n' "2024-02-28 10:00:00" "2024-02-29 09:00:00" \
    "2024-02-29 18:00:00" "2024-03-01 08:00:00" "2024-03-02 08:00:00" \
    >"$work/leap.times"
  TZ=UTC0 write_log "$work/leap.log" <"$work/leap.times"
  touch -d "2024-03-02 09:00:00 UTC" "$work/leap.log"
  csv_of <"$work/leap.times" >"$work/leap.csv"
  archived=$(wc -l <"$work/archive.csv")
  sed 's/^2016/2026/' "$work/archive.csv" >"$work/archive2026.csv"
  rm -f "$work/archive.db"
  while IFS='|' read -r name added there want args; do
    # shellcheck disable=SC2086
    run $args --csv --db "$work/archive.db"
    diff <(tail -n +2 "$work/out" | tr -d '\r') "$work/$want.csv" >"$work/diff" ||
      fail "$name: starts differ: $(head -4 "$work/diff")"
    [[ $status == 0 && $err == *"archive.db: $added added, $there already there" ]] ||
      fail "$name: status $status ($err)"
    [[ $err != *"$note"* ]] || fail "$name: today noted, though the history placed it"
  done <<EOF
the archive by its date|$archived|0|archive|$work/archive.log
the archive piped|0|$archived|archive|--stdin $work/archive.log -
the archive copied|0|$archived|archive|$work/archive_copy.log
a leap day by its date|5|0|leap|$work/leap.log
a leap day piped|0|5|leap|--stdin $work/leap.log -
--end-date names the years itself|$archived|0|archive2026|--stdin $work/archive.log --end-date 2026-10-28 -
EOF
  run --stdin "$work/leap.log" --csv -
  [[ $(tail -n +2 "$work/out" | cut -c1-4 | sort -u) != 2024 ]] ||
    fail "the leap day piped without --db lands in 2024 already: the test shows nothing"
fi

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
# One date is one log's: rotated copies end on different days.
run --end-date 2026-04-01 "$work/rotated.log.1" "$work/rotated.log"
[[ $status == 2 && -z $out &&
  $err == *"--end-date names the date of one log's last line"* ]] ||
  fail "--end-date with two logs: status $status ($err)"

# Dates in: the listing's own times, months, minutes; each bound once.
selected() { awk -F, "$1" "$work/three_years.csv"; }
while IFS='|' read -r name selection args; do
  selected "$selection" >"$work/want"
  [[ -s $work/want ]] || fail "$name: the selection keeps nothing"
  # shellcheck disable=SC2086
  expect_csv "$name" "$work/want" $args "$work/three_years.log"
done <<EOF
a month|substr(\$1, 1, 7) == "2025-02"|--since 2025-02 --until 2025-02
a listed time, to a minute|\$1 >= "2024-08-17T13:30:00Z" && \$1 <= "2025-01-02T09:10:59Z"|--since 2024-08-17T13:30:00Z --until=2025-01-02T09:10
an offset|\$1 >= "2024-08-17T13:30:00Z"|--since 2024-08-17T15:30:00+02:00
a day and a month|\$1 >= "2024-08-17" && \$1 < "2024-11"|--since 2024-08-17 --until 2024-10
EOF
for args in "--since 2025-01 --since 2025-02" "--until 2025-01 --until=2025-02"; do
  # shellcheck disable=SC2086
  run $args "$work/three_years.log"
  [[ $status == 2 && $err == *"given twice"* ]] || fail "$args: status $status ($err)"
done
for value in 2025 2025-1 2025-01-01T10 2025-01-01Z 2025-01-01T10:00:00+1:00; do
  run --since "$value" "$work/three_years.log"
  [[ $status == 2 && $err == *"bad date for --since"* ]] ||
    fail "--since $value: status $status ($err)"
done

# --remote repeated, and without its domain.
{
  printf '01.03 10:00:00 Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600\r\n'
  printf '01.03 10:00:04 Remote system:\r\n01.03 10:00:05 2:5020/1@fidonet Hub\r\n01.03 10:05:00 End EMSI session: 1/2\r\n'
  printf '01.03 11:00:00 Dial: 2:5020/10 (555-0101) |\r\nCONNECT 33600\r\n'
  printf '01.03 11:00:04 Remote system:\r\n01.03 11:00:05 2:5020/10@fidonet Hub\r\n01.03 11:05:00 End EMSI session: 3/4\r\n'
  printf '01.03 12:00:00 Dial: 2:463/68 (555-0102) |\r\nCONNECT 33600\r\n'
  printf '01.03 12:00:04 Remote system:\r\n01.03 12:00:05 2:463/68@fidonet Hub\r\n01.03 12:05:00 End EMSI session: 5/6\r\n'
} >"$work/remotes.log"
remotes_of() { tail -n +2 "$work/out" | cut -d, -f5 | tr -d '\r' | tr '\n' ' '; }
while IFS='|' read -r want args; do
  # shellcheck disable=SC2086
  run --csv --end-date 2026-03-01 $args "$work/remotes.log"
  [[ $status == 0 && $(remotes_of) == "$want" ]] ||
    fail "$args: status $status, remotes $(remotes_of) ($err)"
done <<EOF
2:5020/1@fidonet |--remote 2:5020/1
2:5020/1@fidonet |--remote 2:5020/1@fidonet
2:5020/10@fidonet 2:463/68@fidonet |--remote 2:463/68 --remote=2:5020/10@fidonet
|--remote 2:5020/1@othernet
EOF

# --local shows the stamps as written, with the offset the library applied
# (its own daylight rule: 05.04 to 25.10 in 2026), on the switch days of
# the zone's real rules and of the library's. Natively: Wine's zone is
# Windows'.
if [[ -z $emulator ]]; then
  while IFS='|' read -r zone stamps offsets; do
    for stamp in $stamps; do
      printf '%s %s Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600\r\n' "${stamp%_*}" "${stamp#*_}"
      printf '%s %s 2:5020/1@fidonet Hub\r\n' "${stamp%_*}" "${stamp#*_}"
      printf '%s %s End EMSI session: 1/2\r\n' "${stamp%_*}" "${stamp#*_}"
    done >"$work/switch.log"
    want=
    read -ra offset <<<"$offsets"
    i=0
    for stamp in $stamps; do
      day=${stamp%_*}
      want+="2026-${day#*.}-${day%.*}T${stamp#*_}${offset[i++]} "
    done
    TZ=$zone run --csv --local --end-date 2026-11-01 "$work/switch.log"
    got=$(tail -n +2 "$work/out" | cut -d, -f1 | tr -d '\r' | tr '\n' ' ')
    [[ $status == 0 && $got == "$want" ]] ||
      fail "--local in $zone: status $status ($err)
 got:  $got
 want: $want"
  done <<EOF
Europe/Berlin|29.03_01:30:00 29.03_03:30:00 05.04_01:30:00 05.04_03:30:00 25.10_01:30:00 25.10_02:30:00 25.10_03:30:00|+01:00 +01:00 +01:00 +02:00 +02:00 +01:00 +01:00
America/New_York|08.03_01:30:00 08.03_03:30:00 05.04_01:30:00 05.04_03:30:00 25.10_01:30:00 25.10_02:30:00 01.11_01:30:00|-05:00 -05:00 -05:00 -04:00 -04:00 -05:00 -05:00
EOF
fi

# Under a moved clock (libfaketime, preloaded, fakes time() and
# clock_gettime for the lister and the library alike). Natively only, and
# not in the sanitizer builds (CMake gives no FAKETIME there). File
# times stay the real ones (libfaketime would move them by as much as the
# clock), so that a file's date is the one touch gave it.
if [[ -z $emulator && -n $faketime ]]; then
  at() {  # TIME COMMAND...: runs COMMAND with the clock at TIME (UTC)
    local time=$1
    shift
    NO_FAKE_STAT=1 "$faketime" "$time" "$@"
  }
  # run_at TIME [--stdin FILE] ARGS...: run, with the clock at TIME.
  run_at() {
    local time=$1 input=/dev/null
    shift
    if [[ ${1-} == --stdin ]]; then input=$2; shift 2; fi
    at "$time" "$lister" "$@" <"$input" >"$work/out" 2>"$work/err"
    status=$?
    out=$(tr -d '\r' <"$work/out")
    err=$(tr -d '\r' <"$work/err")
  }
  # --since and --until named from now, on the listing's clock, with the
  # clock at Wednesday 2026-03-18 15:30 UTC: each keeps what a selection
  # of the whole listing keeps; with --local in Tokyo, where it is 00:30 on
  # the 19th. A session every five hours since 2025.
  for ((i = 0; i < 2200; ++i)); do
    date -u -d "2025-01-01 00:10:00 UTC + $((i * 5)) hours" +'%Y-%m-%d %H:%M:%S'
  done | awk '$0 < "2026-03-18 15"' >"$work/hourly.times"
  TZ=UTC0 write_log "$work/hourly.log" <"$work/hourly.times"
  touch -d "2026-03-18 15:20:00 UTC" "$work/hourly.log"
  now='2026-03-18 15:30:00 UTC'
  while IFS='|' read -r zone name selection args; do
    TZ=$zone run_at "$now" --csv ${zone:+--local} "$work/hourly.log"
    tail -n +2 "$work/out" | tr -d '\r' | awk -F, "$selection" >"$work/want"
    [[ -s $work/want ]] || fail "$name: the selection keeps nothing"
    # shellcheck disable=SC2086
    TZ=$zone run_at "$now" --csv ${zone:+--local} $args "$work/hourly.log"
    [[ $status == 0 ]] || fail "$name: status $status ($err)"
    diff <(tail -n +2 "$work/out" | tr -d '\r') "$work/want" >"$work/diff" ||
      fail "$name: starts differ: $(head -4 "$work/diff")"
  done <<EOF
|today|substr(\$1, 1, 10) == "2026-03-18"|--since today --until today
|yesterday|substr(\$1, 1, 10) == "2026-03-17"|--since yesterday --until yesterday
|six hours|\$1 >= "2026-03-18T09:30:00Z"|--since -6h
|two days to one|\$1 >= "2026-03-16T15:30:00Z" && \$1 <= "2026-03-17T15:30:00Z"|--since -2d --until -1d
|a week|\$1 >= "2026-03-11T15:30:00Z"|--since=-1w
|a month|\$1 >= "2026-02-18T15:30:00Z"|--since -1m
|before three months|\$1 <= "2025-12-18T15:30:00Z"|--until -3m
|this week|\$1 >= "2026-03-16"|--since this-week --until this-week
|last week|\$1 >= "2026-03-09" && \$1 < "2026-03-16"|--since last-week --until last-week
|this month|substr(\$1, 1, 7) == "2026-03"|--since this-month
|last month|substr(\$1, 1, 7) == "2026-02"|--since last-month --until last-month
|this year|substr(\$1, 1, 4) == "2026"|--since this-year --until this-year
|last year|substr(\$1, 1, 4) == "2025"|--since last-year --until last-year
JST-9|yesterday in Tokyo, already the 19th|substr(\$1, 1, 10) == "2026-03-18"|--since yesterday --until yesterday
JST-9|eighteen hours in Tokyo|\$1 >= "2026-03-18T06:30:00+09:00"|--since -18h
EOF
  run_at "$now" --since today --until yesterday "$work/hourly.log"
  [[ $status == 2 && $err == *"--since is later than --until"* ]] ||
    fail "--since today --until yesterday: status $status ($err)"

  # The library's today is the moved one: its January stamp is of 2039
  # (15.01 12:00:00 as the 32-bit time of 2039-01-15T12:00:00Z, wrapped).
  at '2039-02-01 12:00:00' "$probe" "$work/probe.out" ||
    fail "the zone probe failed under faketime"
  [[ $(grep '^stamp 1 ' "$work/probe.out") == "stamp 1 $((2178705600 - 4294967296))" ]] ||
    fail "the library's today is not moved: $(cat "$work/probe.out")"

  # The starts a generated log's session lines stamp, with their year:
  # "YYYY-MM-DDTHH:MM:SS" for each "Dial:" and "Incoming call" line.
  start_stamps() {  # YEAR-OF-DECEMBER YEAR-OF-THE-REST < LOG
    tr -d '\r' | awk -v dec="$1" -v rest="$2" '
      / Dial: | Incoming call/ {
        split($1, d, "."); y = d[2] == "12" ? dec : rest
        print y "-" d[2] "-" d[1] "T" $2 }'
  }
  listed_starts() { tail -n +2 "$work/out" | tr -d '\r' | cut -c1-19; }

  # A log of December 2038 and January 2039 on standard input, the library's
  # today and the lister's in 2039: every start as written, in 2038 and
  # 2039, counted back from today as the message says.
  "$genlog" --end-date 2039-01-31 realistic 1 5 >"$work/gen2039.log" || fail "genlog 2039"
  start_stamps 2038 2039 <"$work/gen2039.log" >"$work/gen2039.stamps"
  run_at '2039-02-01 12:00:00' --stdin "$work/gen2039.log" --csv -
  listed_starts >"$work/gen2039.got"
  [[ $status == 0 && -s $work/gen2039.got ]] || fail "2039 under faketime: status $status ($err)"
  grep -vxF -f "$work/gen2039.stamps" "$work/gen2039.got" >"$work/unwritten"
  [[ ! -s $work/unwritten ]] ||
    fail "2039 under faketime: starts not written in the log: $(head -3 "$work/unwritten")"
  LC_ALL=C sort -c "$work/gen2039.got" 2>/dev/null || fail "2039 under faketime: not in order"
  [[ $err == *"placed in 2038 to 2039, the last at or before today (2039-02-01T12:00:00Z)"* ]] ||
    fail "2039 under faketime: the lister's today is not moved: $err"
  run --stdin "$work/gen2039.log" --csv --end-date 2039-01-31 -
  diff <(listed_starts) "$work/gen2039.got" >/dev/null ||
    fail "2039 under faketime lists otherwise than with --end-date"
  # Its January alone, from a file of that date: every start in 2039.
  awk '/^01\.01 / && (/ Ring/ || / Dial:/) { p = 1 } p' "$work/gen2039.log" >"$work/jan2039.log"
  touch -d "2039-01-31 23:59:00 UTC" "$work/jan2039.log"
  start_stamps 2039 2039 <"$work/jan2039.log" >"$work/jan2039.stamps"
  run_at '2039-02-01 12:00:00' --csv "$work/jan2039.log"
  listed_starts >"$work/jan2039.got"
  [[ $status == 0 && -z $err && $(wc -l <"$work/jan2039.got") -gt 500 ]] ||
    fail "January 2039: status $status, $(wc -l <"$work/jan2039.got") sessions ($err)"
  [[ $(cut -c1-7 "$work/jan2039.got" | sort -u) == 2039-01 ]] ||
    fail "January 2039: months $(cut -c1-7 "$work/jan2039.got" | sort -u | tr '\n' ' ')"
  grep -vxF -f "$work/jan2039.stamps" "$work/jan2039.got" >"$work/unwritten"
  [[ ! -s $work/unwritten ]] ||
    fail "January 2039: starts not written in the log: $(head -3 "$work/unwritten")"

  # The history across New Year: a January-February log imported on
  # 2026-12-25, then on 2027-01-20 (from its file, and on standard input,
  # counted back from that today), holds each session once, in 2026.
  if ! "$lister" --help | grep -q "built without SQLite"; then
    "$genlog" --end-date 2026-02-28 realistic 1 7 >"$work/janfeb.log" || fail "genlog 2026"
    touch -d "2026-02-28 23:30:00 UTC" "$work/janfeb.log"
    run --csv "$work/janfeb.log"
    tail -n +2 "$work/out" | tr -d '\r' | LC_ALL=C sort -u >"$work/janfeb.csv"
    sessions=$(wc -l <"$work/janfeb.csv")
    [[ $(cut -c1-7 "$work/janfeb.csv" | sort -u | tr '\n' ' ') == "2026-01 2026-02 " ]] ||
      fail "January-February: months $(cut -c1-7 "$work/janfeb.csv" | sort -u | tr '\n' ' ')"
    while IFS='|' read -r time added there args; do
      # shellcheck disable=SC2086
      run_at "$time" $args --db "$work/newyear.db" --reread --by month
      [[ $status == 0 && $err == *"newyear.db: $added added, $there already there" ]] ||
        fail "history at $time ($args): status $status ($err)"
    done <<EOF
2026-12-25 12:00:00|$sessions|0|$work/janfeb.log
2027-01-20 12:00:00|0|$sessions|$work/janfeb.log
2027-01-20 12:00:00|0|$sessions|--stdin $work/janfeb.log -
EOF
    run_at '2027-01-20 12:00:00' --db "$work/newyear.db" --csv
    tail -n +2 "$work/out" | tr -d '\r' | LC_ALL=C sort >"$work/newyear.rows"
    diff "$work/janfeb.csv" "$work/newyear.rows" >"$work/diff" ||
      fail "the history across New Year: rows differ from the sessions:
$(head -6 "$work/diff")"
  fi
fi

((failures == 0)) && echo "all year checks passed"
((failures == 0))
