#!/usr/bin/env bash
# Times whole processes side by side on one input: lzw12 against compress -b 12 and gzip -1,
# both directions, in one hyperfine run, and prints one table of throughput, ratio to lzw12,
# compressed size and peak memory.
#
# Input: the files of ../shared/corpus concatenated ten times when that folder is present,
# otherwise a generated mix of text-like and binary data.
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

"$lzw12" -c "$input" "$work/input.lzw" >/dev/null
compress -b 12 -c "$input" >"$work/input.Z"
gzip -1 -c "$input" >"$work/input.gz"

names=("lzw12 -c" "compress -b 12 -c" "gzip -1 -c" "lzw12 -d" "compress -d -c" "gzip -d -c")
commands=("$lzw12 -c $input /dev/null" "compress -b 12 -c $input" "gzip -1 -c $input"
          "$lzw12 -d $work/input.lzw /dev/null" "compress -d -c $work/input.Z" "gzip -d -c $work/input.gz")
sizes=("$(stat -c %s "$work/input.lzw")" "$(stat -c %s "$work/input.Z")" "$(stat -c %s "$work/input.gz")")
sizes+=("${sizes[@]}")

# Several rounds over all commands, so that a slow spell of a shared machine does not fall on
# one tool alone; each tool's figure is the mean of its median per round.
for round in $(seq "$rounds"); do
  hyperfine -N --warmup 2 --runs "$runs" --output=null --export-csv "$work/round$round.csv" \
    "${commands[@]}" >/dev/null 2>"$work/hyperfine.log" || { cat "$work/hyperfine.log" >&2; exit 1; }
done

memory=()
for command in "${commands[@]}"; do
  # shellcheck disable=SC2086 # the command is split into its words on purpose
  memory+=("$( { /usr/bin/time -f %M $command >/dev/null; } 2>&1 | tail -n 1)")
done

echo "input: $source_note, $size bytes; $rounds rounds of $runs runs; outputs to /dev/null"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
printf '| %-18s | %8s | %14s | %15s | %15s |\n' tool MB/s "lzw12 speed-up" "compressed B" "peak memory KiB"
printf '|%s|%s|%s|%s|%s|\n' "--------------------" "----------" "----------------" "-----------------" "-----------------"
cat "$work"/round*.csv | grep -v '^command,' | awk -F, -v size="$size" -v count="${#commands[@]}" \
  -v names="$(IFS='|'; echo "${names[*]}")" -v sizes="$(IFS='|'; echo "${sizes[*]}")" \
  -v memory="$(IFS='|'; echo "${memory[*]}")" '
  BEGIN { split(names, name, "|"); split(sizes, bytes, "|"); split(memory, peak, "|") }
  { tool = (NR - 1) % count + 1; median[tool] += $4; rounds[tool]++ }
  END {
    for (i = 1; i <= count; i++) rate[i] = size / (median[i] / rounds[i]) / 1e6
    for (i = 1; i <= count; i++) {
      base = i <= 3 ? rate[1] : rate[4]
      printf "| %-18s | %8.1f | %13.2fx | %15d | %15d |\n", name[i], rate[i], base / rate[i], bytes[i], peak[i]
    }
  }'
