#!/usr/bin/env bash
# The Windows build as its users take it: installed into a scratch prefix, the README's C++
# example built through find_package(lzw12) against the DLL (imported) and the C example
# against the static library (LZW12_STATIC from its CMake target), with mingw-w64, and both
# run under wine.
# Usage: windows.sh BUILD_DIR SOURCE_DIR TOOLCHAIN_FILE RUNNER...
set -euo pipefail
build=$1 source=$2 toolchain=$3
shift 3
here="$source/tests/consumers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for consumer in cxx c_static; do
  cmake -S "$here/$consumer" -B "$work/$consumer" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -Dlzw12_DIR="$work/prefix/lib/cmake/lzw12" >/dev/null
  cmake --build "$work/$consumer" >/dev/null
done
# A DLL is found beside the program that loads it.
cp "$work/prefix/bin/liblzw12.dll" "$work/cxx/"
"$@" "$work/cxx/consumer.exe"
"$@" "$work/c_static/consumer.exe"
if x86_64-w64-mingw32-objdump -p "$work/c_static/consumer.exe" | grep -q 'liblzw12.dll'; then
  echo "the static consumer imports liblzw12.dll" >&2
  exit 1
fi
echo "the DLL through its import library, and the static library, serve programs under wine"
