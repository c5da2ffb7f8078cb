#!/usr/bin/env bash
# The bash completion of vellora-cli against the built program and the demo disc: each case is the words
# typed so far (the last one being completed) and what must be offered.
# Usage: completion_test.sh BIN_DIR COMPLETION_SCRIPT DEMO_CUE
set -o pipefail
export PATH="$1:$PATH"
export VELLORA_DRIVES="D=$3"
[ -f /usr/share/bash-completion/bash_completion ] && source /usr/share/bash-completion/bash_completion
source "$2"
failures=0
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _vellora_cli
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: [$*] offered [$got], expected [$expected]"
    failures=$((failures + 1))
  fi
}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/albums" "$folder/a b"
touch "$folder/song.wav"

check "drives toc rip convert lookup play help --help --version" vellora-cli ""
check "rip" vellora-cli r
check "toc" vellora-cli help to
check "exit-status" vellora-cli help ex
check "D" vellora-cli rip ""
check "all 1 2 3" vellora-cli rip D ""
check "wav mp3" vellora-cli rip D all --format ""
check "mp3" vellora-cli convert --to m
check "$folder/albums" vellora-cli rip D all --out "$folder/alb"
check "$folder/song.wav" vellora-cli convert "$folder/so"
check "--format --out --bitrate --overwrite --help" vellora-cli rip D 1 -
check "1 2 3" vellora-cli play D ""
check "" vellora-cli play D 1 ""
check "" vellora-cli lookup D --server ""
check "" vellora-cli nonsense ""
[ $failures -eq 0 ] && echo "all completion cases pass"
exit $((failures > 0))
