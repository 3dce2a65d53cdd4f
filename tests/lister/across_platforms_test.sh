#!/usr/bin/env bash
# The Windows programs against a Linux build of the same tree: genlog writes
# the same bytes on both, and a history made by either lister is read, and
# added to, by the other.
# usage: across_platforms_test.sh EMULATOR WINDOWS_BIN LINUX_BIN WORK_DIR
# WINDOWS_BIN and LINUX_BIN hold quenrix-sessions and quenrix-genlog.
set -uo pipefail
emulator=$1 windows=$2 linux=$3 work=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in "$linux/quenrix-sessions" "$linux/quenrix-genlog"; do
  [[ -x $program ]] || {
    echo "FAIL: no Linux build at $linux (build the native preset first)"
    exit 1
  }
done
rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$windows/sample.log

win() { "$emulator" "$windows/$1.exe" "${@:2}"; }
lin() { "$linux/$1" "${@:2}"; }
same() {  # NAME EXPECTED-FILE ACTUAL-FILE
  cmp -s "$2" "$3" || fail "$1 differs:
$(cmp "$2" "$3" | head -3)"
}

# genlog: every kind its help names, with a seed of its own.
kinds=$(lin quenrix-genlog --help | sed -n 's/^KIND is one of: //p')
[[ $(wc -w <<<"$kinds") -ge 5 ]] || fail "genlog's help names the kinds: $kinds"
for kind in $kinds; do
  lin quenrix-genlog "$kind" 1 7 >"$work/linux.log" || fail "Linux genlog $kind"
  win quenrix-genlog "$kind" 1 7 >"$work/windows.log" || fail "Windows genlog $kind"
  same "genlog $kind 1 7" "$work/linux.log" "$work/windows.log"
done
win quenrix-genlog --help >"$work/help_windows"
lin quenrix-genlog --help >"$work/help_linux"
same "genlog --help" "$work/help_linux" "$work/help_windows"

# The history: the sample and a generated log, whose sessions each lister
# lists the same.
lin quenrix-genlog realistic 1 5 >"$work/gen.log"
logs=("$sample" "$work/gen.log")
lin quenrix-sessions --csv "${logs[@]}" | tail -n +2 | LC_ALL=C sort -u >"$work/want"
[[ $(wc -l <"$work/want") -gt 1000 ]] || fail "few sessions listed"
# read_with LISTER DB: the database's sessions as CSV lines, sorted.
read_with() { "$1" quenrix-sessions --db "$2" --csv | tail -n +2 | LC_ALL=C sort; }
for maker in win lin; do
  reader=$([[ $maker == win ]] && echo lin || echo win)
  db=$work/made_by_$maker.db
  "$maker" quenrix-sessions --db "$db" --by day "${logs[@]}" >/dev/null 2>"$work/err" ||
    fail "$maker imports: $(cat "$work/err")"
  read_with "$reader" "$db" >"$work/got"
  same "made by $maker, read by $reader" "$work/want" "$work/got"
  # The other adds the same logs again: each session stays there once.
  "$reader" quenrix-sessions --db "$db" --by day "${logs[@]}" >/dev/null 2>"$work/err" ||
    fail "$reader adds to $maker's: $(cat "$work/err")"
  read_with "$maker" "$db" >"$work/got"
  same "made by $maker, added to by $reader" "$work/want" "$work/got"
done

((failures == 0)) && echo "all checks across platforms passed"
((failures == 0))
