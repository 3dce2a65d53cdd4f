#!/usr/bin/env bash
# sqlite-windows.sh [CACHE_DIR]: makes SQLite's amalgamation (sqlite3.c and
# sqlite3.h) for the Windows lister from Debian's own source package, of the
# same version as the system's libsqlite3. Debian has no SQLite for mingw, so
# the Windows build compiles this file itself.
#
# Everything goes into CACHE_DIR (build/sqlite-src by default), never into
# the tree: the source package, its build, and amalgamation/ with the two
# files and the version they came from. A cache of the right version is kept.
# apt-get source needs a deb-src entry: as root, one is added beside each
# deb entry that has none. Fails, naming the cause, when the source cannot
# be had; the Windows build then goes without --db.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-$root/build/sqlite-src}
out=$cache/amalgamation
fail() {
  echo "sqlite-windows: $*" >&2
  exit 1
}

version=$(dpkg-query -W -f='${source:Version}' \
  "libsqlite3-0:$(dpkg --print-architecture)" 2>/dev/null) ||
  fail "libsqlite3-0 is not installed, so there is no version to match"
if [[ -f $out/sqlite3.c && -f $out/sqlite3.h &&
  $(cat "$out/VERSION" 2>/dev/null) == "$version" ]]; then
  exit 0
fi

# tclsh runs the amalgamation's generator; dpkg-source unpacks the package.
bash "$root/scripts/ensure-packages.sh" tcl dpkg-dev gcc make xz-utils >&2

# Source entries for the system's binary ones, in a file of our own.
has_source() { [[ -n $(apt-cache showsrc sqlite3 2>/dev/null) ]]; }
add_source_entries() {
  local list=/etc/apt/sources.list.d/kyv-quenrix-deb-src
  shopt -s nullglob
  # deb822 files: each stanza whose Types has deb but not deb-src, again
  # with Types deb-src.
  local stanzas
  stanzas=$(awk '
    function flush() {
      if (stanza != "" && types ~ /(^| )deb( |$)/ && types !~ /deb-src/) {
        if (count++ > 0) print ""
        printf "Types: deb-src\n%s", stanza
      }
      stanza = ""; types = ""
    }
    /^[ \t]*$/ { flush(); next }
    /^#/ { next }
    /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types); next }
    { stanza = stanza $0 "\n" }
    END { flush() }
  ' /dev/null /etc/apt/sources.list.d/*.sources)
  [[ -z $stanzas ]] || printf '%s\n' "$stanzas" >"$list.sources"
  # One-line files: each deb line, again as deb-src.
  local lines
  local files=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file && $file != "$list.list" ]] && files+=("$file")
  done
  lines=$( ((${#files[@]} == 0)) || sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "${files[@]}")
  [[ -z $lines ]] || printf '%s\n' "$lines" >"$list.list"
  [[ -n $stanzas$lines ]] || fail "no apt sources to add deb-src entries beside"
  echo "sqlite-windows: added deb-src entries in $list.*" >&2
}
if ! has_source; then
  apt-get update -qq >/dev/null 2>&1 || true
fi
if ! has_source; then
  [[ $(id -u) -eq 0 ]] ||
    fail "apt has no source packages; add a deb-src entry beside your deb one" \
      "(or run this as root), then apt-get update"
  add_source_entries
  apt-get update -qq >/dev/null || fail "apt-get update failed"
  has_source || fail "apt still finds no source package sqlite3"
fi

work=$cache/work
rm -rf "$work" && mkdir -p "$work"
# The system's version, or the one the sources have when that is gone.
(cd "$work" && apt-get source -qq "sqlite3=$version" >"$work/fetch.log" 2>&1) || {
  echo "sqlite-windows: no source of sqlite3 $version; taking the current one" >&2
  (cd "$work" && apt-get source -qq sqlite3 >"$work/fetch.log" 2>&1) || {
    tail -5 "$work/fetch.log" >&2
    fail "apt-get source sqlite3 failed"
  }
  version=$(cd "$work" && ls ./*.dsc | sed 's/^.*sqlite3_//; s/\.dsc$//')
}
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
[[ -n $src ]] || fail "apt-get source unpacked no sqlite3-* folder"

# The amalgamation only: configure, then the one make target.
(cd "$src" && ./configure >"$work/configure.log" 2>&1) || {
  tail -20 "$work/configure.log" >&2
  fail "SQLite's configure failed"
}
(cd "$src" && make -j 4 sqlite3.c >"$work/make.log" 2>&1) || {
  tail -20 "$work/make.log" >&2
  fail "make sqlite3.c failed"
}
mkdir -p "$out"
cp "$src/sqlite3.c" "$src/sqlite3.h" "$out/"
echo "$version" >"$out/VERSION"
rm -rf "$work"
echo "sqlite-windows: SQLite $version amalgamation in $out" >&2
