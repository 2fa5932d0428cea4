#!/usr/bin/env bash
# Soak run, not part of CI: compresses a stream larger than 4 GiB made on the fly, decompresses
# it again through a pipe, compares checksums and prints the peak memory of both processes.
# Usage: bench/soak.sh [GiB]   (default 4.5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/../shared/corpus"
gib=${1:-4.5}
bytes=$(awk -v g="$gib" 'BEGIN { printf "%.0f", g * 1024 * 1024 * 1024 }')

cmake --workflow --preset release >/dev/null
lzw12="$root/build/release/lzw12"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/packed" "$work/restored"

# Text and binary taken turn about: the corpus when it is present, else generated text and
# random bytes; either way repeated until the stream is long enough.
produce() {
  if [ -d "$corpus" ]; then
    while :; do find "$corpus" -maxdepth 1 -type f ! -name '*.md' -print0 | sort -z | xargs -0 cat; done
  else
    while :; do
      seq 1 200000 | awk '{ printf "%s line %d of the soak stream\n", ($1 % 7 ? "text" : "data"), $1 }'
      head -c 1000000 /dev/urandom
    done
  fi 2>/dev/null | head -c "$bytes" # the producers end on a broken pipe once head has enough
}

echo "soak: $bytes bytes through lzw12 -c and lzw12 -d"
start=$(date +%s)
produce | tee >(sha256sum | cut -d' ' -f1 >"$work/in.sum") |
  /usr/bin/time -f '%M' -o "$work/compress.mem" "$lzw12" -c /dev/stdin "$work/packed" >"$work/compress.log" &
/usr/bin/time -f '%M' -o "$work/decompress.mem" "$lzw12" -d "$work/packed" "$work/restored" >"$work/decompress.log" &
sha256sum <"$work/restored" | cut -d' ' -f1 >"$work/out.sum"
wait
sleep 1 # the checksum of the input is written by a process substitution
seconds=$(($(date +%s) - start))

tail -c 60 "$work/compress.log" | tr '\r' '\n' | grep -a finished
tail -c 60 "$work/decompress.log" | tr '\r' '\n' | grep -a finished
echo "input checksum    $(cat "$work/in.sum")"
echo "restored checksum $(cat "$work/out.sum")"
echo "peak memory: compress $(cat "$work/compress.mem") KiB, decompress $(cat "$work/decompress.mem") KiB"
echo "time: $seconds s for both, side by side"
if [ "$(cat "$work/in.sum")" = "$(cat "$work/out.sum")" ]; then echo "soak: identical"; else echo "soak: DIFFERENT"; exit 1; fi
