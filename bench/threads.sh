#!/usr/bin/env bash
# Whole processes, file to file, pinned to the first N processors (PROCESSORS, default 8):
# lzw12 --threads=1, 2, 4 and 8 into a file and to standard output against the one-thread run
# and compress -b 12, beside pigz -1 and zstd -1 on as many threads, on the corpus ten times
# over (when ../shared/corpus is there), 1 GB of text, 1 GB of zero bytes and 256 MB of random
# bytes. Prints the median wall time of ROUNDS runs (default 3), the speed-up over one thread,
# the size against the one-thread stream, peak memory, and each stream decoded back and
# compared. Asserts nothing.
# Needs: GNU time (/usr/bin/time), taskset, compress (ncompress), pigz, zstd, cmake.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/../shared/corpus"
rounds=${ROUNDS:-3}
processors=${PROCESSORS:-8}
pin="taskset -c 0-$((processors - 1))"

for tool in /usr/bin/time compress pigz zstd taskset; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
cmake --workflow --preset release >/dev/null
lzw12="$root/build/release/lzw12"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median of `rounds` runs of a command: "seconds peak_KiB".
measure() {
  local runs=()
  for _ in $(seq "$rounds"); do
    /usr/bin/time -f '%e %M' -o "$work/time" $pin "$@" >/dev/null 2>&1
    runs+=("$(tail -1 "$work/time")")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

inputs=()
if [ -d "$corpus" ]; then
  for _ in $(seq 10); do
    find "$corpus" -maxdepth 1 -type f ! -name '*.md' -print0 | sort -z | xargs -0 cat
  done >"$work/corpus"
  inputs+=(corpus)
  # 1 GB of the corpus's text files, repeated.
  while [ "$(stat -c %s "$work/text" 2>/dev/null || echo 0)" -lt 1000000000 ]; do
    find "$corpus" -maxdepth 1 -type f -name '*.txt' -print0 | sort -z | xargs -0 cat >>"$work/text"
  done
else
  seq 1 120000000 | head -c 1000000000 >"$work/text"
fi
head -c 1000000000 /dev/zero >"$work/zeros"
head -c 256000000 /dev/urandom >"$work/random"
inputs+=(text zeros random)

echo "pinned to processors 0-$((processors - 1)); median of $rounds runs; seconds, x one thread"
for name in "${inputs[@]}"; do
  input="$work/$name"
  size=$(stat -c %s "$input")
  read -r one one_peak < <(measure "$lzw12" -c "$input" "$work/one.lzw")
  read -r one_out _ < <(measure sh -c "'$lzw12' -c '$input' - > '$work/one-out.lzw'")
  one_size=$(stat -c %s "$work/one.lzw")
  read -r old _ < <(measure sh -c "compress -b 12 -c '$input' > '$work/old.Z'")
  echo "== $name: $size bytes; one thread ${one} s into a file (${one_peak} KiB), ${one_out} s" \
    "to standard output; compress -b 12 ${old} s"
  # Into a file: flushed to the disk before it takes the name. To standard output, redirected to
  # a file: not flushed, as pigz and zstd write.
  for threads in 1 2 4 8; do
    read -r seconds peak < <(measure "$lzw12" "--threads=$threads" -c "$input" "$work/t.lzw")
    read -r out _ < <(measure sh -c "'$lzw12' --threads=$threads -c '$input' - > '$work/out.lzw'")
    "$lzw12" -d "$work/t.lzw" "$work/back" >/dev/null
    cmp -s "$work/back" "$input" && cmp -s "$work/t.lzw" "$work/out.lzw" && same=exact || same=DIFFERS
    awk -v t="$threads" -v s="$seconds" -v one="$one" -v o="$out" -v oo="$one_out" -v old="$old" \
      -v p="$peak" -v z="$(stat -c %s "$work/t.lzw")" -v oz="$one_size" -v same="$same" 'BEGIN {
        printf "  --threads=%d  file %6.2f s %5.2fx  stdout %6.2f s %5.2fx one thread %5.2fx compress" \
          "  size %+.3f%%  %7d KiB  %s\n", t, s, one / s, o, oo / o, old / o, 100 * (z / oz - 1), p, same }'
  done
  read -r pigz_s _ < <(measure sh -c "pigz -1 -p $processors -c '$input' > '$work/p.gz'")
  read -r zstd_s _ < <(measure zstd -1 -q -f "-T$processors" "$input" -o "$work/z.zst")
  echo "  pigz -1 -p $processors ${pigz_s} s; zstd -1 -T$processors ${zstd_s} s"
done
