#!/usr/bin/env bash
# Drives the session lister as a user does, on the native build or, through
# the emulator, the Windows .exe under Wine.
# usage: lister_cli_test.sh EMULATOR LISTER FAKE_LIBRARY EXPECTED_DIR WORK_DIR
# EMULATOR is empty for a native build.
set -uo pipefail
emulator=$1 lister=$2 fake_library=$3 expected=$4 work=$5
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log
library_name=$(basename "$fake_library")
# The library fixes the year of a stamp from today; every stamp of the sample
# log is in January, which always belongs to the current year.
year=$(date -u +%Y)

# run ARGS...: runs the lister; sets status, out (CR stripped) and err.
run() {
  local prog=$lister
  if [[ ${1-} == --program ]]; then prog=$2; shift 2; fi
  if [[ -n $emulator ]]; then
    "$emulator" "$prog" "$@" >"$work/out" 2>"$work/err"
  else
    "$prog" "$@" >"$work/out" 2>"$work/err"
  fi
  status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

expect_listing() {  # NAME GOLDEN ARGS...
  local name=$1 golden=$2
  shift 2
  run "$@"
  [[ $status == 0 ]] || fail "$name: exit status $status ($err)"
  [[ -z $err ]] || fail "$name: wrote to standard error: $err"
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

# The listings, in each format, by default and from a path.
expect_listing "sample log" sample_listing.txt
expect_listing "sample log by path" sample_listing.txt "$sample"
expect_listing "csv" sample_listing.csv --csv "$sample"
expect_listing "json" sample_listing.jsonl --json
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

# Bad input: one line on standard error and the status of its kind.
: >"$work/empty.log"
printf 'hello\nthis is\nnot a log\n' >"$work/words.log"
expect_error "unknown option" 2 "unknown option --bogus" --bogus
expect_error "two formats" 2 "exclude each other" --csv --json
expect_error "missing file" 4 "cannot find" "$work/missing.log"
expect_error "directory" 6 "is a directory" "$work"
expect_error "empty file" 7 "is empty" "$work/empty.log"
expect_error "not a log" 8 "not a Quenrix log" "$work/words.log"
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
  KYV_REGISTRY_FILE=$work/missing.reg run --auto
  [[ $status == 9 && $err == *"no Quenrix installation found"* ]] ||
    fail "--auto without an installation: status $status ($err)"
fi

run --help
[[ $status == 0 && $out == *"Exit status:"* ]] || fail "--help: status $status"

((failures == 0)) && echo "all lister checks passed"
((failures == 0))
