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
exec "$wine" "$@"
