#!/usr/bin/env bash
# The version is written once, in the C header, which CMake and setup.py read; the npm package,
# its lock file, the Debian changelog and the JavaScript page's install line must say the same.
# Usage: versions.sh SOURCE_DIR
set -euo pipefail
root=$1
part() { sed -n "s/^#define LZW12_VERSION_$1 \([0-9]*\)$/\1/p" "$root/include/lzw12/lzw12.h"; }
version="$(part MAJOR).$(part MINOR).$(part PATCH)"
failures=0
check() {
  [ "$2" = "$version" ] || { echo "$1 says '$2', the header $version" >&2; failures=1; }
}
check js/package.json "$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$root/js/package.json")"
# The lock file names the package's own version twice, at its top, before any dependency's.
for own in $(sed -n 's/^ *"version": "\(.*\)",$/\1/p' "$root/js/package-lock.json" | head -n 2); do
  check js/package-lock.json "$own"
done
check packaging/changelog "$(sed -n '1s/^lzw12 (\(.*\)) .*$/\1/p' "$root/packaging/changelog")"
check docs/javascript.md "$(sed -n 's/.*npm install lzw12-\([0-9.]*\)\.tgz.*/\1/p' "$root/docs/javascript.md")"
[ "$failures" = 0 ] && echo "every file says $version"
