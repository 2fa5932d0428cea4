#!/bin/sh
# Runs a Windows program under wine64, headless, in the wine prefix named first (made on
# first use, one process at a time), never in the user's own ~/.wine.
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1 || true
  ) 9>"$prefix.lock"
fi
# A client that meets the shared wineserver as it shuts down, with its last program gone, is
# cut off before the program starts ("wine client error"): that start is tried again. A
# terminal on standard error is wine's console, and is left to it as it is.
if [ -t 2 ]; then
  exec "$wine" "$@"
fi
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for _ in 1 2 3; do
  status=0
  "$wine" "$@" 2>"$errors" || status=$?
  if [ "$status" -eq 0 ] || ! grep -q '^wine client error' "$errors"; then
    break
  fi
  sleep 1
done
cat "$errors" >&2
exit "$status"
