#!/usr/bin/env bash
# Runs the examples of the README and docs/ that are marked for it (a fenced block whose info
# string is "sh tested"), each in a scratch directory of its own, with the built program first
# on PATH and the built Python module on PYTHONPATH, so that what the pages show works.
# Usage: docs_examples.sh SOURCE_DIR PROGRAM_DIR PYTHON_MODULE_DIR
set -euo pipefail
source=$1 programs=$2 python=$3
failures=0
ran=0
for page in "$source/README.md" "$source"/docs/*.md; do
  # Each example as one record: its first line number, then its text.
  while IFS= read -r -d '' example; do
    line=${example%%$'\n'*}
    body=${example#*$'\n'}
    work=$(mktemp -d)
    ran=$((ran + 1))
    if ! (cd "$work" && PATH="$programs:$PATH" PYTHONPATH="$python" bash -euo pipefail -c "$body") \
      >"$work/log" 2>&1; then
      echo "FAILED: ${page#"$source"/}:$line" >&2
      cat "$work/log" >&2
      failures=$((failures + 1))
    fi
    rm -rf "$work"
  done < <(awk '
    /^```sh tested$/ { inside = 1; text = NR "\n"; next }
    inside && /^```$/ { inside = 0; printf "%s%c", text, 0; next }
    inside { text = text $0 "\n" }' "$page")
done
[ "$ran" -gt 0 ] || { echo "no example marked \"sh tested\"" >&2; exit 1; }
echo "$ran examples ran, $failures failed"
[ "$failures" -eq 0 ]
