#!/usr/bin/env bash
# A large log's sessions held in a temporary file until they are listed
# (KYV_LISTER_HELD_IN_MEMORY=N, the lister's test hook, keeps only N in
# memory): every listing, on one thread and on two, an import and the
# history read back, and a followed log are byte for byte the same as with
# all of them in memory, and nothing is left in the temporary folder. A
# temporary folder that cannot take them fails the run with status 15.
# usage: held_cli_test.sh EMULATOR LISTER WORK_DIR GENLOG
set -uo pipefail
emulator=$1 lister=$2 work=$3 genlog=$4
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work/tmp" || exit 1
export TMPDIR=$work/tmp
unset KYV_LISTER_HELD_IN_MEMORY

# Some fourteen months: its stamps run back at a New Year; on two threads
# it is walked in two ranges.
launch "$genlog" --end-date 2026-03-30 realistic 9 >"$work/big.log" || exit 1

# same_when_spilled NAME ARGS...: the run with every session in memory,
# then with none and with five: the same status, output and messages.
same_when_spilled() {
  local name=$1 bound
  shift
  run "$@"
  local want_status=$status
  mv "$work/out" "$work/want.out" && mv "$work/err" "$work/want.err"
  for bound in 0 5; do
    KYV_LISTER_HELD_IN_MEMORY=$bound run "$@"
    [[ $status == "$want_status" ]] ||
      fail "$name, $bound in memory: status $status, not $want_status ($err)"
    cmp -s "$work/out" "$work/want.out" ||
      fail "$name, $bound in memory: the output differs"
    cmp -s "$work/err" "$work/want.err" ||
      fail "$name, $bound in memory: the messages differ: $err"
  done
}

for threads in 1 2; do
  for mode in "" --csv "--by day --totals"; do
    # shellcheck disable=SC2086 # the mode's words
    same_when_spilled "--threads $threads $mode" --threads "$threads" $mode \
      "$work/big.log"
  done
done
run --csv "$work/big.log"
sessions=$(($(grep -c . <<<"$out") - 1))
((sessions > 10000)) || fail "the log has $sessions sessions"
[[ $err == *"run back in time"* ]] || fail "the log's stamps never run back"

# An import, and the history read back; again, every session is there.
for bound in "" 0; do
  rm -f "$work/h$bound.db"
  KYV_LISTER_HELD_IN_MEMORY=$bound run --db "$work/h$bound.db" --run-only \
    --reread --threads 2 "$work/big.log"
  [[ $status == 0 && $err == *"$sessions added, 0 already there"* ]] ||
    fail "import, '$bound' in memory: status $status ($err)"
  run --db "$work/h$bound.db" --csv
  mv "$work/out" "$work/history$bound.csv"
done
cmp -s "$work/history.csv" "$work/history0.csv" ||
  fail "the history of a spilled import differs"
KYV_LISTER_HELD_IN_MEMORY=3 run --db "$work/h.db" --run-only --reread \
  "$work/big.log"
[[ $status == 0 && $err == *"0 added, $sessions already there"* ]] ||
  fail "re-import, spilled: status $status ($err)"

# A followed log, natively: its first part held, then each appended
# session as it comes.
count_records() { grep -c '@' "$work/follow$1.out"; }
if [[ -z $emulator ]]; then
  lines=$(wc -l <"$work/big.log")
  for bound in "" 2; do
    head -n $((lines / 2)) "$work/big.log" >"$work/followed.log"
    (
      export KYV_LISTER_HELD_IN_MEMORY=$bound
      exec "$lister" --follow --csv "$work/followed.log"
    ) >"$work/follow$bound.out" 2>"$work/follow$bound.err" &
    pid=$!
    first=$(($("$lister" --csv "$work/followed.log" 2>/dev/null | wc -l) - 1))
    wait_for "the first $first sessions" "((\$(count_records '$bound') == first))"
    tail -n +$((lines / 2 + 1)) "$work/big.log" >>"$work/followed.log"
    wait_for "the appended sessions" \
      "((\$(count_records '$bound') == sessions))"
    kill -INT "$pid"
    wait "$pid" || fail "--follow, '$bound' in memory: status $?"
  done
  cmp -s "$work/follow.out" "$work/follow2.out" ||
    fail "--follow: a spilled log's listing differs"
  cmp -s "$work/follow.err" "$work/follow2.err" ||
    fail "--follow: a spilled log's messages differ"
fi

# Nothing left behind, in TMPDIR (where Wine keeps its own) or, under
# Wine, in the prefix's folders.
left=$(find "$work/tmp" -name 'quenrix-sessions*' | head -3)
[[ -z $left ]] || fail "left in the temporary folder: $left"
if [[ -n $emulator && -n ${KYV_WINEPREFIX-} ]]; then
  left=$(find "$KYV_WINEPREFIX/drive_c" -name 'quenrix-sessions.*.held' | head -3)
  [[ -z $left ]] || fail "left in the prefix: $left"
fi

# A temporary folder that is not there: status 15, the folder named, no
# session listed, and an import that remembers nothing of the log. (Under
# Wine the system's folder is the prefix's.)
if [[ -z $emulator ]]; then
  for threads in 1 2; do
    TMPDIR=$work/missing KYV_LISTER_HELD_IN_MEMORY=0 run --csv \
      --threads "$threads" "$work/big.log"
    [[ $status == 15 && $err == *"big.log: cannot keep its sessions in a temporary file in $work/missing: "* &&
      $(grep -c '@' <<<"$out") == 0 ]] ||
      fail "no temporary folder, --threads $threads: status $status ($err)"
  done
  rm -f "$work/failed.db"
  TMPDIR=$work/missing KYV_LISTER_HELD_IN_MEMORY=0 run --db "$work/failed.db" \
    --run-only "$work/big.log"
  [[ $status == 15 ]] || fail "no temporary folder, --db: status $status ($err)"
  run --db "$work/failed.db" --run-only "$work/big.log"
  [[ $status == 0 && $err == *"$sessions added, 0 already there"* ]] ||
    fail "after a failed import: status $status ($err)"
fi

((failures == 0)) && echo "held_cli: all checks passed"
exit $((failures != 0))
