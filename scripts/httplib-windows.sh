#!/usr/bin/env bash
# httplib-windows.sh [CACHE_DIR]: takes cpp-httplib's header (httplib.h,
# header-only as its authors ship it) for the Windows lister's --serve from
# Debian's own source package, of the same version as the system's
# libcpp-httplib-dev, with Debian's patches applied. Debian has no
# cpp-httplib for mingw (its package is a header and a shared library for
# Linux), so the Windows build compiles the header itself, with Winsock.
#
# Everything goes into CACHE_DIR (build/httplib-src by default), never into
# the tree: the source package while it is unpacked, and include/ with the
# header and the version it came from. A cache of the right version is
# kept. apt-get source needs a deb-src entry: scripts/sqlite-windows.sh
# adds them (run it first). Fails, naming the cause, when the source cannot
# be had; the Windows build then goes without --serve.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-$root/build/httplib-src}
out=$cache/include
fail() {
  echo "httplib-windows: $*" >&2
  exit 1
}

version=$(dpkg-query -W -f='${source:Version}' \
  "libcpp-httplib-dev:$(dpkg --print-architecture)" 2>/dev/null) ||
  fail "libcpp-httplib-dev is not installed, so there is no version to match"
if [[ -f $out/httplib.h && $(cat "$out/VERSION" 2>/dev/null) == "$version" ]]; then
  exit 0
fi

# dpkg-source unpacks the package and applies its patches.
bash "$root/scripts/ensure-packages.sh" dpkg-dev xz-utils >&2
[[ -n $(apt-cache showsrc cpp-httplib 2>/dev/null) ]] ||
  fail "apt has no source package cpp-httplib; run scripts/sqlite-windows.sh" \
    "(which adds deb-src entries) or add a deb-src entry, then apt-get update"

work=$cache/work
rm -rf "$work" && mkdir -p "$work"
(cd "$work" && apt-get source -qq "cpp-httplib=$version" >"$work/fetch.log" 2>&1) || {
  tail -5 "$work/fetch.log" >&2
  fail "apt-get source cpp-httplib=$version failed"
}
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'cpp-httplib-*' | head -n 1)
[[ -n $src && -f $src/httplib.h ]] || fail "apt-get source unpacked no cpp-httplib-*/httplib.h"
mkdir -p "$out"
cp "$src/httplib.h" "$src/LICENSE" "$out/"
echo "$version" >"$out/VERSION"
rm -rf "$work"
echo "httplib-windows: cpp-httplib $version header in $out" >&2
