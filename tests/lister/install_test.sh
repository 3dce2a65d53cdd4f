#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a user does, and lists the
# sample log with the installed lister; for Windows, makes the CPack zip,
# checks what it holds and lists the sample with the lister unpacked from it.
# usage: install_test.sh EMULATOR CMAKE CPACK BUILD_DIR EXPECTED_DIR WORK_DIR
# EMULATOR is empty for a native build.
set -uo pipefail
emulator=$1 cmake=$2 cpack=$3 build=$4 expected=$5 work=$6
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" || exit 1
sample=$build/bin/sample.log
# The sample's January lists in the year of its file's date (the one
# before while that is before 11.01 12:00).
year=$(date -u -r "$sample" +%Y)
[[ $(date -u -r "$sample" +%m%d%H) < 011112 ]] && year=$((year - 1))
want=$(sed "s/YYYY/$year/g" "$expected/sample_listing.txt")

# list_with PROGRAM: the listing of the sample by PROGRAM, CR stripped.
# Under Wine with a UTF-8 locale, which the emulator's C locale is not: the
# program is unpacked into a folder named in characters of no one code page.
list_with() {
  if [[ -n $emulator ]]; then
    env WINEPREFIX="${KYV_WINEPREFIX:?}" WINEDEBUG=-all LC_ALL=C.UTF-8 \
      wine "$1" "$sample" 2>"$work/err" | tr -d '\r'
  else
    "$1" "$sample" 2>"$work/err"
  fi
}

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(tail -3 "$work/install.log")"
if [[ -z $emulator ]]; then
  doc=share/doc/Kyv_Quenrix
  for file in bin/quenrix-sessions bin/quenrix-genlog lib/Kyv_Quenrix.so \
    $doc/README.md $doc/LICENSE $doc/lister.md $doc/html-report.png; do
    [[ -f $work/prefix/$file ]] || fail "not installed: $file"
  done
  installed=$(cd "$work/prefix" && find . -type f | sort | tr '\n' ' ')
  [[ $(wc -w <<<"$installed") == 7 ]] || fail "installed: $installed"
  # Moved elsewhere, the tree still works: the library is found from the
  # program's own place.
  mv "$work/prefix" "$work/moved"
  [[ $(list_with "$work/moved/bin/quenrix-sessions") == "$want" ]] ||
    fail "installed lister: $(cat "$work/err")"
else
  (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -B "$work/pack" \
    >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -3 "$work/cpack.log")"
  zip=$(ls "$work"/pack/*.zip 2>/dev/null | head -n 1)
  if [[ -z $zip ]]; then
    fail "cpack made no zip"
  else
    contents=$(cd "$work" && "$cmake" -E tar tf "$zip" | sort | tr '\n' ' ')
    [[ $contents == "Kyv_Quenrix.dll LICENSE.txt html-report.png lister.txt quenrix-genlog.exe quenrix-sessions.exe " ]] ||
      fail "the zip holds: $contents"
    unpacked="$work/распаковано ü"
    mkdir -p "$unpacked"
    (cd "$unpacked" && "$cmake" -E tar xf "$zip") || fail "unzip"
    [[ $(list_with "$unpacked/quenrix-sessions.exe") == "$want" ]] ||
      fail "lister from the zip: $(cat "$work/err")"
    # The manual is the one in docs/; the licence names the project.
    cmp -s "$unpacked/lister.txt" "$expected/../../docs/lister.md" ||
      fail "the zip's lister.txt is not docs/lister.md"
    grep -q "Kyv_Quenrix authors" "$unpacked/LICENSE.txt" ||
      fail "the zip's LICENSE.txt: $(head -3 "$unpacked/LICENSE.txt")"
    # The zip's genlog makes a log that the zip's lister reads.
    env WINEPREFIX="$KYV_WINEPREFIX" WINEDEBUG=-all LC_ALL=C.UTF-8 \
      wine "$unpacked/quenrix-genlog.exe" realistic 1 >"$work/gen.log" ||
      fail "genlog from the zip"
    env WINEPREFIX="$KYV_WINEPREFIX" WINEDEBUG=-all LC_ALL=C.UTF-8 \
      wine "$unpacked/quenrix-sessions.exe" --csv "$work/gen.log" >"$work/gen.csv" \
      2>"$work/err" && [[ $(wc -l <"$work/gen.csv") -gt 1000 ]] ||
      fail "the zip's lister on the zip's genlog's log: $(cat "$work/err")"
  fi
fi

((failures == 0)) && echo "install checks passed"
((failures == 0))
