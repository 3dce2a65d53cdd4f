#!/usr/bin/env bash
# The lister over a compressed log against the format's own tool
# decompressing it to /dev/null (gzip -dc FILE > /dev/null), and against the
# plain listing of the same log: rounds timed in turn, each round running
# every command once, one further on each time; the ratios are the medians
# of each round's ratio.
# usage: bench/compressed_speed.sh [BIN_DIR [MIB [ROUNDS [FORMAT...]]]]
# BIN_DIR holds quenrix-sessions and quenrix-genlog (default build/bench/bin);
# the log has MIB mebibytes (default 256); ROUNDS rounds (default 7); the
# formats default to gzip alone (xz, bzip2 and zstd may follow).
set -euo pipefail
bin=${1:-build/bench/bin} mib=${2:-256} rounds=${3:-7}
shift $(($# < 3 ? $# : 3))
formats=("$@")
((${#formats[@]})) || formats=(gzip)
lister=$bin/quenrix-sessions
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC0

"$bin/quenrix-genlog" realistic "$mib" >"$work/log"
suffix() {
  case $1 in gzip) echo gz ;; xz) echo xz ;; bzip2) echo bz2 ;; zstd) echo zst ;; esac
}
echo "log: $mib MiB ($(wc -c <"$work/log") bytes)"

# elapsed COMMAND...: the seconds it took, its output dropped.
elapsed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN { print $end - $start }"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for format in "${formats[@]}"; do
  file=$work/log.$(suffix "$format")
  # Each tool's default level, as logrotate's compress leaves it.
  "$format" -c "$work/log" >"$file"
  commands=("$lister $file" "$format -dc $file" "$lister $work/log")
  names=("lister, $format" "$format -dc" "lister, plain")
  n=${#commands[@]}
  declare -A took=()
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < n; i++)); do
      c=$(((r + i) % n))
      # shellcheck disable=SC2086
      took[$r,$c]=$(elapsed ${commands[$c]})
    done
  done
  printf 'compressed %s: %s bytes, %s rounds in turn\n' "$format" \
    "$(wc -c <"$file")" "$rounds"
  for ((c = 0; c < n; c++)); do
    printf '  %-16s median %.2f s\n' "${names[$c]}" \
      "$(for ((r = 0; r < rounds; r++)); do echo "${took[$r,$c]}"; done | median)"
  done
  for c in 1 2; do
    printf '  lister, %s over %-14s median of the rounds %.2f\n' "$format" \
      "${names[$c]}:" \
      "$(for ((r = 0; r < rounds; r++)); do awk "BEGIN { print ${took[$r,0]} / ${took[$r,$c]} }"; done | median)"
  done
  unset took
  rm -f "$file"
done
