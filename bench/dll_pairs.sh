#!/bin/sh
# bench/dll_pairs.sh LINUX_BIN WINDOWS_BIN [PAIRS] [MIB]: the DLL's walk under
# Wine against the Linux library's on the same machine, in alternating
# pairs: kyv_walk_timing --realistic natively, then under Wine (which goes
# first alternates). Prints each pair's GB/s (the median of its rounds) and
# the Linux walk's over the DLL's, then that ratio's min, median and max
# over the pairs, and the machine's load.
set -eu
linux_bin=$1
windows_bin=$2
pairs=${3:-8}
mib=${4:-16}
here=$(cd "$(dirname "$0")" && pwd)
: "${KYV_WINEPREFIX:=$(cd "$windows_bin/.." && pwd)/wineprefix}"
export KYV_WINEPREFIX

# The walk's GB/s, the median of the rounds, from one run's line.
walk_speed() {
  sed -n 's/.* walk *\([0-9.]*\) GB\/s.*/\1/p' | head -n 1
}
native() { "$linux_bin/kyv_walk_timing" --realistic "$mib" | walk_speed; }
dll() {
  "$here/../cmake/wine-run.sh" "$windows_bin/kyv_walk_timing.exe" \
    --realistic "$mib" | walk_speed
}

echo "load: $(uptime | sed 's/.*load average: //')"
ratios=""
i=0
while [ "$i" -lt "$pairs" ]; do
  if [ $((i % 2)) -eq 0 ]; then
    so=$(native)
    win=$(dll)
  else
    win=$(dll)
    so=$(native)
  fi
  if [ -z "$so" ] || [ -z "$win" ]; then
    echo "dll_pairs.sh: a run gave no walk speed" >&2
    exit 1
  fi
  ratio=$(echo "$so $win" | awk '{ printf "%.3f", $1 / $2 }')
  echo "pair $((i + 1)): .so $so GB/s, DLL $win GB/s, .so over DLL $ratio"
  ratios="$ratios $ratio"
  i=$((i + 1))
done
echo "$ratios" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '
  { r[NR] = $1 }
  END {
    m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf ".so over DLL: min %.3f, median %.3f, max %.3f (%d pairs)\n",
           r[1], m, r[NR], NR
  }'
echo "load: $(uptime | sed 's/.*load average: //')"
