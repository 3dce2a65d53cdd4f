# What the lister's command-line tests share; sourced, with $failures
# counting the failed checks.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

wait_for() {  # DESCRIPTION CONDITION: polls the condition for up to 120 s
  local i
  for ((i = 0; i < 1200; ++i)); do
    eval "$2" && return 0
    sleep 0.1
  done
  fail "gave up waiting for $1"
  return 1
}

# The messages of a run (as text) without the note that a log's years were
# counted back from today: the sample beside the lister has the date of the
# build, which may be the day of the run.
without_todays_note() { grep -v 'are counted back from today' <<<"$1"; }
