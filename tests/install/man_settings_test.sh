#!/usr/bin/env bash
# Each program's manual page names every setting and window key its --help names, so the two
# cannot drift apart. Arguments: pairs of PROGRAM PAGE.
set -euo pipefail
failures=0
while [ "$#" -ge 2 ]; do
  program=$1 page=$2
  shift 2
  help=$("$program" --help)
  page_text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -E UTF-8 -l "$page" 2>/dev/null)
  names=$(grep -o 'KORVATH_[A-Z_]*\|Alt+[A-Za-z]*\|PrintScreen' <<<"$help" | sort -u)
  if [ -z "$names" ]; then
    echo "FAIL: $program --help names no settings or keys" >&2
    failures=$((failures + 1))
  fi
  for name in $names; do
    if ! grep -qF -- "$name" <<<"$page_text"; then
      echo "FAIL: $page does not mention $name, which $(basename "$program") --help names" >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" = 0 ]
