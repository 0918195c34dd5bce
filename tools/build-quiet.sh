#!/usr/bin/env bash
# Builds the given targets with one progress line instead of the build's own output; on a
# failure the end of the build log is shown.
set -uo pipefail
build="$1"; jobs="$2"; shift 2
log="$build/build-quiet.log"
cmake --build "$build" -j "$jobs" --target "$@" >"$log" 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  pct=$(grep -o '^\[ *[0-9]*%\]' "$log" 2>/dev/null | tr -dc '0-9\n' | sort -n | tail -1)
  printf '\rBauen: %3s %%' "${pct:-0}"
  sleep 1
done
wait "$pid"; rc=$?
if [ "$rc" -ne 0 ]; then
  printf '\rBauen fehlgeschlagen. Ende des Protokolls (%s):\n' "$log"
  tail -n 40 "$log"
  exit "$rc"
fi
printf '\rBauen: fertig.   \n'
