#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, then builds and runs programs against it: one
# in C++ found through find_package(lzw12 CONFIG), one in C through pkg-config, the same linked
# to the static library by hand and through pkg-config --static, and in a C-only CMake project
# on the static library. Their sources are the examples of docs/library.md, which must match
# them byte for byte. Then the headers: the C one compiles as C89,
# C99, C11 and C17, pedantic, and the C++ one says plainly that it needs C++20.
# Usage: run.sh BUILD_DIR SOURCE_DIR [COMPILER_FLAGS]
set -euo pipefail
build=$1
source=$2
flags=${3:-}
here="$source/tests/consumers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# docs/library.md shows each example after a line naming its file here.
for example in cxx/main.cpp c/main.c; do
  awk -v marker="<!-- example: tests/consumers/$example -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$source/docs/library.md" >"$work/readme_example"
  cmp "$work/readme_example" "$here/$example" ||
    { echo "docs/library.md's example differs from tests/consumers/$example" >&2; exit 1; }
done

cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$here/cxx" -B "$work/cxx" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" \
  >/dev/null
cmake --build "$work/cxx" >/dev/null
"$work/cxx/consumer"

pc_file=$(find "$work/prefix" -name lzw12.pc)
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc_file")
libdir=$(pkg-config --variable=libdir lzw12)
# shellcheck disable=SC2046,SC2086 # the flags are split into words on purpose
cc -std=c11 -Wall -Wextra -Werror $flags "$here/c/main.c" -o "$work/c_consumer" \
  $(pkg-config --cflags --libs lzw12) -Wl,-rpath,"$libdir"
"$work/c_consumer"
# The static library by hand, as the README gives it: the program runs with no path to a
# shared one.
# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror $flags "$here/c/main.c" -o "$work/c_static_consumer" \
  $(pkg-config --cflags lzw12) "$libdir/liblzw12.a" -lstdc++
"$work/c_static_consumer"

# Through pkg-config --static, linked static whole: no shared library at all (but under the
# sanitizers, whose runtimes are shared only).
whole_static=-static
case $flags in *-fsanitize=*) whole_static= ;; esac
# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror $flags $(pkg-config --static --cflags lzw12) "$here/c/main.c" \
  -o "$work/c_pkg_static_consumer" $(pkg-config --static --libs lzw12) $whole_static \
  -Wl,-rpath,"$libdir"
"$work/c_pkg_static_consumer"

cmake -S "$here/c_static" -B "$work/c_static" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_C_FLAGS="$flags" >/dev/null
cmake --build "$work/c_static" >/dev/null
"$work/c_static/consumer"

printf '#include <lzw12/lzw12.h>\nint main(void) { return lzw12_version_number() == 0; }\n' \
  >"$work/header.c"
for standard in c89 c99 c11 c17; do
  cc -std=$standard -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$work/prefix/include" \
    "$work/header.c"
done
printf '#include <lzw12/lzw12.hpp>\n' >"$work/header.cpp"
if c++ -std=c++17 -fsyntax-only -I"$work/prefix/include" "$work/header.cpp" 2>"$work/cxx17.log"; then
  echo "lzw12.hpp compiled as C++17" >&2
  exit 1
fi
grep -q 'needs C++20' "$work/cxx17.log"
echo "headers: C89 to C17 pedantic, and C++20 asked for plainly"

# The Python module, where the build has it: imported from the prefix, the command's bytes.
module=$(find "$work/prefix" -path '*/lzw12/__init__.py' | head -n 1)
if [ -n "$module" ]; then
  printf 'to be or not to be, that is the question' >"$work/plain"
  "$build/lzw12" -c "$work/plain" "$work/plain.lzw" >/dev/null
  PYTHONPATH=$(dirname "$(dirname "$module")") /usr/bin/python3 -c '
import sys, lzw12
plain, packed = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
assert lzw12.compress(plain) == packed and lzw12.decompress(packed) == plain
assert lzw12.__file__.startswith(sys.argv[3])' "$work/plain" "$work/plain.lzw" "$work/prefix"
  echo "python: the installed module gives the command's bytes"
fi
