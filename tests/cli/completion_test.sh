#!/usr/bin/env bash
# The bash completion of vellora-cli against the built program and the demo disc: each case is the words
# typed so far (the last one being completed) and what must be offered: `offers` lists words that must be
# among the offers (verbs and options grow), `exactly` the whole offer.
# Usage: completion_test.sh BIN_DIR COMPLETION_SCRIPT DEMO_CUE
set -o pipefail
export PATH="$1:$PATH"
export VELLORA_DRIVES="D=$3"
[ -f /usr/share/bash-completion/bash_completion ] && source /usr/share/bash-completion/bash_completion
source "$2"
failures=0
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _vellora_cli
}
exactly() {
  local expected=$1
  shift
  complete_words "$@"
  if [ "${COMPREPLY[*]}" != "$expected" ]; then
    echo "FAIL: [$*] offered [${COMPREPLY[*]}], expected exactly [$expected]"
    failures=$((failures + 1))
  fi
}
offers() {
  local expected=$1 word
  shift
  complete_words "$@"
  for word in $expected; do
    if [[ " ${COMPREPLY[*]} " != *" $word "* ]]; then
      echo "FAIL: [$*] offered [${COMPREPLY[*]}], without [$word]"
      failures=$((failures + 1))
    fi
  done
}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/albums" "$folder/a b"
touch "$folder/song.wav"

offers "drives toc rip convert lookup play help --help --version" vellora-cli ""
exactly "rip" vellora-cli ri
exactly "toc" vellora-cli help to
exactly "exit-status" vellora-cli help ex
exactly "D" vellora-cli rip ""
exactly "all 1 2 3" vellora-cli rip D ""
offers "wav mp3" vellora-cli rip D all --format ""
exactly "mp3" vellora-cli convert --to m
exactly "$folder/albums" vellora-cli rip D all --out "$folder/alb"
exactly "$folder/song.wav" vellora-cli convert "$folder/so"
offers "--format --out --bitrate --overwrite --help" vellora-cli rip D 1 -
exactly "--overwrite" vellora-cli rip D 1 --ov
exactly "--quiet" vellora-cli rip D 1 --qu
exactly "--keep-going" vellora-cli rip D 1 --ke
exactly "--skip-existing" vellora-cli rip D 1 --sk
exactly "--config" vellora-cli verify x.cue --con
exactly "$folder/song.wav" vellora-cli rip D all --config "$folder/so"
offers "--log --quiet --json" vellora-cli verify album.cue -
exactly "1 2 3" vellora-cli play D ""
exactly "" vellora-cli play D 1 ""
exactly "" vellora-cli lookup D --server ""
exactly "find" vellora-cli offset ""
exactly "D" vellora-cli offset find ""
exactly "secure" vellora-cli rip D all --mode s
exactly "" vellora-cli nonsense ""
[ $failures -eq 0 ] && echo "all completion cases pass"
exit $((failures > 0))
