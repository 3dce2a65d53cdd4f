#!/usr/bin/env bash
# Drives the session lister as a user does, on the native build or, through
# the emulator, the Windows .exe under Wine.
# usage: lister_cli_test.sh EMULATOR LISTER FAKE_LIBRARY EXPECTED_DIR WORK_DIR
#                           VERSION
# EMULATOR is empty for a native build.
set -uo pipefail
emulator=$1 lister=$2 fake_library=$3 expected=$4 work=$5 version=$6
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log
library_name=$(basename "$fake_library")
# Every stamp of the sample log is in January: its last session (12.01
# 12:00) lies at or a day after its file's date, so the sample lists in the
# year of that date, or the one before while the date is before 11.01 12:00.
year=$(date -u -r "$sample" +%Y)
[[ $(date -u -r "$sample" +%m%d%H) < 011112 ]] && year=$((year - 1))
want_listing=$(sed "s/YYYY/$year/g" "$expected/sample_listing.txt")

expect_listing() {  # NAME GOLDEN ARGS...
  local name=$1 golden=$2
  shift 2
  run "$@"
  [[ $status == 0 ]] || fail "$name: exit status $status ($err)"
  [[ -z $(without_todays_note "$err") ]] ||
    fail "$name: wrote to standard error: $err"
  local want
  want=$(sed "s/YYYY/$year/g" "$expected/$golden")
  [[ $out == "$want" ]] ||
    fail "$name: listing differs:
$(diff <(echo "$want") <(echo "$out") | head -20)"
}

expect_error() {  # NAME STATUS MESSAGE-PART ARGS...
  local name=$1 want_status=$2 message=$3
  shift 3
  run "$@"
  [[ $status == "$want_status" ]] ||
    fail "$name: exit status $status, expected $want_status ($err)"
  [[ $err == *"$message"* ]] || fail "$name: message '$err' lacks '$message'"
  [[ $(grep -c . <<<"$err") == 1 ]] || fail "$name: not one line: $err"
}

# A background lister, ended with the test whatever happens.
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null' EXIT

# The session lines of a text listing: from the second line to the blank.
sessions_of() { sed -n '2,/^$/p' <<<"$1" | sed '/^$/d'; }

# The listings, in each format, by default and from a path.
expect_listing "sample log by path" sample_listing.txt "$sample"
expect_listing "csv" sample_listing.csv --csv "$sample"
expect_listing "json" sample_listing.jsonl --json "$sample"
expect_listing "block size after =" sample_listing.txt --block-size=100 "$sample"
# Standard input: named "-", or without LOG when it is not a terminal.
expect_listing "- reads standard input" sample_listing.txt --stdin "$sample" -
expect_listing "no LOG reads standard input" sample_listing.txt \
  --stdin "$sample"
cat "$sample" | launch "$lister" >"$work/out" 2>"$work/err"
[[ $? == 0 && $(tr -d '\r' <"$work/out") == "$want_listing" ]] ||
  fail "a pipe: $(cat "$work/err")"
# The block size changes nothing, down to a few lines.
for block in 40 100 1000; do
  expect_listing "blocks of $block bytes" sample_listing.txt \
    --block-size "$block" "$sample"
done

# A run of NUL bytes, as a crash leaves it, hides none of the sessions.
offset=$(grep -b -a -m1 '^09.01 08:04:07' "$sample" | cut -d: -f1)
{
  head -c "$offset" "$sample"
  head -c 300 /dev/zero
  tail -c +"$((offset + 1))" "$sample"
} >"$work/crashed.log"
expect_listing "NUL bytes" sample_listing.txt "$work/crashed.log"

# Line ends converted on the way to another system list what the original
# lists.
tr -d '\r' <"$sample" >"$work/lf.log"
sed 's/\r$/\r\r/' "$sample" >"$work/crcrlf.log"
expect_listing "LF line ends" sample_listing.txt "$work/lf.log"
expect_listing "CR CR LF line ends" sample_listing.txt "$work/crcrlf.log"

# A log still being written, cut inside its last end line: the sessions
# before it, and one line saying that the last line is left out.
at=$(grep -a -b -o 'session: 59/273' "$sample" | cut -d: -f1)
head -c "$((at + 13))" "$sample" >"$work/growing.log"
run "$work/growing.log"
want_sessions=$(sessions_of "$want_listing")
[[ $status == 0 && $(sessions_of "$out") == "$(head -n 28 <<<"$want_sessions")" ]] ||
  fail "cut inside the end line: status $status, listing:
$(sessions_of "$out" | tail -2)"
[[ $err == *"ends inside a line"* &&
  $(without_todays_note "$err" | grep -c .) == 1 ]] ||
  fail "cut inside the end line: message '$err'"
# Cut anywhere: the sessions are a prefix of the whole log's.
for ((cut = 700; cut < $(wc -c <"$sample"); cut += 997)); do
  head -c "$cut" "$sample" >"$work/cut.log"
  run "$work/cut.log"
  listed=$(sessions_of "$out")
  [[ $status == 0 && $want_sessions == "$listed"* ]] ||
    fail "cut at $cut: status $status, not a prefix ($err)"
done

# Rotated logs that overlap: each session once, in the order of the files.
head -n 180 "$sample" >"$work/quenrix.log.2"
tail -n +120 "$sample" >"$work/quenrix.log.1"
expect_listing "overlapping logs" sample_listing.txt \
  "$work/quenrix.log.2" "$work/quenrix.log.1" "$sample"
# A file that fails does not stop the others; the run has its status.
run "$work/quenrix.log.2" "$work/missing.log" "$work/quenrix.log.1"
[[ $status == 4 && $out == "$want_listing" && $err == *"cannot find"* ]] ||
  fail "a missing log among others: status $status ($err)"

# A file name in characters beyond any one code page.
cp "$sample" "$work/журнал ü.log"
if [[ -n $emulator ]]; then
  # The emulator's fixed C locale cannot carry such a name: Wine itself,
  # with a UTF-8 locale.
  env WINEPREFIX="${KYV_WINEPREFIX:?}" WINEDEBUG=-all LC_ALL=C.UTF-8 \
    wine "$lister" "$work/журнал ü.log" >"$work/out" 2>"$work/err"
else
  "$lister" "$work/журнал ü.log" >"$work/out" 2>"$work/err"
fi
[[ $? == 0 && $(tr -d '\r' <"$work/out") == "$want_listing" ]] ||
  fail "a non-ASCII file name: $(cat "$work/err")"

# Output that cannot be written: the first failure ends the run with the
# system's reason and status 1, for --help and --version too.
for args in "$sample" --help --version; do
  launch "$lister" $args >/dev/full 2>"$work/err"
  status=$?
  err=$(tr -d '\r' <"$work/err")
  [[ $status == 1 && $err == *"cannot write"* ]] ||
    fail "$args to a full device: status $status ($err)"
  [[ -n $emulator || $err == *"No space left on device"* ]] ||
    fail "$args to a full device: no reason given ($err)"
done
for ((i = 0; i < 100; ++i)); do cat "$sample"; done >"$work/long.log"
# A reader that closed the pipe wanted no more: 141, quietly, in every run.
# Under Wine the write fails in more than one way, some only now and then
# and under load: 30 runs, 6 at a time, found every one of them.
closed_pipe() {  # N: one run, its status and messages in closed.N
  launch "$lister" "$work/long.log" 2>"$work/closed.$1" | head -n 1 >/dev/null
  echo "${PIPESTATUS[0]}" >>"$work/closed.$1"
}
for ((i = 0; i < 30; ++i)); do
  closed_pipe "$i" &
  (((i + 1) % 6 == 0)) && wait
done
wait
for ((i = 0; i < 30; ++i)); do
  err=$(tr -d '\r' <"$work/closed.$i")
  [[ $err == 141 ]] || fail "a closed pipe, run $i: status and messages: $err"
done

# A log large enough to be walked in ranges and its sessions made in shares
# on threads ends as soon at the first write that fails, and as quietly at
# a closed pipe.
genlog=$(dirname "$lister")/quenrix-genlog${lister##*quenrix-sessions}
launch "$genlog" --end-date 2026-03-31 realistic 10 >"$work/large.log" ||
  fail "genlog"
for threads in 1 4; do
  launch "$lister" --threads "$threads" "$work/large.log" >/dev/full \
    2>"$work/err"
  status=$?
  err=$(tr -d '\r' <"$work/err")
  [[ $status == 1 && $err == *"cannot write"* ]] ||
    fail "a large log to a full device, $threads threads: status $status ($err)"
  launch "$lister" --threads "$threads" "$work/large.log" 2>"$work/err" |
    head -n 1 >/dev/null
  status=${PIPESTATUS[0]}
  err=$(tr -d '\r' <"$work/err")
  [[ $status == 141 && -z $err ]] ||
    fail "a large log to a closed pipe, $threads threads: status $status ($err)"
done

# A log that shrinks or is replaced while it is read: said, and status 10.
# The log is long (sparse: its NULs read as empty lines) and read a byte at
# a time, so that the change comes while the lister reads it.
read_position() {  # PID FILE: the lister's offset in FILE, or 0
  local fd
  for fd in /proc/"$1"/fd/*; do
    if [[ $(readlink "$fd") == "$2" ]]; then
      sed -n 's/^pos:[[:space:]]*//p' /proc/"$1"/fdinfo/"${fd##*/}"
      return
    fi
  done
  echo 0
}
if [[ -z $emulator && -d /proc/self/fdinfo ]]; then
  for change in shrank replaced; do
    cp "$sample" "$work/rotated.log"
    truncate -s 60M "$work/rotated.log"
    "$lister" --block-size 1 "$work/rotated.log" >"$work/out" 2>"$work/err" &
    pid=$!
    wait_for "the lister to read the log" \
      '(($(read_position "$pid" "$work/rotated.log") > 20000))'
    if [[ $change == shrank ]]; then
      truncate -s 0 "$work/rotated.log"
    else
      cp "$sample" "$work/new.log"
      mv "$work/new.log" "$work/rotated.log"
    fi
    wait "$pid"
    status=$?
    pid=
    err=$(cat "$work/err")
    [[ $status == 10 && $err == *"$change"* ]] ||
      fail "a log that $change while read: status $status ($err)"
  done
  rm -f "$work/rotated.log"
fi

# --version: one version number, and the plug-in's own identity.
run --version
[[ $status == 0 && $out == "quenrix-sessions $version"* &&
  $out == *"Quenrix (Plugin for Quenrix), 257/1"* ]] ||
  fail "--version: status $status: $out"
if [[ -n $emulator ]]; then
  strings -el "$(dirname "$lister")/Kyv_Quenrix.dll" | grep -qx "$version.0" ||
    fail "the DLL's version resource is not $version.0"
fi

# Bad input: one line on standard error and the status of its kind.
: >"$work/empty.log"
printf 'hello\nthis is\nnot a log\n' >"$work/words.log"
expect_error "unknown option" 2 "unknown option --bogus" --bogus
expect_error "two formats" 2 "exclude each other" --csv --json
expect_error "missing file" 4 "cannot find" "$work/missing.log"
expect_error "directory" 6 "is a directory" "$work"
expect_error "empty file" 7 "is empty" "$work/empty.log"
expect_error "not a log" 8 "not a Quenrix log" "$work/words.log"
# A name's control bytes are shown as the listing shows them, never sent to
# the terminal (Windows refuses such a name: another message, escaped too).
run "$work/"$'\e]0;title\a\e[2J.log'
[[ $status != 0 && $err == *"$work/\x1b]0;title\x07\x1b[2J.log: "* &&
  $err != *[$'\e\a']* ]] ||
  fail "a name with control bytes: status $status, message '$err'"
if [[ -z $emulator && -r /proc/self/mem ]]; then
  expect_error "unreadable file" 5 "cannot read" /proc/self/mem
fi

# The library beside the lister: absent, not a library, without the exports.
for case in absent garbage no_exports; do
  mkdir -p "$work/$case"
  cp "$lister" "$work/$case/"
done
echo "not a library" >"$work/garbage/$library_name"
cp "$fake_library" "$work/no_exports/"
program_name=$(basename "$lister")
expect_error "no library" 3 "cannot load" \
  --program "$work/absent/$program_name" "$sample"
expect_error "not a library" 3 "cannot load" \
  --program "$work/garbage/$program_name" "$sample"
expect_error "library without exports" 3 "has no export" \
  --program "$work/no_exports/$program_name" "$sample"

# --auto: on Linux the library reads the registry from the export file that
# KYV_REGISTRY_FILE names.
if [[ -z $emulator ]]; then
  home=$work/home
  mkdir -p "$home"
  cp "$sample" "$home/mail.log"
  printf 'Windows Registry Editor Version 5.00\n\n' >"$work/registry.reg"
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]\n' >>"$work/registry.reg"
  printf '"HomeDir"="%s/"\n' "$home" >>"$work/registry.reg"
  printf '[PathNames]\nLogFileName=%s/mail.log\n' "$home" >"$home/quenrix.ini"
  KYV_REGISTRY_FILE=$work/registry.reg run --auto
  want=$(sed "s/YYYY/$year/g" "$expected/sample_listing.txt")
  [[ $status == 0 && $out == "$want" ]] ||
    fail "--auto: status $status, listing differs ($err)"
  [[ $err == *"configuration $home/quenrix.ini, log $home/mail.log"* ]] ||
    fail "--auto: does not say where it looked: $err"
  [[ $err == *"HKEY_LOCAL_MACHINE\SOFTWARE\Ostrevel\Quenrix in the registry file $work/registry.reg"* ]] ||
    fail "--auto: does not name the registry file: $err"
  # A configured log name with a terminal's title command in it: the
  # message shows it escaped; the log is listed.
  cp "$sample" "$home/"$'\e]0;owned\a.log'
  printf '[PathNames]\nLogFileName=%s/\e]0;owned\a.log\n' "$home" \
    >"$home/quenrix.ini"
  KYV_REGISTRY_FILE=$work/registry.reg run --auto
  [[ $status == 0 && $out == "$want" ]] ||
    fail "--auto, control bytes in LogFileName: status $status ($err)"
  [[ $err == *"log $home/\x1b]0;owned\x07.log (switched on"* &&
    $err != *[$'\e\a']* ]] ||
    fail "--auto, control bytes in LogFileName: message '$err'"
  KYV_REGISTRY_FILE=$work/missing.reg run --auto
  [[ $status == 9 && $err == *"no Quenrix installation found"* ]] ||
    fail "--auto without an installation: status $status ($err)"
  [[ $err == *"registry file $work/missing.reg"* ]] ||
    fail "--auto without an installation: no file named ($err)"
  # Unset or empty, the stand-in reads its default file.
  if [[ ! -e /etc/kyv/registry.reg ]]; then
    for setting in unset empty; do
      if [[ $setting == unset ]]; then
        (unset KYV_REGISTRY_FILE && run --auto && declare -p err status) \
          >"$work/auto.vars"
      else
        (KYV_REGISTRY_FILE= run --auto && declare -p err status) \
          >"$work/auto.vars"
      fi
      source "$work/auto.vars"
      [[ $status == 9 && $err == *"registry file /etc/kyv/registry.reg"* ]] ||
        fail "--auto, KYV_REGISTRY_FILE $setting: $err"
    done
  fi
fi

run --help
[[ $status == 0 && $out == *"Exit status:"* ]] || fail "--help: status $status"
run -h
[[ $status == 0 && $out == *"--follow"* ]] || fail "-h: status $status"

if [[ -z $emulator ]]; then
  # No LOG, and standard input a terminal: one line that points to
  # --help, status 2; it names an option that took what looks like the log,
  # and a log given as the report's name is never replaced.
  cp "$sample" "$work/copy.log"
  while IFS='|' read -r name args message; do
    script -qec "$lister $args" /dev/null </dev/null >"$work/out" 2>&1
    status=$?
    tr -d '\r' <"$work/out" >"$work/out.lf"
    [[ $status == 2 && $(wc -l <"$work/out.lf") == 1 &&
      $(cat "$work/out.lf") == *"$message"*"(see --help)" ]] ||
      fail "$name at a terminal: status $status: $(head -3 "$work/out.lf")"
  done <<EOF
no LOG||no LOG given, and standard input is a terminal
the log's name taken by --html|--html $work/new.log|--html took $work/new.log, which looks like a log
a log given as the report|--html $work/copy.log|--html $work/copy.log: is not a report of this lister
EOF
  cmp -s "$sample" "$work/copy.log" || fail "--html replaced a log"
  [[ ! -e $work/new.log ]] || fail "--html wrote a report without a log"
  # The progress line: the log comes through a pipe with a pause of a
  # second in it, longer than the lister keeps quiet, so the read after it
  # draws the line whenever it may be drawn. Standard error a terminal and
  # standard output a file: it is drawn. Both one terminal: it is not, and
  # the terminal shows the listing's lines alone.
  slow_log="(head -c 2000 '$sample'; sleep 1; tail -c +2001 '$sample')"
  script -qec "$slow_log | '$lister' >'$work/listing'" /dev/null \
    >"$work/out" 2>&1
  grep -q 'MiB read' "$work/out" ||
    fail "no progress line on a terminal while the listing goes to a file"
  [[ $(cat "$work/listing") == "$want_listing" ]] ||
    fail "the listing beside a progress line differs"
  script -qec "$slow_log | '$lister'" /dev/null >"$work/out" 2>&1
  ! grep -q 'MiB read' "$work/out" ||
    fail "a progress line on the terminal that shows the listing"
  [[ $(without_todays_note "$(tr -d '\r' <"$work/out")") == "$want_listing" ]] ||
    fail "a terminal: lines other than the listing's"
fi

# --follow, natively: the lister lists what is appended to a log, goes on
# from the start after the log is truncated, and ends on SIGINT or SIGTERM
# with the summary and status 0. Each step waits for the lister by polling,
# however slow the machine.
# Session lines, text or CSV, not the summary's.
count_sessions() { grep -c -E '@fidonet(  |,)' "${1:-$work/follow.out}"; }
if [[ -z $emulator ]]; then
  head -n 150 "$sample" >"$work/followed.log"
  first=$(count_sessions <("$lister" "$work/followed.log"))
  "$lister" --follow "$work/followed.log" >"$work/follow.out" \
    2>"$work/follow.err" &
  pid=$!
  wait_for "the first $first sessions" '(($(count_sessions) == first))'
  tail -n +151 "$sample" >>"$work/followed.log"
  wait_for "the appended sessions" '(($(count_sessions) == 29))'
  : >"$work/followed.log"
  wait_for "the truncation" \
    'grep -q "reading it from the start" "$work/follow.err"'
  cat "$sample" >>"$work/followed.log"
  wait_for "the new log's sessions" '(($(count_sessions) == 58))'
  kill -INT "$pid"
  wait "$pid"
  status=$?
  [[ $status == 0 ]] || fail "--follow: status $status after SIGINT"
  grep -q '^Sessions: 58 ' "$work/follow.out" ||
    fail "--follow: no summary after SIGINT: $(tail -3 "$work/follow.out")"
  [[ $(sessions_of "$(tr -d '\r' <"$work/follow.out")") == \
    "$want_sessions"$'\n'"$want_sessions" ]] || fail "--follow: listing differs"
  # --csv and --json print records alone; SIGTERM ends it as well.
  for format in csv json; do
    golden=$expected/sample_listing.csv
    [[ $format == json ]] && golden=$expected/sample_listing.jsonl
    records=$(wc -l <"$golden")
    "$lister" --follow --"$format" "$work/followed.log" >"$work/follow.out" \
      2>"$work/follow.err" &
    pid=$!
    wait_for "the $format records" \
      '(($(wc -l <"$work/follow.out") == records))'
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    [[ $status == 0 && $(cat "$work/follow.out") == "$(sed "s/YYYY/$year/g" "$golden")" ]] ||
      fail "--follow --$format: status $status, or more than the records"
  done
  # A reader that takes what is there and goes (head) ends the run at once,
  # while it waits for the log to grow: 141, quietly.
  head -n 150 "$sample" >"$work/followed.log"
  "$lister" --follow "$work/followed.log" 2>"$work/follow.err" \
    > >(head -n "$((first + 1))" >"$work/follow.out") &
  pid=$!
  wait_for "the run to end after its reader" '! kill -0 "$pid" 2>/dev/null'
  kill "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  pid=
  [[ $status == 141 && ! -s $work/follow.err ]] ||
    fail "--follow, the reader gone: status $status ($(cat "$work/follow.err"))"
  (($(count_sessions) == first)) ||
    fail "--follow, the reader gone: $(count_sessions) sessions, not $first"
fi

((failures == 0)) && echo "all lister checks passed"
((failures == 0))
