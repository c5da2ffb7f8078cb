# The timing loop the benchmark scripts share (sourced, not run).
# time_rounds RUNS TIMES_FILE COMMAND...: RUNS rounds, each running every command once, in turn, so a busy
# machine slows all of them alike. A line per run goes to TIMES_FILE: command, wall seconds, user seconds,
# system seconds. A command is a shell function or a program; its output is dropped.
time_rounds() {
  local runs=$1 times=$2 round c real user sys
  local TIMEFORMAT='%R %U %S'
  shift 2
  for ((round = 1; round <= runs; ++round)); do
    echo "round $round of $runs..." >&2
    for c in "$@"; do
      { time "$c" >/dev/null 2>&1; } 2>"$times.one"
      read -r real user sys <"$times.one"
      echo "$c $real $user $sys" >>"$times"
    done
  done
  rm -f "$times.one"
}
