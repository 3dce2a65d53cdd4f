#!/usr/bin/env bash
# The live views' latency and idle cost. Latency: a session's end line
# appended to a followed log until the session is shown, in the live report
# (--follow --html --refresh 1, read from the file), in the served page's
# event stream (--serve, read with curl) and in the terminal view (--top in
# tmux, read from its screen), the three timed in turn, a round each
# after a quiet second and a half (so that the pace of the report does not
# count). Idle cost: the CPU time (user and system) of following a log that
# does not change for SECONDS, with the listing, the live report and the
# terminal view side by side, and the listing of two logs followed at once.
# usage: live_speed.sh [BIN_DIR [ROUNDS [SECONDS]]]
set -euo pipefail
bin=${1:-build/native/bin} rounds=${2:-10} seconds=${3:-60}
lister=$(cd "$bin" && pwd)/quenrix-sessions
work=$(mktemp -d)
sock=$work/tmux.sock
tmux() { command tmux -S "$sock" -f /dev/null "$@"; }
cleanup() {
  tmux kill-server 2>/dev/null || true
  if [[ -n ${pids:-} ]]; then
    kill $pids 2>/dev/null || true
    wait $pids 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export TZ=UTC0

# A session of the sample's last day, at 13:MM, with the log's CR LF.
session() {
  local m
  m=$(printf '%02d' "$1")
  printf '12.01 13:%s:00 Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600/ARQ/V34/LAPM/V42BIS\r\n12.01 13:%s:10 EMSI handshake\r\n12.01 13:%s:10 Remote system:\r\n12.01 13:%s:10 2:5020/1@fidonet Net 5020 Hub, Sysop Ivo Brandt\r\n12.01 13:%s:50 End EMSI session: 45/218\r\n12.01 13:%s:51 Hang up\r\n' "$m" "$m" "$m" "$m" "$m" "$m"
}
now_ns() { date +%s%N; }
page_count() { grep -o 'Sessions</dt><dd>[0-9]*' "$work/live.html" 2>/dev/null | grep -o '[0-9]*$' || echo 0; }
serve_count() { grep -o 'Sessions</dt><dd>[0-9]*' "$work/events" 2>/dev/null | tail -n 1 | grep -o '[0-9]*$' || echo 0; }
top_count() { tmux capture-pane -p -t top | sed -n '1s/^Quenrix sessions: \([0-9]*\) listed.*/\1/p'; }
# wait_count FUNCTION N: polls until FUNCTION says N; prints the milliseconds since $t0.
wait_count() {
  until [[ $($1) == "$2" ]]; do sleep 0.005; done
  echo $((($(now_ns) - t0) / 1000000))
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

cp "$bin/sample.log" "$work/html.log"
cp "$bin/sample.log" "$work/top.log"
cp "$bin/sample.log" "$work/serve.log"
"$lister" --follow --html "$work/live.html" --refresh 1 "$work/html.log" 2>/dev/null &
pids=$!
"$lister" --serve 0 "$work/serve.log" 2>"$work/serve.err" &
pids="$pids $!"
until grep -q 'serving the report at' "$work/serve.err"; do sleep 0.05; done
url=$(sed -n 's/.*serving the report at //p' "$work/serve.err")
curl -sN "${url}events" >"$work/events" &
pids="$pids $!"
tmux new-session -d -s top -x 100 -y 30 "exec '$lister' --top '$work/top.log' 2>/dev/null"
t0=$(now_ns)
wait_count page_count 29 >/dev/null
wait_count top_count 29 >/dev/null
wait_count serve_count 29 >/dev/null
: >"$work/html.ms"
: >"$work/serve.ms"
: >"$work/top.ms"
for ((i = 1; i <= rounds; ++i)); do
  for view in html serve top; do
    sleep 1.5
    t0=$(now_ns)
    session "$i" >>"$work/$view.log"
    case $view in
      html) wait_count page_count $((29 + i)) >>"$work/html.ms" ;;
      serve) wait_count serve_count $((29 + i)) >>"$work/serve.ms" ;;
      top) wait_count top_count $((29 + i)) >>"$work/top.ms" ;;
    esac
  done
done
echo "latency, end line written to session shown, $rounds rounds in turn (ms):"
echo "  live report (--refresh 1): median $(median <"$work/html.ms"), max $(sort -n "$work/html.ms" | tail -n 1)"
echo "  served page (--serve):     median $(median <"$work/serve.ms"), max $(sort -n "$work/serve.ms" | tail -n 1)"
echo "  terminal view (--top):     median $(median <"$work/top.ms"), max $(sort -n "$work/top.ms" | tail -n 1)"

# The idle cost: each run's CPU time over the same SECONDS, side by side.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
top_pid=$(tmux list-panes -t top -F '#{pane_pid}')
"$lister" --follow "$work/html.log" >/dev/null 2>&1 &
plain_pid=$!
pids="$pids $plain_pid"
cp "$bin/sample.log" "$work/line2.log"
"$lister" --follow "$work/html.log" "$work/line2.log" >/dev/null 2>&1 &
two_pid=$!
pids="$pids $two_pid"
html_pid=${pids%% *}
serve_pid=$(echo $pids | cut -d' ' -f2)
sleep 2
ticks=$(getconf CLK_TCK)
declare -A before
for p in $plain_pid $two_pid $html_pid $serve_pid $top_pid; do before[$p]=$(cpu_ticks "$p"); done
sleep "$seconds"
echo "idle cost, CPU seconds over $seconds s of following a log that does not change:"
for entry in "--follow:$plain_pid" "--follow, two logs:$two_pid" "--follow --html:$html_pid" "--serve:$serve_pid" "--top:$top_pid"; do
  p=${entry##*:}
  awk -v t="$(($(cpu_ticks "$p") - before[$p]))" -v hz="$ticks" -v name="${entry%:*}" \
    'BEGIN {printf "  %-18s %.3f s\n", name, t / hz}'
done
