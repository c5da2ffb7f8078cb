# Sourced by .ci/run: runs each step with its time printed at its end, and a summary of all steps last.
# ci_step NAME SHARE_SECONDS COMMAND...   fails CI when the command fails; a step over its share only warns.
ci_started=$SECONDS
ci_times=()
ci_step() {
  local name=$1 share=$2 t0=$SECONDS took
  shift 2
  echo "::: ci: $name: $*"
  if ! "$@"; then
    echo "::: ci: $name FAILED after $((SECONDS - t0)) s"
    exit 1
  fi
  took=$((SECONDS - t0))
  ci_times+=("$(printf '%-14s %5d s  (share %d s)' "$name" "$took" "$share")")
  if [ "$took" -gt "$share" ]; then
    echo "::: ci: $name took $took s, more than its share of $share s: look at what grew (HACKING.md, CI)"
  else
    echo "::: ci: $name took $took s (share $share s)"
  fi
}
ci_summary() {
  echo "::: ci: time per step"
  printf '  %s\n' "${ci_times[@]}"
  echo "::: ci: all steps passed in $((SECONDS - ci_started)) s"
}
