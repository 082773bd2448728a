#!/usr/bin/env bash
# Each manual page renders with man, shows its NAME section, and man has nothing to warn about.
set -euo pipefail
failures=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: $page: $warnings" >&2
    failures=$((failures + 1))
  elif ! MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME'; then
    echo "FAIL: $page does not render" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ]
