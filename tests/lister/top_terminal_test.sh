#!/usr/bin/env bash
# The terminal view as a user sees it: tmux runs it in a pseudo-terminal of
# a set size and gives back the screen it drew. The screen at 80x24 holds
# the newest sessions as the listing has them, a session appended to the log
# appears with its remote's control bytes escaped, a new size is redrawn to
# its width, a window too small is told so, q and Ctrl-C each end the run
# with status 0 and give the terminal back as it was, and a terminal it
# cannot drive gets an error of its own.
# usage: top_terminal_test.sh LISTER TMUX WORK_DIR
set -uo pipefail
lister=$1 tmux_program=$2 work=$3
source "$(dirname "$0")/cli_support.sh"

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$(dirname "$lister")/sample.log
head -n 150 "$sample" >"$work/f.log"
# The rest of the sample, a remote's word with a command to clear the
# screen in it (its line 196).
tail -n +151 "$sample" | sed '46s|2:5020/400@fidonet|2:5020/400\x1b[2J@fidonet|' >"$work/rest.log"
grep -q $'\e\[2J' "$work/rest.log" || { echo "FAIL: the test's log has no ESC"; exit 1; }

# A server of the test's own, without any configuration.
tmux() { "$tmux_program" -S "$work/tmux.sock" -f /dev/null "$@"; }
trap 'tmux kill-server 2>/dev/null' EXIT
screen() { tmux capture-pane -p -J -t view; }
on_screen() { screen | grep -qF -- "$1"; }
# start COMMAND: a new window of 80x24 running COMMAND under bash, then a
# pause that keeps the screen after it ends.
start() {
  tmux kill-session -t view 2>/dev/null
  tmux new-session -d -s view -x 80 -y 24 \
    "cd '$work' && export TZ=UTC0 && echo BEFORE && stty -g >stty.before && $1; echo \"status \$?\"; stty -g >stty.after; sleep 600"
}
view_command="'$lister' --top f.log 2>err"

start "$view_command"
wait_for "the view" 'on_screen "Quenrix sessions: 14 listed from f.log"'
# The newest sessions first, each as the listing writes it.
expected=$(cd "$work" && TZ=UTC0 "$lister" f.log 2>/dev/null | grep '^20' | tail -n 8 | tac | tr -s ' ')
shown=$(screen | sed -n '6,13p' | tr -s ' ' | sed 's/ $//')
[[ $shown == "$expected" ]] || fail "the last sessions: got
$shown
not
$expected"
[[ $(screen | sed -n 4p) == "Last sessions, the newest first" ]] || fail "row 4: $(screen | sed -n 4p)"
[[ $(screen | sed -n 24p) == "q or Ctrl-C ends the view"*"redrawn as sessions come" ]] ||
  fail "the footer: $(screen | sed -n 24p)"
on_screen "Busiest remotes" || fail "no busiest remotes"

cat "$work/rest.log" >>"$work/f.log"
wait_for "the appended sessions" 'on_screen "Quenrix sessions: 29 listed"'
on_screen '2:5020/400\x1b[2J@' || fail "the remote's ESC is not shown escaped:
$(screen)"

tmux resize-window -t view -x 120 -y 30
wait_for "the view at 120x30" '[[ $(screen | head -n 1 | wc -c) == 121 && $(screen | wc -l) == 30 ]]'
[[ $(screen | sed -n 30p) == *"redrawn as sessions come" ]] || fail "the footer at 120x30"
tmux resize-window -t view -x 70 -y 20
wait_for "the note on a small window" 'on_screen "Window 70x20: the view needs 80x24 or more; q ends it"'
tmux resize-window -t view -x 80 -y 24
wait_for "the view at 80x24 again" 'on_screen "Busiest remotes"'

tmux send-keys -t view q
wait_for "the end after q" 'on_screen "status 0"'
on_screen BEFORE || fail "the screen before the view was not given back"
on_screen "Busiest remotes" && fail "the view stayed on the screen after q"
cmp -s "$work/stty.before" "$work/stty.after" || fail "q left the terminal's modes changed"
[[ -s $work/err ]] && fail "messages after q: $(cat "$work/err")"

start "$view_command"
wait_for "the view again" 'on_screen "Quenrix sessions: 29 listed"'
tmux send-keys -t view C-c
wait_for "the end after Ctrl-C" 'on_screen "status 0"'
cmp -s "$work/stty.before" "$work/stty.after" || fail "Ctrl-C left the terminal's modes changed"

# Terminals it cannot drive.
start "TERM=dumb '$lister' --top f.log"
wait_for "the error on a dumb terminal" 'on_screen "status 1"'
on_screen "cannot place the cursor" || fail "TERM=dumb: $(screen)"
start "TERM=no-such-terminal '$lister' --top f.log"
wait_for "the error on an unknown terminal" 'on_screen "status 1"'
on_screen "the terminal database does not know it" || fail "unknown TERM: $(screen)"

((failures == 0)) && echo "terminal view: all passed"
exit $((failures != 0))
