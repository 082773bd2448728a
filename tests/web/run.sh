#!/usr/bin/env bash
# Builds the site (scripts/web.sh) and runs the page tests in the system's Chromium, one file
# after another: the idle test measures processor time and wants the machine to itself.
# Needs the native build (build/, or KORVATH_NATIVE_BUILD) for the headless host's captures;
# CTest runs it as web_pages.
set -euo pipefail
cd "$(dirname "$0")/../.."
for tool in emcmake chromium firefox-esr npm node brotli; do
  command -v "$tool" >/dev/null || { echo "tests/web: $tool is missing (see .ci/packages)" >&2; exit 1; }
done
native=${KORVATH_NATIVE_BUILD:-build}
case $native in /*) ;; *) native=$PWD/$native ;; esac
export KORVATH_NATIVE_BUILD=$native KORVATH_NATIVE_BIN=$native/bin
scripts/web.sh --build
cd tests/web
npm ci --no-audit --no-fund --loglevel=error
status=0
for t in pages files screens input network record share video steer whole install firefox lighthouse idle; do
  echo "== web: $t"
  node --test "$t.test.mjs" || status=1
done
exit $status
