#!/usr/bin/env bash
# The Windows build as its users take it: installed into a scratch prefix, docs/library.md's C++
# example built through find_package(lzw12) against the DLL (imported) and the C example
# against the static library (LZW12_STATIC from its CMake target) and through
# pkg-config --static, with mingw-w64; a Visual C++ user's C program through lib/lzw12.lib,
# with clang-cl and lld-link; all run under wine. Then the version resources and the texts.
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
# A Visual C++ user's C program, with clang-cl and lld-link for cl and link: the C header, no C
# library, the import library made from the .def, and the DLL beside it.
mkdir "$work/msvc"
clang-cl-14 /nologo /c /Od /GS- /W4 /WX /clang:-ffreestanding /I"$work/prefix/include" \
  /Fo"$work/msvc/main.obj" -- "$here/msvc/main.c" # a path after -- is no option
lld-link /nologo /entry:entry /subsystem:console /nodefaultlib "$work/msvc/main.obj" \
  "$work/prefix/lib/lzw12.lib" /out:"$work/msvc/consumer.exe"
cp "$work/prefix/bin/liblzw12.dll" "$work/msvc/"
"$@" "$work/msvc/consumer.exe" || { echo "the Visual C++ consumer failed: $?" >&2; exit 1; }
exports=$(x86_64-w64-mingw32-objdump -p "$work/prefix/bin/liblzw12.dll" | grep -o -E '\blzw12_[a-z_]+$' | sort -u)
listed=$(awk '/^  lzw12_/ { print $1 }' "$work/prefix/lib/lzw12.def" | sort -u)
[ "$exports" = "$listed" ] || { echo "lzw12.def is not the DLL's C API:"; diff <(echo "$exports") <(echo "$listed"); exit 1; }

# The version resources, read back as Windows reads them.
x86_64-w64-mingw32-gcc -municode -Wall -Werror "$here/version_info.c" -o "$work/version_info.exe" -lversion
"$@" "$work/version_info.exe" "$(pkg-config --modversion lzw12)" "$work/prefix/bin/lzw12.exe" \
  "$work/prefix/bin/liblzw12.dll"

# The texts that Windows' tools show: CR LF throughout.
for text in README-Windows.txt LICENSE lzw12.txt; do
  lines=$(wc -l <"$work/prefix/$text")
  crlf=$(grep -c $'\r$' "$work/prefix/$text")
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || { echo "$text: $crlf of $lines lines end in CR LF" >&2; exit 1; }
done
echo "the DLL through its import libraries (mingw and Visual C++), the static library and"
echo "pkg-config serve programs under wine; version resources and CR LF texts are right"
