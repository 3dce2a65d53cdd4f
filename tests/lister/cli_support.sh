# What the lister's command-line tests share; sourced, with $failures
# counting the failed checks.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# launch PROGRAM ARGS...: a program of the build, under $emulator (empty
# for a native build).
launch() {
  if [[ -n $emulator ]]; then "$emulator" "$@"; else "$@"; fi
}
# lister ARGS...: the lister ($lister) under the emulator.
lister() { launch "$lister" "$@"; }
# lister_exec ARGS...: the same in place of the shell that calls it, so
# that a run put in the background is the process that $! names.
lister_exec() {
  if [[ -n $emulator ]]; then
    exec "$emulator" "$lister" "$@"
  else
    exec "$lister" "$@"
  fi
}
# run [--program PROGRAM] [--stdin FILE] ARGS...: the lister (or PROGRAM)
# with stdin from FILE (else /dev/null); sets status, out and err (CR
# stripped).
run() {
  local prog=$lister input=/dev/null
  if [[ ${1-} == --program ]]; then prog=$2; shift 2; fi
  if [[ ${1-} == --stdin ]]; then input=$2; shift 2; fi
  launch "$prog" "$@" <"$input" >"$work/out" 2>"$work/err"
  status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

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
