#!/usr/bin/env bash
# The Windows build as its users take it: installed into a scratch prefix, the README's C++
# example built through find_package(lzw12) against the DLL (imported) and the C example
# against the static library (LZW12_STATIC from its CMake target) and through
# pkg-config --static, with mingw-w64, and all run under wine.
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
# The C example through pkg-config --static, as a mingw user links it with no CMake.
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046 # the flags are split into words on purpose
x86_64-w64-mingw32-gcc -std=c11 -Wall -Wextra -Werror $(pkg-config --static --cflags lzw12) \
  "$here/c/main.c" -o "$work/pkg_static.exe" $(pkg-config --static --libs lzw12) -static
"$@" "$work/pkg_static.exe"
for program in "$work/c_static/consumer.exe" "$work/pkg_static.exe"; do
  if x86_64-w64-mingw32-objdump -p "$program" | grep -q 'liblzw12.dll'; then
    echo "the static consumer $(basename "$program") imports liblzw12.dll" >&2
    exit 1
  fi
done
echo "the DLL through its import library, and the static library, serve programs under wine"
