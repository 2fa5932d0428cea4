#!/usr/bin/env bash
# lzw12.exe run as a Windows user would, under wine: the format's bytes, a round trip of the
# test data, console text with CR LF, the exit statuses, an existing output replaced whole or
# kept when a run fails (a full disk among the reasons, and a damaged stream over a file), a
# stream that ends inside a code, the output that is the input refused under every alias
# Windows has (other case, a drive path, a hard link, a symbolic link), a name beyond ASCII, a
# name too long for the temporary's suffix, compressed data refused on a console, a path
# beyond 260 characters, - for the standard streams however the shell opened them, and dialogue
# answers ended by carriage returns on a pipe that stays open.
# Usage: windows_command.sh RUNNER... -- PROGRAM TEST_DATA [HOST_PROGRAM]
# With HOST_PROGRAM (a build of lzw12 for this machine), every stream is compared with its own.
set -euo pipefail
runner=()
while [ "$1" != -- ]; do runner+=("$1"); shift; done
shift
program=$1 data=$2 host=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
run() { "${runner[@]}" "$program" "$@"; }

# Exit status and standard output of one run.
expect() {
  local status=$1 output=$2
  shift 2
  local got=0
  run "$@" >stdout 2>stderr || got=$?
  [ "$got" = "$status" ] || fail "$*: exit status $got, not $status ($(cat stderr))"
  [ "$(cat stdout)" = "$output" ] || fail "$*: printed $(od -c stdout | head -3)"
}

printf 'abababababab' >a.txt
cr=$'\r'
ok="Compressing finished successfully!$cr"
expect 0 "$ok" -c a.txt a.lzw
[ "$(od -An -tx1 a.lzw | tr -d ' \n')" = 612006002110014110 ] || fail "a.lzw: $(od -An -tx1 a.lzw)"
expect 0 "Decompressing finished successfully!$cr" -d a.lzw back.txt
cmp -s a.txt back.txt || fail "a.lzw decompressed to something else"

# A host program that was asked for but is not there fails the run, rather than its comparison
# passing unseen.
if [ -n "$host" ] && [ ! -x "$host" ]; then
  fail "no $host to compare the streams with"
fi
for file in "$data"/*; do
  name=$(basename "$file")
  run -c "$file" "$name.lzw" >/dev/null 2>&1 || fail "$name: compressing"
  run -d "$name.lzw" "$name.out" >/dev/null 2>&1 || fail "$name: decompressing"
  cmp -s "$file" "$name.out" || fail "$name: not the same after a round trip"
  if [ -x "$host" ]; then
    "$host" -c "$file" "$name.host" >/dev/null
    cmp -s "$name.lzw" "$name.host" || fail "$name: a stream other than the host build's"
  fi
done

expect 255 $'Enter the first letter of the operation (c - compressing; d - decompressing):Enter name of Input File:\r\nEnter name of Output File:\r\nError: can\'t recognize this operation!..\r' -x a.txt b
expect 255 $'Error: can\'t open file with name missing!..\r' -c missing out
printf 'a' >one
expect 1 "Decompressing finished UNsuccessfully!$cr" -d one out

# Never the input under another name, and nothing written to it.
ln a.txt hard.txt
ln -s a.txt link.txt
for alias in A.TXT "Z:$(pwd | tr / '\\')\\a.txt" hard.txt link.txt; do
  expect 255 "Error: output file with name $alias is the input file!..$cr" -c a.txt "$alias"
done
[ "$(cat a.txt)" = abababababab ] || fail "the input changed"

# An existing output is replaced whole, a failed run keeps its old bytes, and a file of two
# links is written in place; no temporary is left beside any output.
printf 'old content' >old.lzw
expect 0 "$ok" -c a.txt old.lzw
cmp -s a.lzw old.lzw || fail "an existing output: $(od -c old.lzw | head -3)"
printf 'old content' >kept.lzw
expect 1 "Compressing finished UNsuccessfully!$cr" -c "$data" kept.lzw
[ "$(cat kept.lzw)" = 'old content' ] || fail "a failed run over an existing output"
ln kept.lzw linked.lzw
expect 0 "$ok" -c a.txt kept.lzw
cmp -s a.lzw linked.lzw || fail "a file of two links is not written in place"
left=$(ls -A | grep -e '\.lzw12-' || true)
[ -z "$left" ] || fail "temporaries left: $left"

# A stream that ends inside a code fails after its whole codes, which a new name keeps; over an
# existing file the old bytes stay, and the reason says how to salvage.
head -c 4 a.lzw >cut.lzw
expect 1 "Decompressing finished UNsuccessfully!$cr" -d cut.lzw cut.out
[ "$(cat cut.out)" = ab ] || fail "a cut stream's whole codes: $(od -c cut.out | head -3)"
printf '\141\360' >padded.lzw
expect 1 "Decompressing finished UNsuccessfully!$cr" -d padded.lzw padded.out
printf 'old content' >kept.out
expect 1 "Decompressing finished UNsuccessfully!$cr" -d cut.lzw kept.out
[ "$(cat kept.out)" = 'old content' ] || fail "a cut stream's salvage over an existing file"
grep -q 'kept.out keeps its old bytes (decompress into a new name' stderr ||
  fail "the reason for keeping the old bytes: $(cat stderr)"

# A disk that fills (here a limit on the file's size) keeps nothing, in either direction: an
# existing output keeps its old bytes, a new name stays absent, no temporary stays.
head -c 300000 /dev/urandom >noise
"${runner[@]}" "$program" -c noise noise.lzw >/dev/null 2>&1 || fail "noise: compressing"
for operation in -c -d; do
  input=noise
  [ "$operation" = -d ] && input=noise.lzw
  printf 'old content' >full.out
  got=0
  (ulimit -f 100 && trap '' XFSZ && run "$operation" "$input" full.out >/dev/null 2>&1) || got=$?
  [ "$got" = 1 ] || fail "$operation onto a full disk: exit status $got, not 1"
  [ "$(cat full.out)" = 'old content' ] || fail "$operation onto a full disk: the old bytes"
  got=0
  (ulimit -f 100 && trap '' XFSZ && run "$operation" "$input" new.out >/dev/null 2>&1) || got=$?
  [ "$got" = 1 ] && [ ! -e new.out ] || fail "$operation onto a full disk: a new name ($got)"
done
left=$(ls -A | grep -e '\.lzw12-' || true)
[ -z "$left" ] || fail "temporaries left: $left"

# A name too long for the temporary's suffix still gets a temporary: the name appears only
# when the run has finished.
long_name=$(printf 'n%.0s' $(seq 1 249))
mkfifo slow
run -c - "$long_name" <slow >/dev/null 2>&1 &
writer=$!
exec 4>slow
cat noise >&4
sleep 2
temporary=$(ls -A | grep -e '^\.n*~\.lzw12-' || true)
[ -n "$temporary" ] && [ ! -e "$long_name" ] || fail "a long name is written in place"
exec 4>&-
wait "$writer" || fail "a long name: exit status $?"
cmp -s noise.lzw "$long_name" || fail "a long name: not the stream"

# Compressed data is refused on a console, before anything is read; plain data may go there.
# Wine draws the console with escape sequences, a blank among them, so a word is looked for.
got=0
script -qec "${runner[*]} $program -c a.txt -" /dev/null >console.txt 2>&1 || got=$?
[ "$got" = 255 ] || fail "compressing onto a console: exit status $got, not 255"
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' console.txt | grep -q 'terminal;' ||
  fail "compressing onto a console: $(od -c console.txt | head -5)"

cp a.txt 'grüße, ça va.txt'
expect 0 "$ok" -c 'grüße, ça va.txt' 'grüße.lzw'
cmp -s a.lzw 'grüße.lzw' || fail "a name beyond ASCII"

long=$(printf 'd%.0s' $(seq 1 60))
long="$long/$long/$long/$long/$long"
mkdir -p "$long"
cp a.txt "$long/x.txt"
expect 0 "$ok" -c "$long/x.txt" "$long/x.lzw"
cmp -s a.lzw "$long/x.lzw" || fail "a path of ${#long} characters"

[ "$(run -c - - <a.txt 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 612006002110014110 ] ||
  fail "- for standard input and output"
[ "$(run -d - - <a.lzw 2>/dev/null)" = abababababab ] || fail "- to decompress"

# - is standard output however the shell opened it, a file included, whose handle wine cannot
# query the usual way: never a file named -, and no text in the data.
run -c a.txt - >dash.lzw 2>/dev/null || fail "- onto a file: exit status $?"
cmp -s a.lzw dash.lzw || fail "- onto a file: $(od -c dash.lzw | head -3)"
[ ! -e ./- ] || fail "- became a file named -"
run -d - dash.txt <a.lzw >/dev/null 2>&1 || fail "- from a file: exit status $?"
cmp -s a.txt dash.txt || fail "- from a file decompressed to something else"
got=0
run -c a.lzw - >>a.lzw 2>/dev/null || got=$?
[ "$got" = 255 ] || fail "- appending to the input: exit status $got, not 255"
cmp -s a.lzw dash.lzw || fail "- appending to the input changed it"

# A carriage return ends an answer at once, as any white space does, on a pipe that stays
# open: nothing waits to see whether a line feed follows.
mkfifo answers
exec 3<>answers
printf 'c\ra.txt\rcr.lzw\r' >&3
got=0
timeout 120 "${runner[@]}" "$program" <answers >stdout 2>&1 || got=$?
exec 3>&-
[ "$got" = 0 ] || fail "answers ended by carriage returns: exit status $got"
cmp -s a.lzw cr.lzw || fail "answers ended by carriage returns: no a.lzw"

[ "$failures" = 0 ] || exit 1
echo "lzw12.exe under wine: bytes, round trips, statuses, aliases, names and - as on Linux"
