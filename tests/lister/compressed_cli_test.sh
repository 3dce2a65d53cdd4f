#!/usr/bin/env bash
# Compressed logs as a user hands them over: each format this build reads
# lists what the plain log lists, by path and on standard input, told by its
# bytes and not its name; members one after another read as one log; a cut
# or damaged file lists what came before and says where it stopped; the
# header's date places the years; --follow refuses them. The fixtures are
# made here with the system's gzip, xz, bzip2 and zstd.
# usage: compressed_cli_test.sh EMULATOR LISTER GENLOG WORK_DIR FORMATS
# EMULATOR is empty for a native build; FORMATS the formats the build reads
# ("gzip,xz,bzip2,zstd"), the others must be refused.
set -uo pipefail
emulator=$1 lister=$2 genlog=$3 work=$4 formats=",$5,"
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log

# compress FORMAT < plain > compressed, with the tool's own defaults.
compress() {
  case $1 in
    gzip) gzip -c ;;
    xz) xz -c ;;
    bzip2) bzip2 -c ;;
    zstd) zstd -q -c ;;
  esac
}
library_of() {
  case $1 in
    gzip) echo zlib ;; xz) echo liblzma ;; bzip2) echo libbz2 ;; zstd) echo libzstd ;;
  esac
}

# A log of about 3 MiB (several of the reader's raw chunks, a year's turn)
# and its plain listing, the reference for every case.
launch "$genlog" --end-date 2026-03-31 realistic 3 7 >"$work/big.log" ||
  fail "genlog"
touch -d '2026-03-31 12:00 UTC' "$work/big.log"
run --csv "$work/big.log"
want=$out
[[ $status == 0 && $(wc -l <<<"$want") -gt 5000 ]] ||
  fail "the plain log: status $status, $(wc -l <<<"$want") lines ($err)"
want_sessions=$(tail -n +2 <<<"$want")

# Each format by path (named without a suffix: the bytes tell), with
# small blocks, and on standard input.
for format in gzip xz bzip2 zstd; do
  compress "$format" <"$work/big.log" >"$work/big.$format"
  touch -r "$work/big.log" "$work/big.$format"
  if [[ $formats != *",$format,"* ]]; then
    run "$work/big.$format"
    [[ $status == 5 && $err == *"$format-compressed"*"built without $(library_of "$format")"* ]] ||
      fail "$format, not built: status $status ($err)"
    continue
  fi
  for args in "" "--block-size 7"; do
    run --csv $args "$work/big.$format"
    [[ $status == 0 && $out == "$want" ]] ||
      fail "$format ${args:-by path}: status $status ($err)"
  done
  run --stdin "$work/big.$format" --csv -
  [[ $status == 0 && $out == "$want" ]] ||
    fail "$format on standard input: status $status ($err)"
done

[[ $formats == *",gzip,"* ]] || {
  echo "this build reads no gzip: the other cases are left out"
  ((failures == 0)) && echo "all compressed-log checks passed"
  exit $((failures != 0))
}

# Through a pipe, and members one after another (cat a.gz b.gz), split
# at a line: one log.
cat "$work/big.gzip" | launch "$lister" --csv >"$work/out" 2>"$work/err"
[[ $? == 0 && $(tr -d '\r' <"$work/out") == "$want" ]] ||
  fail "gzip through a pipe: $(cat "$work/err")"
half=$(($(wc -l <"$work/big.log") / 2))
{
  head -n "$half" "$work/big.log" | gzip -c
  tail -n +"$((half + 1))" "$work/big.log" | gzip -c
} >"$work/members.gz"
touch -r "$work/big.log" "$work/members.gz"
run --csv "$work/members.gz"
[[ $status == 0 && $out == "$want" ]] ||
  fail "two gzip members: status $status ($err)"

# With --db, a compressed log is read whole each time (its text cannot be
# entered midway) and adds each session once.
if launch "$lister" --help | grep -q -- '--db FILE'; then
  for round in first again; do
    run --db "$work/h.db" --csv "$work/members.gz"
    [[ $status == 0 && $out == "$want" ]] ||
      fail "--db, $round: status $status ($err)"
    [[ $err != *"read from byte"* && $err != *"not read again"* ]] ||
      fail "--db, $round: not read whole: $err"
  done
  [[ $err == *"h.db: 0 added, "* ]] || fail "--db, again: added some: $err"
fi

# Cut and damaged files: the sessions before the damage, status 10 and one
# line that says where it stopped; never a crash. A cut lists a prefix.
size=$(stat -c %s "$work/big.gzip")
for cut in 20 $((size / 3)) $((size - 9)); do
  head -c "$cut" "$work/big.gzip" >"$work/cut.gz"
  run --csv "$work/cut.gz"
  listed=$(tail -n +2 <<<"$out")
  [[ $status == 10 && $err == *"cut.gz is cut short: its gzip data ends at byte $cut"*"its listing is partial"* ]] ||
    fail "cut at $cut: status $status ($err)"
  [[ $(grep -c 'listing is partial' <<<"$err") == 1 ]] ||
    fail "cut at $cut: said more than once: $err"
  [[ $want_sessions == "$listed"* ]] || fail "cut at $cut: not a prefix"
  ((cut < size / 3 || $(grep -c . <<<"$listed") > 1000)) ||
    fail "cut at $cut: only $(grep -c . <<<"$listed") sessions"
done
for format in gzip xz bzip2 zstd; do
  [[ $formats == *",$format,"* ]] || continue
  size=$(stat -c %s "$work/big.$format")
  cp "$work/big.$format" "$work/damaged"
  printf '\377\000\377\000\377\000\377\000' |
    dd of="$work/damaged" bs=1 seek=$((size / 2)) conv=notrunc status=none
  touch -r "$work/big.log" "$work/damaged"
  run --csv "$work/damaged"
  [[ $status == 10 && $err == *"damaged is damaged at byte"*"of its $format data"* ]] ||
    fail "$format, damaged: status $status ($err)"
  [[ $(grep -c 'listing is partial' <<<"$err") == 1 ]] ||
    fail "$format, damaged: said more than once: $err"
  # The first session, long before the damage, is there.
  [[ $(sed -n 2p <<<"$out") == "$(sed -n 2p <<<"$want")" ]] ||
    fail "$format, damaged: the first session is missing"
done
# Bytes after the last member that begin none: damage, after all of it.
{ cat "$work/big.gzip"; printf 'trailing'; } >"$work/trailing.gz"
touch -r "$work/big.log" "$work/trailing.gz"
run --csv "$work/trailing.gz"
[[ $status == 10 && $out == "$want" && $err == *"trailing.gz is damaged at byte"* ]] ||
  fail "bytes after the last member: status $status ($err)"
# A compressed empty log is an empty log.
: | gzip -c >"$work/empty.gz"
run "$work/empty.gz"
[[ $status == 7 && $err == *"empty.gz is empty"* ]] ||
  fail "an empty gzip log: status $status ($err)"

# The years: the date the gzip header records (the log's own, taken when it
# was compressed) and not the copy's; without it (gzip -n), the file's date.
# The sample's stamps are of January.
cp "$sample" "$work/sample.log"
touch -d '2024-02-01 12:00 UTC' "$work/sample.log"
gzip -c "$work/sample.log" >"$work/dated.gz"
gzip -n -c "$work/sample.log" >"$work/undated.gz"
touch -d '2026-06-01 12:00 UTC' "$work/dated.gz" "$work/undated.gz"
# (The report writes "file&#39;s": the words are matched without it.)
for anchor in "dated.gz 2024 its compressed header records (2024-02-01T12:00:00Z)" \
  "undated.gz 2026 date (2026-06-01T12:00:00Z)"; do
  read -r name year words <<<"$anchor"
  run --html "$work/page.html" "$work/$name"
  [[ $status == 0 ]] || fail "$name: status $status ($err)"
  grep -qF "$words" "$work/page.html" ||
    fail "$name: the report does not say '$words'"
  run --csv "$work/$name"
  [[ $(sed -n 2p <<<"$out") == "$year-01-"* ]] ||
    fail "$name: placed in $(sed -n 2p <<<"$out" | cut -c1-4), not $year"
done
# On standard input too, where the anchor would be today.
run --stdin "$work/dated.gz" --csv -
[[ $(sed -n 2p <<<"$out") == 2024-01-* ]] ||
  fail "dated.gz on standard input: $(sed -n 2p <<<"$out")"

# --follow: a usage error that says why, before a line is listed.
run --follow "$work/dated.gz"
[[ $status == 2 && -z $out && $err == *"--follow cannot follow"*"dated.gz: it is gzip-compressed"* ]] ||
  fail "--follow on a gzip log: status $status ($err)"

((failures == 0)) && echo "all compressed-log checks passed"
((failures == 0))
