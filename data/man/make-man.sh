#!/bin/sh
# Fills a manual page template: @VERSION@ and @DATE@, a line `.\" @VERBS@` with every verb's help text
# (cli/help/verbs), a line `.\" @TOPIC name@` with that topic's (cli/help/topics).
# Usage: make-man.sh TEMPLATE HELP_DIR VERSION DATE OUT
set -eu
template=$1 help=$2 version=$3 date=$4 out=$5
awk_script=$(dirname "$0")/help-to-roff.awk
while IFS= read -r line; do
  case $line in
    '.\" @VERBS@')
      for f in "$help"/verbs/*.txt; do
        awk -v mode=verb -f "$awk_script" "$f"
      done
      ;;
    '.\" @TOPIC '*'@')
      topic=${line#*@TOPIC }
      topic=${topic%@}
      awk -v mode=topic -f "$awk_script" "$help/topics/$topic.txt"
      ;;
    *)
      printf '%s\n' "$line"
      ;;
  esac
done <"$template" | sed "s/@VERSION@/$version/g; s/@DATE@/$date/g" >"$out.tmp"
mv "$out.tmp" "$out"
