#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, then builds and runs two programs against
# it: one in C++ found through find_package(lzw12 CONFIG), one in C through pkg-config. Their
# sources are the README's library examples, which must match them byte for byte.
# Usage: run.sh BUILD_DIR SOURCE_DIR [COMPILER_FLAGS]
set -euo pipefail
build=$1
source=$2
flags=${3:-}
here="$source/tests/consumers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The README shows each example after a line naming its file here.
for example in cxx/main.cpp c/main.c; do
  awk -v marker="<!-- example: tests/consumers/$example -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$source/README.md" >"$work/readme_example"
  cmp "$work/readme_example" "$here/$example" ||
    { echo "README example differs from tests/consumers/$example" >&2; exit 1; }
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
