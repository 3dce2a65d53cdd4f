#!/usr/bin/env bash
# The served page as a user sees it: the lister follows a log with --serve
# on the loopback address, headless Chromium keeps its page open, and a
# session appended to the log appears in that page within 2 s without a
# reload (the page's script tells the console each update in place, counted
# from its load). Then 200 idle connections, a client that never reads its
# event stream, a request line of 1 MiB and ".." paths: the server still
# answers, serves no file, and the next session still reaches the page on
# time. Bad addresses are refused, and Ctrl-C ends the run with status 0.
# On the native build or, through the emulator, the Windows .exe under Wine
# (where the run is ended by killing it, and its status is not checked).
# usage: serve_browser_test.sh EMULATOR LISTER CHROMIUM CURL WORK_DIR
set -uo pipefail
emulator=$1 lister=$2 chromium=$3 curl_program=$4 work=$5
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log
head -n 150 "$sample" >"$work/s.log"
export TZ=UTC0
curl() { "$curl_program" -s --max-time 10 "$@"; }
# The address the run says it serves at (a Windows run's line ends in CR).
served_url() { sed -n 's/.*serving the report at //p' "$work/err" | tr -d '\r'; }
# stop_run: ends the run at $pid as Ctrl-C does, and checks its status; under
# Wine, where no SIGINT reaches the program, it is killed.
stop_run() {
  if [[ -n $emulator ]]; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    return
  fi
  kill -INT "$pid"
  for ((i = 0; i < 100 && $(kill -0 "$pid" 2>/dev/null && echo 1); ++i)); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1 did not end within 10 s of SIGINT"
  else
    wait "$pid"
    status=$?
    [[ $status == 0 ]] || fail "$1 ended with status $status"
  fi
}

# Addresses refused before any log is read.
for bad in x 70000 ::1:80 :80 "[::1]:" 12345678; do
  lister --serve "$bad" "$work/s.log" >/dev/null 2>"$work/err"
  status=$?
  [[ $status == 2 ]] || fail "--serve $bad: status $status, not 2"
done
lister --serve 192.0.2.1:8080 "$work/s.log" >/dev/null 2>"$work/err"
status=$?
[[ $status == 1 ]] && grep -q 'cannot listen on 192.0.2.1:8080' "$work/err" ||
  fail "an address not this machine's: status $status, $(cat "$work/err")"

(lister_exec --serve 0 "$work/s.log" >/dev/null 2>"$work/err") &
pid=$!
wait_for "the server" 'grep -q "serving the report at" "$work/err"'
url=$(served_url)
[[ $url == http://127.0.0.1:*/ ]] || fail "not on the loopback address: $url"
port=${url##*:}
port=${port%/}

browser_flags=(--headless --disable-gpu --no-first-run
  --disable-background-networking --disable-component-update --disable-sync
  --user-data-dir="$work/profile" --enable-logging=stderr --v=0)
# The sandbox needs user namespaces that root does not get.
[[ $(id -u) == 0 ]] && browser_flags+=(--no-sandbox)
"$chromium" "${browser_flags[@]}" "$url" >/dev/null 2>"$work/browser.err" &
browser=$!
cleanup() {
  kill "$browser" 2>/dev/null
  kill "$pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
updates() { grep -ao 'quenrix-sessions: update [0-9]*, sessions [0-9]*' "$work/browser.err"; }
wait_for "the page's first update" 'updates | grep -q "sessions 14$"'

# seen_within SECONDS COUNT: the open page shows COUNT sessions, updated in
# place (not its first update since it loaded), within SECONDS.
seen_within() {
  local limit=$(($1 * 10)) i
  for ((i = 0; i < limit; ++i)); do
    updates | grep -qE "update ([2-9]|[1-9][0-9]+), sessions $2\$" && return 0
    sleep 0.1
  done
  return 1
}
# The rest of the sample but its last session, then that one.
total=$(wc -l <"$sample")
tail -n +151 "$sample" | head -n $((total - 150 - 7)) >>"$work/s.log"
seen_within 2 28 || fail "an appended session did not reach the open page within 2 s: $(updates | tail -n 3)"

# 200 idle connections, and an event stream that is never read.
for ((i = 0; i < 200; ++i)); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$port" || { fail "connection $i refused"; break; }
done
exec {silent}<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /events HTTP/1.1\r\nHost: x\r\n\r\n' >&"$silent"
# A request line of 1 MiB.
exec {long}<>"/dev/tcp/127.0.0.1/$port"
{
  printf 'GET /'
  head -c 1048576 /dev/zero | tr '\0' a
  printf ' HTTP/1.1\r\nHost: x\r\n\r\n'
} >&"$long" 2>/dev/null
status_line=$(timeout 10 head -n 1 <&"$long" | tr -d '\r')
[[ -z $status_line || $status_line == "HTTP/1.1 4"* ]] || fail "the 1 MiB request line was answered: $status_line"
exec {long}>&-
# Paths that climb out: no file is served, whatever the path.
for path in /../../../../etc/passwd /%2e%2e/%2e%2e/etc/passwd /events/../../etc/passwd \
  //etc/passwd /..%2f..%2fetc%2fpasswd /sample.log /s.log; do
  code=$(curl --path-as-is -o "$work/body" -w '%{http_code}' "http://127.0.0.1:$port$path")
  [[ $code == 404 || $code == 400 ]] || fail "$path: $code"
  grep -q 'root:' "$work/body" && fail "$path served a file"
done
code=$(curl -X POST -d x -o /dev/null -w '%{http_code}' "$url")
[[ $code == 4* ]] || fail "a POST was answered $code"
code=$(curl -o "$work/page" -w '%{http_code}' "$url")
[[ $code == 200 ]] && grep -q 'Sessions</dt><dd>28 ' "$work/page" ||
  fail "the server no longer answers its page: $code"
tail -n 7 "$sample" >>"$work/s.log"
seen_within 2 29 || fail "with the abuse, a session did not reach the page within 2 s: $(updates | tail -n 3)"

stop_run "the served run"

# With --db the page is the history's: the sessions it held, each once,
# then each new one.
lister --quiet --db "$work/h.db" "$sample" >/dev/null || fail "the import"
head -n 150 "$sample" >"$work/h.log"
(lister_exec --serve 0 --db "$work/h.db" "$work/h.log" >/dev/null 2>"$work/err") &
pid=$!
wait_for "the history's server" 'grep -q "serving the report at" "$work/err"'
url=$(served_url)
page_sessions() { curl "$url" | grep -o 'Sessions</dt><dd>[0-9]*' | grep -o '[0-9]*$'; }
wait_for "the history's page" '[[ $(page_sessions) == 29 ]]'
printf '12.01 13:10:00 Dial: 2:5020/1 (555-0100) |\r\nCONNECT 33600/ARQ/V34/LAPM/V42BIS\r\n12.01 13:10:10 EMSI handshake\r\n12.01 13:10:10 Remote system:\r\n12.01 13:10:10 2:5020/1@fidonet Net 5020 Hub, Sysop Ivo Brandt\r\n12.01 13:10:50 End EMSI session: 45/218\r\n12.01 13:10:51 Hang up\r\n' >>"$work/h.log"
wait_for "a new session in the history's page" '[[ $(page_sessions) == 30 ]]'
stop_run "the history's served run"

((failures == 0)) && echo "served page: all passed"
exit $((failures != 0))
