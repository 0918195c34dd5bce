#!/usr/bin/env bash
# Lists the sanitizer reports of the last `make asan-all`: those in the tests' output and the
# files the programs wrote into the log folder, each named and its start shown. Fails when
# there is one.
#   tools/sanitizer-reports.sh <asan build directory> <log folder>
set -u
build="$1"; logs="$2"
found=0
if grep -nE 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "$build/Testing/Temporary/LastTest.log"; then
  found=1
  echo "A sanitizer report in the tests' output ($build/Testing/Temporary/LastTest.log, lines above)." >&2
fi
if [ -n "$(ls -A "$logs" 2>/dev/null)" ]; then
  found=1
  head -n 60 "$logs"/*
  echo "Sanitizer reports in $logs (shown above):" >&2
  ls -1 "$logs" >&2
fi
if [ "$found" = 0 ]; then echo "No sanitizer report."; fi
exit "$found"
