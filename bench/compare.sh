#!/usr/bin/env bash
# Times whole processes side by side: lzw12 against compress -b 12 and gzip -1, both
# directions, and prints tables of throughput, lzw12's speed-up over each, compressed size and
# peak memory.
#
# First table: the files of ../shared/corpus concatenated ten times when that folder is
# present, otherwise a generated mix of text-like and binary data. Then one table per class
# of data against compress alone: 200 MB of zero bytes, the numbers 1 to 8,000,000 one a line,
# and 30 MB of random bytes.
# PIN=N runs every tool on processor N alone (taskset), as on a machine with one core.
# Needs: hyperfine, compress (ncompress), gzip, GNU time (/usr/bin/time), cmake and a compiler.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/../shared/corpus"
rounds=${ROUNDS:-5}
runs=${RUNS:-6} # per round

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v compress >/dev/null || missing+=(ncompress)
command -v gzip >/dev/null || missing+=(gzip)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (sudo apt-get install -y ${missing[*]})" >&2
  exit 1
fi

cmake --workflow --preset release >/dev/null
lzw12="$root/build/release/lzw12"
pin=${PIN:+taskset -c $PIN }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/input"
if [ -d "$corpus" ]; then
  source_note="the files of shared/corpus concatenated ten times"
  for _ in $(seq 10); do
    find "$corpus" -maxdepth 1 -type f ! -name '*.md' -print0 | sort -z | xargs -0 cat
  done >"$input"
else
  source_note="a generated mix of text-like and binary data"
  for part in $(seq 8); do
    awk -v seed="$part" 'BEGIN { srand(seed); n = split("the of and a to in is was that for it with as his on be at by had not", w);
      for (i = 0; i < 400000; i++) printf "%s%s", w[int(rand() * n) + 1], (rand() < 0.1 ? "\n" : " ") }'
    head -c 1000000 /dev/urandom
  done >"$input"
fi
size=$(stat -c %s "$input")

# Prints one table for `input`: lzw12 against the tools given, both directions, each tool's
# figure the mean of its median per round, so that a slow spell of a shared machine does not
# fall on one tool alone.
#   compare INPUT ROUNDS RUNS TOOL... where a tool is lzw12, compress or gzip
compare() {
  local input=$1 rounds=$2 runs=$3
  shift 3
  local size names=() commands=() sizes=() memory=() tool
  size=$(stat -c %s "$input")
  for tool in "$@"; do
    case $tool in
      lzw12)
        "$lzw12" -c "$input" "$input.lzw" >/dev/null
        names+=("lzw12 -c" "lzw12 -d")
        commands+=("$pin$lzw12 -c $input /dev/null" "$pin$lzw12 -d $input.lzw /dev/null")
        sizes+=("$(stat -c %s "$input.lzw")") ;;
      compress)
        compress -b 12 -c "$input" >"$input.Z" || [ $? -eq 2 ] # 2: the output is not smaller
        names+=("compress -b 12 -c" "compress -d -c")
        commands+=("${pin}compress -b 12 -c $input" "${pin}compress -d -c $input.Z")
        sizes+=("$(stat -c %s "$input.Z")") ;;
      gzip)
        gzip -1 -c "$input" >"$input.gz"
        names+=("gzip -1 -c" "gzip -d -c")
        commands+=("${pin}gzip -1 -c $input" "${pin}gzip -d -c $input.gz")
        sizes+=("$(stat -c %s "$input.gz")") ;;
    esac
  done
  local round
  for round in $(seq "$rounds"); do
    # -i: compress exits 2 when its output is not smaller, as on random bytes.
    hyperfine -N -i --warmup 2 --runs "$runs" --output=null --export-csv "$work/round$round.csv" \
      "${commands[@]}" >/dev/null 2>"$work/hyperfine.log" || { cat "$work/hyperfine.log" >&2; exit 1; }
  done
  local command
  for command in "${commands[@]}"; do
    # shellcheck disable=SC2086 # the command is split into its words on purpose
    memory+=("$( { /usr/bin/time -f %M $command >/dev/null; } 2>&1 | tail -n 1)")
  done
  printf '| %-18s | %8s | %14s | %15s | %15s |\n' tool MB/s "lzw12 speed-up" "compressed B" "peak memory KiB"
  printf '|%s|%s|%s|%s|%s|\n' "--------------------" "----------" "----------------" "-----------------" "-----------------"
  # Commands go compress, decompress per tool; the rows go all compressions, then all
  # decompressions, each against lzw12's.
  head -q -n "$((${#commands[@]} + 1))" "$work"/round*.csv | grep -v '^command,' |
    awk -F, -v size="$size" -v count="${#commands[@]}" \
    -v names="$(IFS='|'; echo "${names[*]}")" -v sizes="$(IFS='|'; echo "${sizes[*]}")" \
    -v memory="$(IFS='|'; echo "${memory[*]}")" '
    BEGIN { split(names, name, "|"); split(sizes, bytes, "|"); split(memory, peak, "|") }
    { command = (NR - 1) % count + 1; median[command] += $4; rounds[command]++ }
    END {
      for (i = 1; i <= count; i++) rate[i] = size / (median[i] / rounds[i]) / 1e6
      for (direction = 1; direction <= 2; direction++)
        for (i = direction; i <= count; i += 2)
          printf "| %-18s | %8.1f | %13.2fx | %15d | %15d |\n", name[i], rate[i],
            rate[direction] / rate[i], bytes[int((i + 1) / 2)], peak[i]
    }'
  rm -f "$work"/round*.csv "$input".lzw "$input".Z "$input".gz
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')${PIN:+, every tool on processor $PIN}"
# The text matching loop's speed depends on where it falls in its cache line (see
# string_index.cpp): its first instruction loads the next input byte.
loop=$(objdump -d --no-show-raw-insn -C "$lzw12" |
  awk '/<lzw12::string_index::select.*>:$/ { inside = 1 }
       inside && !found && /movzbl +\(%rsi\)/ { print $1; found = 1 }')
[ -n "$loop" ] && echo "text matching loop at offset $((0x${loop%:} % 64)) of its cache line"
echo
echo "input: $source_note, $size bytes; $rounds rounds of $runs runs; outputs to /dev/null"
compare "$input" "$rounds" "$runs" lzw12 compress gzip
rm -f "$input"

# Classes of data where strings behave unlike the corpus average: very long (zero bytes),
# long and regular (numbers), and never more than two bytes (random bytes).
class_rounds=${CLASS_ROUNDS:-3}
class_runs=${CLASS_RUNS:-4}
head -c 200000000 /dev/zero >"$work/zeros"
seq 1 8000000 >"$work/numbers"
head -c 30000000 /dev/urandom >"$work/random"
for class in "zeros:200 MB of zero bytes" "numbers:seq 1 8000000" "random:30 MB of random bytes"; do
  echo
  echo "input: ${class#*:}; $class_rounds rounds of $class_runs runs; outputs to /dev/null"
  compare "$work/${class%%:*}" "$class_rounds" "$class_runs" lzw12 compress
  rm -f "$work/${class%%:*}"
done
