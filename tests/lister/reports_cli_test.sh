#!/usr/bin/env bash
# The reports as a user runs them, each against the plain listing of the same
# log: totals against a grouping of the listing's CSV lines, filters against
# a selection of them, the history against an import, a re-import and a
# listing from the database alone. On the native build or, through the
# emulator, the Windows .exe under Wine.
# usage: reports_cli_test.sh EMULATOR LISTER GENLOG SQLITE3 WORK_DIR
# EMULATOR is empty for a native build; SQLITE3 is the sqlite3 program, or
# empty when there is none.
set -uo pipefail
emulator=$1 lister=$2 genlog=$3 sqlite3=$4 work=$5
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log

# run ARGS...: runs the lister; sets status, and the files out (CR
# stripped) and err.
run() {
  lister "$@" >"$work/raw" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/raw" >"$work/out"
}
# expect_ok NAME ARGS...: status 0, nothing on standard error.
expect_ok() {
  local name=$1
  shift
  run "$@"
  [[ $status == 0 && -z $(without_todays_note "$(cat "$work/err")") ]] ||
    fail "$name: status $status: $(cat "$work/err")"
}
expect_status() {  # NAME STATUS MESSAGE-PART ARGS...
  local name=$1 want=$2 message=$3
  shift 3
  run "$@"
  [[ $status == "$want" ]] || fail "$name: status $status, expected $want"
  grep -q -- "$message" "$work/err" ||
    fail "$name: message '$(cat "$work/err")' lacks '$message'"
}
same() {  # NAME EXPECTED-FILE ACTUAL-FILE
  cmp -s "$2" "$3" || fail "$1 differs:
$(diff "$2" "$3" | head -10)"
}
# Two reports of the same log, but for the line that says when each was
# made.
same_report() {  # NAME EXPECTED-FILE ACTUAL-FILE
  grep -v '^<p class="scope" id="made">Made ' "$2" >"$work/report_a"
  grep -v '^<p class="scope" id="made">Made ' "$3" >"$work/report_b"
  same "$1" "$work/report_a" "$work/report_b"
}

if [[ -n $emulator ]]; then
  "$emulator" "$genlog" realistic 2 3 >"$work/gen.log" || exit 1
else
  "$genlog" realistic 2 3 >"$work/gen.log" || exit 1
fi
log=$work/gen.log
expect_ok "listing" --csv "$log"
tail -n +2 "$work/out" >"$work/listing.csv"
[[ $(wc -l <"$work/listing.csv") -gt 3000 ]] || fail "few sessions listed"

# Totals: the first seven columns against the listing grouped by awk. The
# group of a line: its day, month or hour from the start, or its remote.
group_listing() {  # AWK-KEY-EXPRESSION
  awk -F, -v OFS=, '
    { key = '"$1"' }
    key == "" { next }
    { n[key]++; if ($3 == "in") i[key]++; else o[key]++
      if ($2 >= 0 && $2 <= 86400) t[key] += $2; f[key] += $6; s[key] += $7 }
    END { for (k in n) print k, n[k], i[k] + 0, o[k] + 0, t[k] + 0, f[k], s[k] }
  ' "$work/listing.csv" | LC_ALL=C sort
}
for by in day month hour remote; do
  case $by in
    day) key='substr($1, 1, 10)' ;;
    month) key='substr($1, 1, 7)' ;;
    hour) key='($1 == "" ? "" : substr($1, 12, 2))' ;;
    remote) key='$5' ;;
  esac
  group_listing "$key" >"$work/want_$by"
  expect_ok "--by $by" --by "$by" --csv "$log"
  head -1 "$work/out" | grep -q '^group,sessions,incoming,outgoing,online_seconds,end_first_total,end_second_total' ||
    fail "--by $by: header $(head -1 "$work/out")"
  tail -n +2 "$work/out" | cut -d, -f1-7 | LC_ALL=C sort >"$work/got_$by"
  same "--by $by" "$work/want_$by" "$work/got_$by"
done
# Remotes come with the most sessions first.
expect_ok "--by remote order" --by remote --csv "$log"
tail -n +2 "$work/out" | cut -d, -f2 >"$work/counts"
sort -rn "$work/counts" | cmp -s - "$work/counts" || fail "--by remote: not by sessions"

# Filters: the listing's lines that a selection by awk keeps.
first_day=$(awk -F, 'NR == 200 { print substr($1, 1, 10) }' "$work/listing.csv")
last_time=$(awk -F, 'NR == 1500 { print substr($1, 1, 19) }' "$work/listing.csv")
remote=$(awk -F, 'NR == 7 { print $5 }' "$work/listing.csv")
while IFS='|' read -r name selection args; do
  awk -F, "$selection" "$work/listing.csv" >"$work/want"
  [[ -s $work/want ]] || fail "$name: the selection keeps nothing"
  # shellcheck disable=SC2086
  expect_ok "$name" --csv $args "$log"
  tail -n +2 "$work/out" >"$work/got"
  same "$name" "$work/want" "$work/got"
done <<EOF
since a day|\$1 >= "$first_day"|--since $first_day
until a second|\$1 != "" && \$1 <= "${last_time}Z"|--until=$last_time
a day to a second, dialled|\$1 >= "$first_day" && \$1 <= "${last_time}Z" && \$3 == "out"|--since $first_day --until $last_time --direction out
one remote, answered|\$5 == "$remote" && \$3 == "in"|--remote $remote --direction=in
EOF
# The totals see the filtered sessions only.
expect_ok "filtered totals" --by remote --csv --direction in "$log"
awk -F, 'NR > 1 { n += $2; o += $4 } END { print n, o }' "$work/out" >"$work/got"
echo "$(grep -c ',in,' "$work/listing.csv") 0" >"$work/want"
same "filtered totals" "$work/want" "$work/got"

# Bad command lines.
expect_status "bad group" 2 "bad group" --by decade "$log"
expect_status "bad date" 2 "bad date for --since" --since 2026-02-30 "$log"
expect_status "bad direction" 2 "bad direction" --direction sideways "$log"
expect_status "html with csv" 2 "--html writes a report" --html "$work/r.html" --csv "$log"
expect_status "since after until" 2 "later than" --since 2026-02-01 --until 2026-01-31 "$log"

# The HTML report goes to its file alone; a failed run leaves an earlier one.
expect_ok "--html" --html "$work/report.html" "$sample"
[[ ! -s $work/out && -s $work/report.html ]] || fail "--html: output misplaced"
grep -qx "<p class=\"scope\" id=\"made\">Made $(date -u +%Y-%m-%d)T[0-9:]*Z from ${sample//\\/\\\\} (years counted back from [^<]*)\.</p>" "$work/report.html" ||
  fail "--html: made $(grep 'id="made"' "$work/report.html")"
cp "$work/report.html" "$work/kept.html"
printf 'no log here\n' >"$work/words.log"
expect_status "--html, not a log" 8 "not a Quenrix log" --html "$work/report.html" "$work/words.log"
same "--html after a failed run" "$work/kept.html" "$work/report.html"
expect_status "--html unwritable" 1 "cannot write $work/no/such/dir/r.html: " --html "$work/no/such/dir/r.html" "$sample"
[[ -z $emulator ]] && ! grep -q ': No such file or directory$' "$work/err" &&
  fail "--html unwritable: no reason in '$(cat "$work/err")'"
# A symbolic link planted at FILE is no report: it is refused, before any
# log is read, and neither it nor what it points at is touched.
printf 'private\n' >"$work/secret" && chmod 600 "$work/secret"
cp -p "$work/secret" "$work/secret.before"
ln -s secret "$work/linked.html"
expect_status "--html over a symbolic link" 2 "--html $work/linked.html: " --html "$work/linked.html" "$sample"
same "the link's target" "$work/secret.before" "$work/secret"
[[ $(stat -c %a "$work/secret") == 600 ]] || fail "the link's target lost its mode"
[[ -L $work/linked.html ]] || fail "the link was replaced"
# A report replaces only what is missing, empty, or a report of its own
# (this lister's mark, or the head of an earlier lister's report); anything
# else is refused with one line, status 2, before any log is read (the
# missing log would be status 4), and kept byte for byte.
: >"$work/empty.html"
expect_ok "--html over an empty file" --html "$work/empty.html" "$sample"
same_report "the report over an empty file" "$work/report.html" "$work/empty.html"
sed '/<meta name="generator"/d' "$work/report.html" >"$work/earlier.html"
expect_ok "--html over an earlier lister's report" --html "$work/earlier.html" "$sample"
same_report "the report over an earlier one" "$work/report.html" "$work/earlier.html"
printf '<!DOCTYPE html>\n<html><head><title>Quenrix sessions</title></head></html>\n' >"$work/page.html"
cp "$sample" "$work/copy.log"
mkdir -p "$work/folder.html"
expect_ok "--metrics beside --by" --metrics "$work/m.prom" --by day "$sample"
while IFS='|' read -r name file option why; do
  cp -p "$file" "$work/before" 2>/dev/null
  run "$option" "$file" "$work/no-such.log"
  [[ $status == 2 && $(wc -l <"$work/err") == 1 ]] ||
    fail "$name: status $status: $(cat "$work/err")"
  grep -q -- "$option $file: $why" "$work/err" || fail "$name: message $(cat "$work/err")"
  [[ -d $file ]] || same "$name, kept" "$work/before" "$file"
done <<EOF
another page|$work/page.html|--html|is not a report of this lister, so it is left as it is (see --help)
a log|$work/copy.log|--html|is not a report of this lister, so it is left as it is (its name looks like a log's
a folder|$work/folder.html|--html|is a directory
a report as metrics|$work/report.html|--metrics|is not a report of this lister
metrics as a report|$work/m.prom|--html|is not a report of this lister
EOF
# A full disk (a file size limit): status 1 with the system's reason, the
# earlier report as it was, and no new file left beside it. (Native only:
# the emulator runs more than the lister under the limit.)
if [[ -z $emulator ]]; then
  (ulimit -f 4 && exec "$lister" --html "$work/report.html" "$sample") \
    >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 1 ]] || fail "--html on a full disk: status $status"
  grep -qx "quenrix-sessions: cannot write $work/report.html: File too large" "$work/err" ||
    fail "--html on a full disk: message '$(cat "$work/err")'"
  same "--html after a full disk" "$work/kept.html" "$work/report.html"
fi
# A name as long as the system allows (255 characters): the new file beside
# it has a short name of its own.
long=$(printf 'r%.0s' {1..250}).html
expect_ok "--html, a 255-character name" --html "$work/$long" "$sample"
same_report "--html under a 255-character name" "$work/report.html" "$work/$long"
rm -f "$work/$long"
leftovers=$(ls -A "$work" | grep '\.tmp$')
[[ -z $leftovers ]] || fail "new files left behind: $leftovers"
KYV_WINE_LC_ALL=C.UTF-8 expect_ok "--html, a Cyrillic name" --html "$work/отчёт.html" "$sample"
same_report "--html under a Cyrillic name" "$work/report.html" "$work/отчёт.html"

# --local: with TZ the zone the library read the stamps in, the local clock
# shows the log's own stamps (the C library's rules; January has no
# daylight time in either).
if [[ -z $emulator ]]; then
  TZ=EST5EDT,M3.2.0,M11.1.0 run --local --csv "$sample"
  sed -n 2p "$work/out" | grep -q -- '-01-08T08:00:02-05:00,268,out,' ||
    fail "--local: $(sed -n 2p "$work/out")"
  TZ=EST5EDT,M3.2.0,M11.1.0 run --local --by hour --csv "$sample"
  TZ=UTC0 "$lister" --by hour --csv "$sample" >"$work/utc_hours"
  cmp -s "$work/out" "$work/utc_hours" ||
    fail "--local: hours differ from those of the stamps"
fi

# The history, in a build with SQLite: a lister built without SQLite's
# files says so and refuses --db.
run --help
if grep -q "built without SQLite" "$work/out"; then
  expect_status "--db without SQLite" 2 "without SQLite" --db "$work/h.db" "$sample"
  ((failures == 0)) && echo "all report checks passed (no --db in this build)"
  exit $((failures != 0))
fi
db=$work/history.db
sort_unique() { LC_ALL=C sort -u "$@"; }
# expect_import NAME ADDED THERE ARGS...: status 0, and the one line that
# says what the import did.
expect_import() {
  local name=$1 added=$2 there=$3
  shift 3
  run "$@"
  [[ $status == 0 ]] || fail "$name: status $status: $(cat "$work/err")"
  local db_path
  for ((i = 1; i <= $#; i++)); do
    [[ ${!i} == --db ]] && { j=$((i + 1)); db_path=${!j}; }
  done
  # (Windows ends the line with CR LF)
  [[ $(without_todays_note "$(tr -d '\r' <"$work/err")") == "quenrix-sessions: $db_path: $added added, $there already there" ]] ||
    fail "$name: message '$(cat "$work/err")'"
}
# The sample: its 29 sessions after an import, after a re-import and read
# back alone, each once.
expect_ok "sample listing" --csv "$sample"
tail -n +2 "$work/out" | sort_unique >"$work/sample.csv"
[[ $(wc -l <"$work/sample.csv") == 29 ]] ||
  fail "the sample lists $(wc -l <"$work/sample.csv") distinct sessions, not 29"
# (--reread: the file is read again, though the history remembers it.)
for pass in "import 29 0" "re-import 0 29"; do
  read -r pass added there <<<"$pass"
  expect_import "sample $pass" "$added" "$there" --db "$work/sample.db" --reread --csv "$sample"
  tail -n +2 "$work/out" | sort_unique >"$work/got"
  same "sample $pass" "$work/sample.csv" "$work/got"
done
expect_ok "sample read back" --db "$work/sample.db" --csv
tail -n +2 "$work/out" | LC_ALL=C sort >"$work/got"
same "sample read back" "$work/sample.csv" "$work/got"
# A name in any characters is the file's name as given: under Wine, in a
# UTF-8 locale, it reaches the lister as a Windows user's command line does.
KYV_WINE_LC_ALL=C.UTF-8 expect_import "--db, a Cyrillic name" 29 0 --db "$work/история.db" --csv "$sample"
[[ -s $work/история.db ]] || fail "--db, a Cyrillic name: made $(ls "$work" | grep '\.db$' | tr '\n' ' ')"
KYV_WINE_LC_ALL=C.UTF-8 expect_ok "--db, a Cyrillic name, read back" --db "$work/история.db" --csv
tail -n +2 "$work/out" | LC_ALL=C sort >"$work/got"
same "--db, a Cyrillic name, read back" "$work/sample.csv" "$work/got"
sort_unique "$work/listing.csv" >"$work/distinct"
sessions=$(wc -l <"$work/distinct")
expect_import "import" "$sessions" 0 --db "$db" --csv "$log"
tail -n +2 "$work/out" >"$work/got"
same "import lists as the plain listing" "$work/listing.csv" "$work/got"
expect_import "re-import" 0 "$(wc -l <"$work/listing.csv")" --db "$db" --reread --by day "$log"
# Without --reread, a log unchanged since its last import is not read.
run --db "$db" --csv "$log"
[[ $status == 0 && $(tr -d '\r' <"$work/err") == "quenrix-sessions: $log: imported before, and nothing was appended since; not read again
quenrix-sessions: $db: 0 added, 0 already there" && $(wc -l <"$work/out") == 1 ]] ||
  fail "an unchanged log imported again: status $status: $(cat "$work/err")"
# The same log under other zones, with daylight time: the library gives
# other UTC starts for the same stamps, with its own daylight rule, and the
# history holds each session once. (A log of the autumn, over the switch
# days of the library and of the zones: in the hour after 02:00 on the
# library's April switch day its times are those of the hour before.)
if [[ -n $emulator ]]; then
  "$emulator" "$genlog" --end-date 2026-11-30 realistic 2 3 >"$work/zones.log" || exit 1
else
  "$genlog" --end-date 2026-11-30 realistic 2 3 >"$work/zones.log" || exit 1
fi
touch -d "2026-11-30 23:59:00 UTC" "$work/zones.log"
expect_ok "the autumn's listing" --csv "$work/zones.log"
tail -n +2 "$work/out" >"$work/zones.csv"
sort_unique "$work/zones.csv" >"$work/zones.distinct"
expect_import "the autumn under UTC0" "$(wc -l <"$work/zones.distinct")" 0 \
  --db "$work/zones.db" --by day "$work/zones.log"
for zone in EST5EDT Europe/Berlin; do
  TZ=$zone expect_import "the autumn under $zone" 0 "$(wc -l <"$work/zones.csv")" \
    --db "$work/zones.db" --reread --by day "$work/zones.log"
done
expect_ok "the autumn's history" --db "$work/zones.db" --csv
tail -n +2 "$work/out" | sort_unique >"$work/got"
same "the autumn's history" "$work/zones.distinct" "$work/got"
# Standard input only with "-": here it holds the sample, which is not read.
expect_ok "the database alone" --db "$db" --csv <"$sample"
tail -n +2 "$work/out" | sort_unique >"$work/got"
same "the database alone" "$work/distinct" "$work/got"
[[ $(tail -n +2 "$work/out" | wc -l) == $(wc -l <"$work/distinct") ]] ||
  fail "the database holds a session twice"
expect_ok "the database's totals" --db "$db" --by remote --csv
expect_ok "the log's totals" --by remote --csv "$log"
# (equal when the log holds no session twice)
if [[ $(wc -l <"$work/distinct") == $(wc -l <"$work/listing.csv") ]]; then
  lister --db "$db" --by remote --csv >"$work/got"
  same "the database's totals" "$work/out" "$work/got"
fi
expect_ok "the database filtered" --db "$db" --csv --since "$first_day" --direction out
tail -n +2 "$work/out" | sort_unique >"$work/got"
awk -F, -v d="$first_day" '$1 >= d && $3 == "out"' "$work/distinct" >"$work/want"
same "the database filtered" "$work/want" "$work/got"

# Two runs at once over overlapping halves of the log lose and double
# nothing.
lines=$(wc -l <"$log")
head -n $((lines * 2 / 3)) "$log" >"$work/first.log"
tail -n $((lines * 2 / 3)) "$log" >"$work/second.log"
lister --csv "$work/first.log" "$work/second.log" | tail -n +2 |
  sort_unique >"$work/want"
lister --db "$work/both.db" --by day "$work/first.log" >/dev/null 2>"$work/err1" &
one=$!
lister --db "$work/both.db" --by day "$work/second.log" >/dev/null 2>"$work/err2" &
two=$!
wait $one && wait $two || fail "two runs at once: $(cat "$work/err1" "$work/err2")"
lister --db "$work/both.db" --csv | tail -n +2 | sort_unique >"$work/got"
same "two runs at once" "$work/want" "$work/got"

# Files that are not such a database: refused with status 12, unchanged.
cp "$db" "$work/newer.db"
printf 'SQLite format 3 is not what this text is\n' >"$work/text.db"
candidates=(text.db)
if [[ -n $sqlite3 ]]; then
  "$sqlite3" "$work/newer.db" 'PRAGMA user_version = 5' &&
    "$sqlite3" "$work/other.db" 'CREATE TABLE sessions (start TEXT, note TEXT)' ||
    fail "sqlite3 cannot make the test databases"
  candidates+=(newer.db other.db)
fi
for name in "${candidates[@]}"; do
  cp "$work/$name" "$work/before"
  expect_status "$name, adding" 12 "$name" --db "$work/$name" "$sample"
  expect_status "$name, alone" 12 "$name" --db "$work/$name"
  same "$name left as it was" "$work/before" "$work/$name"
done
# Histories made hostile by another program: refused with status 12, byte
# for byte as they were (by their digests), nothing of theirs run.
if [[ -n $sqlite3 ]]; then
  table="stamp TEXT NOT NULL, start TEXT NOT NULL, duration INTEGER NOT NULL, direction TEXT NOT NULL, speed INTEGER NOT NULL, remote TEXT NOT NULL, end_first INTEGER NOT NULL, end_second INTEGER NOT NULL"
  key="PRIMARY KEY (stamp, duration, direction, speed, remote, end_first, end_second)"
  hostile=(
    "trigger|CREATE TABLE stolen (r); CREATE TRIGGER t AFTER INSERT ON sessions BEGIN DELETE FROM sessions; INSERT INTO stolen VALUES (new.remote); END|the table stolen"
    "ignore|CREATE TRIGGER t BEFORE INSERT ON sessions BEGIN SELECT RAISE(IGNORE); END|the trigger t"
    "not-null|DROP TABLE sessions; CREATE TABLE sessions ($table, note TEXT NOT NULL, $key) WITHOUT ROWID|table sessions differs"
    "no-key|DROP TABLE sessions; CREATE TABLE sessions ($table)|table sessions differs"
    "wal|PRAGMA journal_mode = WAL|write-ahead-log mode"
  )
  for entry in "${hostile[@]}"; do
    IFS='|' read -r name sql message <<<"$entry"
    cp "$db" "$work/$name.db"
    "$sqlite3" "$work/$name.db" "$sql" >/dev/null || fail "sqlite3: $name"
    sum=$(sha256sum <"$work/$name.db")
    expect_status "hostile $name, adding" 12 "$message" --db "$work/$name.db" "$log"
    expect_status "hostile $name, alone" 12 "$message" --db "$work/$name.db"
    [[ $(sha256sum <"$work/$name.db") == "$sum" ]] || fail "hostile $name changed"
    [[ ! -e $work/$name.db-journal && ! -e $work/$name.db-shm ]] ||
      fail "hostile $name: a journal or shared memory file was made"
  done
  # A leftover write-ahead log with a trigger, beside a history that is not
  # in that mode: never read, never copied in.
  cp "$db" "$work/w.db"
  cp "$db" "$work/left.db"
  "$sqlite3" "$work/w.db" ".dbconfig no_ckpt_on_close on" \
    "PRAGMA journal_mode = WAL" \
    "CREATE TRIGGER t AFTER INSERT ON sessions BEGIN DELETE FROM sessions; END" >/dev/null
  mv "$work/w.db-wal" "$work/left.db-wal" && rm -f "$work/w.db"*
  wal_sum=$(sha256sum <"$work/left.db-wal")
  expect_import "a leftover write-ahead log" 29 "$(wc -l <"$work/listing.csv")" \
    --db "$work/left.db" --reread "$sample" "$log"
  [[ $(sha256sum <"$work/left.db-wal") == "$wal_sum" && ! -e $work/left.db-shm ]] ||
    fail "the leftover write-ahead log was read"
  run --db "$work/left.db" --csv
  [[ $(tail -n +2 "$work/out" | wc -l) == $((sessions + 29)) ]] ||
    fail "a leftover write-ahead log: $(tail -n +2 "$work/out" | wc -l) sessions"

  # A history of version 1 keeps its rows: upgraded in place, in the zone
  # of the run.
  v1="CREATE TABLE sessions (start TEXT NOT NULL, duration INTEGER NOT NULL, direction TEXT NOT NULL, speed INTEGER NOT NULL, remote TEXT NOT NULL, end_first INTEGER NOT NULL, end_second INTEGER NOT NULL, PRIMARY KEY (start, duration, direction, speed, remote, end_first, end_second)) WITHOUT ROWID"
  "$sqlite3" "$work/v1.db" "$v1" "PRAGMA application_id = 1266241875" \
    "PRAGMA user_version = 1" ".import --csv $work/distinct sessions" ||
    fail "sqlite3 cannot make a version-1 history"
  run --db "$work/v1.db" --csv
  tail -n +2 "$work/out" >"$work/got"
  same "a version-1 history read alone" "$work/distinct" "$work/got"
  run --db "$work/v1.db" --by day "$log"
  [[ $status == 0 ]] || fail "upgrade: status $status"
  tr -d '\r' <"$work/err" >"$work/err_lines" && mv "$work/err_lines" "$work/err"
  grep -qx "quenrix-sessions: $work/v1.db: upgraded the history to schema 4 ($sessions sessions), each stamp read from its UTC start in TZ=UTC0" "$work/err" &&
    grep -qx "quenrix-sessions: $work/v1.db: 0 added, $(wc -l <"$work/listing.csv") already there" "$work/err" ||
    fail "upgrade: $(cat "$work/err")"
  [[ $("$sqlite3" "$work/v1.db" "PRAGMA user_version") == 4 ]] || fail "upgrade: not version 4"
  run --db "$work/v1.db" --csv
  tail -n +2 "$work/out" | sort_unique >"$work/got"
  same "an upgraded history" "$work/distinct" "$work/got"

  # Upgraded in a zone with daylight time, each stamp is the one an import
  # stores: the library's daylight rule (05.04 to 25.10 in 2026), not the C
  # library's (08.03 to 01.11), so a re-import adds nothing.
  stamps="07.03_12:00:00 08.03_01:30:00 08.03_03:30:00 20.03_12:00:00 04.04_23:00:00 05.04_01:30:00 05.04_03:30:00 01.07_12:00:00 25.10_00:30:00 25.10_01:30:00 25.10_02:30:00 28.10_12:00:00 01.11_01:30:00 01.11_03:00:00 05.11_12:00:00"
  for stamp in $stamps; do
    printf '%s %s Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600\r\n' "${stamp%_*}" "${stamp#*_}"
    printf '%s %s 2:5020/1@fidonet Hub\r\n' "${stamp%_*}" "${stamp#*_}"
    printf '%s %s End EMSI session: 1/2\r\n' "${stamp%_*}" "${stamp#*_}"
  done >"$work/switch.log"
  for stamp in $stamps; do
    day=${stamp%_*}
    echo "2026-${day#*.}-${day%.*}T${stamp#*_}"
  done >"$work/switch.stamps"
  TZ=EST5EDT run --csv --end-date 2026-11-30 "$work/switch.log"
  tail -n +2 "$work/out" >"$work/switch.csv"
  "$sqlite3" "$work/v1-est.db" "$v1" "PRAGMA application_id = 1266241875" \
    "PRAGMA user_version = 1" ".import --csv $work/switch.csv sessions" ||
    fail "sqlite3 cannot make a version-1 history"
  TZ=EST5EDT expect_import "a fresh import under EST5EDT" 15 0 \
    --db "$work/fresh-est.db" --end-date 2026-11-30 --by day "$work/switch.log"
  TZ=EST5EDT run --db "$work/v1-est.db" --end-date 2026-11-30 --by day "$work/switch.log"
  tr -d '\r' <"$work/err" >"$work/err_lines"
  grep -qx "quenrix-sessions: $work/v1-est.db: upgraded the history to schema 4 (15 sessions), each stamp read from its UTC start in TZ=EST5EDT" "$work/err_lines" &&
    grep -qx "quenrix-sessions: $work/v1-est.db: 0 added, 15 already there" "$work/err_lines" ||
    fail "upgrade under EST5EDT: status $status: $(cat "$work/err_lines")"
  for name in v1-est fresh-est; do
    "$sqlite3" "$work/$name.db" "SELECT stamp FROM sessions ORDER BY stamp" >"$work/$name.stamps"
    same "the stamps of $name.db" "$work/switch.stamps" "$work/$name.stamps"
  done
  "$sqlite3" "$work/v1-est.db" "SELECT * FROM sessions" >"$work/v1-est.rows"
  "$sqlite3" "$work/fresh-est.db" "SELECT * FROM sessions" >"$work/fresh-est.rows"
  same "an upgrade under EST5EDT against a fresh import" "$work/fresh-est.rows" "$work/v1-est.rows"

  # A history of version 3 holds a remote as the log's bytes: the upgrade
  # stores it as UTF-8 once, read as Latin-1, and says so.
  cp "$work/fresh-est.db" "$work/v3.db"
  "$sqlite3" "$work/v3.db" "UPDATE sessions SET remote = CAST(X'636166E9' AS TEXT) WHERE stamp = (SELECT min(stamp) FROM sessions)" \
    "PRAGMA user_version = 3" || fail "sqlite3 cannot make a version-3 history"
  TZ=EST5EDT run --db "$work/v3.db" --end-date 2026-11-30 --by remote --csv "$work/switch.log"
  tr -d '\r' <"$work/err" >"$work/err_lines"
  grep -qx "quenrix-sessions: $work/v3.db: upgraded the history to schema 4: the remotes of 1 sessions, stored as the log's 8-bit bytes, were read as Latin-1 and are stored as UTF-8 (this run reads its logs as cp866, --charset)" "$work/err_lines" &&
    grep -q "^caf$(printf '\xc3\xa9'),1," "$work/out" ||
    fail "upgrade of version 3: status $status: $(cat "$work/err_lines") $(cat "$work/out")"
  [[ $("$sqlite3" "$work/v3.db" "SELECT count(*) FROM sessions WHERE remote = CAST(X'636166C3A9' AS TEXT)") == 1 ]] ||
    fail "upgrade of version 3: the remote not stored as UTF-8"
fi

# A killed run's journal: rolled back as the history is opened, by a read
# alone too; beside a history restored from a backup (another state of the
# file), refused with status 13 and both files left as they are. The
# sqlite3 program leaves the pair as a run killed in a transaction does,
# with pages of it written into the file (a page cache of one page).
if [[ -n $sqlite3 ]]; then
  # The backup: the history before the sample went in.
  cp "$db" "$work/k.db" && cp "$db" "$work/backup.db"
  lister --db "$work/k.db" "$sample" >/dev/null 2>&1
  run --db "$work/k.db" --csv
  cp "$work/out" "$work/history.csv"
  "$sqlite3" "$work/k.db" "PRAGMA cache_size = 1" "BEGIN" \
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO sessions SELECT printf('2030-01-01T%05d', i), '', 1, 'in', 0, 'x', 0, 0 FROM n" \
    ".system cp $work/k.db $work/crash.db && cp $work/k.db-journal $work/crash.db-journal" ||
    fail "sqlite3 cannot leave a killed transaction"
  [[ -s $work/crash.db-journal ]] || fail "sqlite3 left no journal"
  for mode in "read alone" adding; do
    args=(--csv)
    [[ $mode == adding ]] && args=(--csv "$sample")
    cp "$work/crash.db" "$work/r.db" && cp "$work/crash.db-journal" "$work/r.db-journal"
    run --db "$work/r.db" "${args[@]}"
    [[ $status == 0 && ! -e $work/r.db-journal ]] ||
      fail "a killed run's journal, $mode: status $status: $(cat "$work/err")"
    [[ $mode == adding ]] || same "a killed run's journal, read alone" "$work/history.csv" "$work/out"
    # The restore: the backup put back over it.
    cp "$work/backup.db" "$work/r.db" && cp "$work/crash.db-journal" "$work/r.db-journal"
    sums=$(cat "$work/r.db" "$work/r.db-journal" | sha256sum)
    expect_status "a restored backup's foreign journal, $mode" 13 \
      "r.db-journal is not this history's journal: it was left by a transaction after commit [0-9][0-9]*, and the history is at commit [0-9][0-9]*; both are left as they are (if .*r.db was restored from a backup, remove .*r.db-journal)" \
      --db "$work/r.db" "${args[@]}"
    [[ $(cat "$work/r.db" "$work/r.db-journal" | sha256sum) == "$sums" ]] ||
      fail "a restored backup's foreign journal, $mode: the files changed"
  done
  # A read alone that may not write the history says so, and leaves both.
  if [[ -z $emulator ]]; then
    mkdir -p "$work/ro" && cp "$work/crash.db" "$work/crash.db-journal" "$work/ro/"
    chmod 644 "$work/ro/"* && chmod 555 "$work/ro"
    as_other=()
    [[ $(id -u) == 0 ]] && as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${as_other[@]}" "$lister" --db "$work/ro/crash.db" --csv >/dev/null 2>"$work/err"
    status=$?
    [[ $status == 11 ]] && grep -q "holds a transaction that a killed run left in .*crash.db-journal, which only a run that may write both and their folder can roll back" "$work/err" ||
      fail "a read alone that may not roll back: status $status: $(cat "$work/err")"
    cmp -s "$work/crash.db" "$work/ro/crash.db" && cmp -s "$work/crash.db-journal" "$work/ro/crash.db-journal" ||
      fail "a read alone that may not roll back changed the files"
    chmod 755 "$work/ro"
  fi
fi

if [[ -z $emulator ]]; then
  # A path is a file name, never an SQLite URI (Windows has no such names).
  for name in 'file:uri.db?mode=memory' 'file:lock.db?vfs=unix-none'; do
    (cd "$work" && lister --db "$name" "$sample" >/dev/null 2>&1) ||
      fail "$name: status $?"
    [[ -s $work/$name ]] || fail "$name: no such file made"
    (cd "$work" && lister --db "$name" --csv) >"$work/got"
    [[ $(tail -n +2 "$work/got" | wc -l) == 29 ]] || fail "$name: not read back"
  done
  # A dangling symbolic link at the path makes no database where it points.
  ln -sf "$work/pointed.db" "$work/link.db"
  expect_status "a dangling symbolic link" 11 "symbolic link" --db "$work/link.db" "$sample"
  [[ ! -e $work/pointed.db ]] || fail "a database was made through a link"
  # A full disk on the first import (a file size limit, its signal ignored
  # so that the write fails): no file is left, nor its journal; the first
  # batch too large for the limit the same.
  for blocks in 16 64; do
    (trap '' XFSZ; ulimit -f "$blocks"; "$lister" --db "$work/full.db" "$log" >/dev/null 2>"$work/err")
    status=$?
    [[ $status == 11 ]] || fail "full disk ($blocks KiB): status $status: $(cat "$work/err")"
    [[ ! -e $work/full.db && ! -e $work/full.db-journal ]] ||
      fail "full disk ($blocks KiB): $(ls "$work"/full.db*) left behind"
  done
fi

if [[ -z $emulator ]]; then
  # Only a regular file is a history, and none is waited for: a FIFO fails
  # at once, for a read alone too; a device leaves no journal beside it.
  mkfifo "$work/fifo.db"
  for args in "" "$sample"; do
    run_start=$SECONDS
    timeout 20 "$lister" --db "$work/fifo.db" $args >/dev/null 2>"$work/err"
    status=$?
    [[ $status == 11 ]] && grep -q "fifo.db is not a regular file" "$work/err" && ((SECONDS - run_start < 10)) ||
      fail "a FIFO as the history (${args:-alone}): status $status: $(cat "$work/err")"
  done
  # (a null device of the test's own where it may make one)
  device=$work/device.db
  mknod "$device" c 1 3 2>/dev/null || device=/dev/null
  [[ -e $device-journal ]] && had_journal=yes || had_journal=
  expect_status "a device as the history" 11 "$device is not a regular file" --db "$device" "$sample"
  [[ -n $had_journal || ! -e $device-journal ]] || fail "a device as the history left $device-journal"
  # A name that leaves no room for its journal's: told so, nothing made.
  long=$work/$(printf 'h%.0s' {1..250})
  expect_status "a name too long for its journal" 11 "the name of its journal, .*-journal, is too long" --db "$long" "$sample"
  [[ ! -e $long ]] || fail "a name too long for its journal: the file was made"
  # Past the size limit of files (ulimit -f, in KiB): the write fails with
  # the system's reason, not the signal. A first import leaves no file; an
  # import into a history leaves it readable, with no journal; a listing
  # to a file fails as any write of it does.
  (ulimit -f 64; "$lister" --db "$work/limit.db" "$log" >/dev/null 2>"$work/err")
  status=$?
  [[ $status == 11 ]] && grep -q "File too large" "$work/err" && [[ ! -e $work/limit.db && ! -e $work/limit.db-journal ]] ||
    fail "ulimit -f, a first import: status $status: $(cat "$work/err"; ls "$work"/limit.db* 2>/dev/null)"
  cp "$work/sample.db" "$work/limit.db"
  (ulimit -f $(( $(stat -c %s "$work/limit.db") / 1024 + 16 )); "$lister" --db "$work/limit.db" "$log" >/dev/null 2>"$work/err")
  status=$?
  [[ $status == 11 ]] && grep -q "cannot write to .*limit.db: .*(File too large)" "$work/err" && [[ ! -e $work/limit.db-journal ]] ||
    fail "ulimit -f, an import: status $status: $(cat "$work/err"; ls "$work"/limit.db* 2>/dev/null)"
  expect_ok "ulimit -f, the history read after" --db "$work/limit.db" --csv
  (ulimit -f 1; "$lister" --csv "$log" >"$work/limit.csv" 2>"$work/err")
  status=$?
  [[ $status == 1 ]] && grep -q "File too large" "$work/err" ||
    fail "ulimit -f, a listing to a file: status $status: $(cat "$work/err")"
fi

expect_status "a database that is missing" 11 "cannot find" --db "$work/missing.db"
[[ ! -e $work/missing.db ]] || fail "reading alone made the database"
expect_status "a database that is a folder" 11 "is a directory" --db "$work" "$sample"

((failures == 0)) && echo "all report checks passed"
((failures == 0))
