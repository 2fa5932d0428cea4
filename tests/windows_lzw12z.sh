#!/usr/bin/env bash
# lzw12z.exe under wine, as a Windows user runs it: a filter from standard input to standard
# output both ways, files into NAME.lzw and back with the input removed and its time kept,
# several files at once, a name without the suffix skipped with status 2, and unlzw12.exe (a
# copy, as the zip holds it) decompressing by its name.
# Usage: windows_lzw12z.sh RUNNER... -- PROGRAM
set -euo pipefail
runner=()
while [ "$1" != -- ]; do runner+=("$1"); shift; done
shift
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
run() { "${runner[@]}" "$program" "$@"; }

seq 1 30000 >notes.txt
head -c 200000 /dev/urandom >bytes.bin
cp notes.txt plain.txt
touch -d '2020-01-02 03:04:05' notes.txt

run <plain.txt >piped.lzw || fail "the filter's compression"
run -d <piped.lzw >piped.txt || fail "the filter's decompression"
cmp -s piped.txt plain.txt || fail "the filter's round trip"

run notes.txt bytes.bin || fail "two files"
[ ! -e notes.txt ] && [ -e notes.txt.lzw ] && [ -e bytes.bin.lzw ] || fail "the inputs replaced"
[ "$(stat -c %Y notes.txt.lzw)" = "$(date -d '2020-01-02 03:04:05' +%s)" ] || fail "the time kept"
cp "$program" unlzw12.exe
"${runner[@]}" ./unlzw12.exe notes.txt.lzw || fail "unlzw12.exe"
cmp -s notes.txt plain.txt || fail "the file back"
status=0
run -d plain.txt 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "a name without the suffix: status $status, not 2"

[ "$failures" = 0 ] || exit 1
echo "lzw12z.exe under wine: filter, files, times, unlzw12.exe and statuses as on Linux"
