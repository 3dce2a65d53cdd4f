#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a user does, and lists the
# sample log with the installed lister; checks the installed manual pages,
# completions, HTML docs (every link lands) and systemd units; makes the
# Debian package, unpacks it into a scratch root (dpkg -x) and runs its
# lister and its service's command. For Windows, makes the CPack zip,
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

# check_links DIR: every link and picture of DIR's HTML pages names a file
# in DIR and, after "#", an id of that page.
check_links() {
  local page target file anchor
  for page in "$1"/*.html; do
    while read -r target; do
      [[ $target == http://* || $target == https://* ]] && continue
      file=${target%%#*} anchor=
      [[ $target == *#* ]] && anchor=${target#*#}
      [[ -z $file ]] && file=$(basename "$page")
      if [[ ! -f $1/$file ]]; then
        fail "$(basename "$page") links to $target, which is not installed"
      elif [[ -n $anchor ]] && ! grep -q "id=\"$anchor\"" "$1/$file"; then
        fail "$(basename "$page") links to $target, which has no such place"
      fi
    done < <(grep -o -E '(href|src)="[^"]*"' "$page" | sed -E 's/^[a-z]+="(.*)"$/\1/')
  done
}

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(tail -3 "$work/install.log")"
if [[ -z $emulator ]]; then
  doc=share/doc/kyv-quenrix
  units=lib/systemd/system
  files=(bin/quenrix-sessions bin/quenrix-genlog lib/Kyv_Quenrix.so
    share/man/man1/quenrix-sessions.1.gz share/man/man1/quenrix-genlog.1.gz
    share/bash-completion/completions/quenrix-sessions
    share/bash-completion/completions/quenrix-genlog
    $units/quenrix-sessions-import.service $units/quenrix-sessions-import.timer
    $doc/README.html $doc/lister.html $doc/linux-stand-ins.html
    $doc/host-integration.html $doc/html-report.png $doc/copyright)
  for file in "${files[@]}"; do
    [[ -f $work/prefix/$file ]] || fail "not installed: $file"
  done
  installed=$(cd "$work/prefix" && find . -type f | sort | tr '\n' ' ')
  [[ $(wc -w <<<"$installed") == "${#files[@]}" ]] || fail "installed: $installed"
  check_links "$work/prefix/$doc"
  grep -q "Kyv_Quenrix authors" "$work/prefix/$doc/copyright" ||
    fail "copyright: $(head -3 "$work/prefix/$doc/copyright")"

  # Each manual page is read by man without a warning and names every option
  # of its program's --help.
  for program in quenrix-sessions quenrix-genlog; do
    page=$work/prefix/share/man/man1/$program.1.gz
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    [[ -z $warnings ]] || fail "$program.1: $warnings"
    text=$(zcat "$page" | groff -man -Tutf8 -P-cbou 2>/dev/null)
    [[ $text == *"$program - "* && $text == *"EXIT STATUS"* ]] ||
      fail "$program.1 reads: ${text:0:200}"
    for option in $("$work/prefix/bin/$program" --help |
      sed -n -E 's/^  (-[a-z], )?(--[a-z-]+).*/\2/p'); do
      [[ $text == *"$option"* ]] || fail "$program.1 lacks $option"
    done
  done
  # The lister's page lists every exit status its --help gives.
  for status in $("$work/prefix/bin/quenrix-sessions" --help |
    sed -n -E 's/^ +([0-9]+)  .*/\1/p'); do
    zcat "$work/prefix/share/man/man1/quenrix-sessions.1.gz" |
      grep -q -x -F "\fB$status\fR" || fail "quenrix-sessions.1 lacks status $status"
  done

  # The completions, as bash runs them for a word typed so far.
  complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      COMPREPLY=(); "_${1//-/_}"; echo "${COMPREPLY[*]}"' _ \
      "$work/prefix/share/bash-completion/completions/$1" "$@"
  }
  completion_cases=(
    "--block-size --by|quenrix-sessions --b"
    "day week month year hour remote|quenrix-sessions --by "
    "month|quenrix-sessions --by = mo"
    "in out|quenrix-sessions --direction="
    "|quenrix-sessions --since 2026"
    "sample.log|quenrix-sessions --db sam"
    "sample.log|quenrix-sessions --csv sam"
    "realistic|quenrix-genlog --end-date 2026-01-01 re"
    "|quenrix-genlog realistic 1"
  )
  for case in "${completion_cases[@]}"; do
    IFS=' ' read -r -a words <<<"${case#*|}"
    [[ ${case#*|} == *" " ]] && words+=("")
    [[ ${words[-1]} == *= ]] && words[-1]=${words[-1]%=} && words+=("=" "")
    got=$(cd "$build/bin" && complete_words "${words[@]}")
    [[ $got == "${case%%|*}" ]] || fail "completion of '${case#*|}': '$got'"
  done
  # Every option of --help completes, and genlog's first word is any kind
  # its help names.
  for program in quenrix-sessions quenrix-genlog; do
    got=" $(complete_words "$program" -) "
    for option in $("$work/prefix/bin/$program" --help |
      sed -n -E 's/^  (-[a-z], )?(--[a-z-]+).*/\2/p'); do
      [[ $got == *" $option "* ]] || fail "$program's completion lacks $option"
    done
  done
  kinds=$("$work/prefix/bin/quenrix-genlog" --help | sed -n 's/^KIND is one of: //p')
  [[ $(complete_words quenrix-genlog "") == "$kinds" ]] ||
    fail "genlog's first word completes to $(complete_words quenrix-genlog "")"

  # Moved elsewhere, the tree still works: the library is found from the
  # program's own place.
  mv "$work/prefix" "$work/moved"
  [[ $(list_with "$work/moved/bin/quenrix-sessions") == "$want" ]] ||
    fail "installed lister: $(cat "$work/err")"

  # The Debian package, unpacked into a scratch root as dpkg would install it.
  (cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" \
    -B "$work/pack" >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -3 "$work/cpack.log")"
  deb=$(ls "$work"/pack/*.deb 2>/dev/null | head -n 1)
  if [[ -z $deb ]]; then
    fail "cpack made no .deb"
  else
    root=$work/root
    dpkg -x "$deb" "$root" || fail "dpkg -x $deb"
    for file in "${files[@]}"; do
      [[ -f $root/usr/$file ]] || fail "not in the package: /usr/$file"
    done
    [[ $(dpkg-deb -f "$deb" Package) == kyv-quenrix ]] || fail "package name"
    [[ $(dpkg-deb -f "$deb" Depends) == *libsqlite3-0* ]] ||
      fail "the package does not depend on SQLite: $(dpkg-deb -f "$deb" Depends)"
    # Installed, not enabled: no link in /etc, no script that enables or
    # starts a unit.
    [[ ! -e $root/etc ]] || fail "the package installs into /etc"
    dpkg-deb -e "$deb" "$work/control"
    ! grep -q -s -E 'systemctl|deb-systemd' "$work"/control/post* "$work"/control/pre* ||
      fail "a maintainer script enables or starts a unit"
    [[ $(list_with "$root/usr/bin/quenrix-sessions") == "$want" ]] ||
      fail "the package's lister: $(cat "$work/err")"
    check_links "$root/usr/$doc"

    # The units as systemd reads them (the service's lister where it is in
    # the scratch root); any complaint fails.
    mkdir -p "$work/units"
    service=$root/usr/$units/quenrix-sessions-import.service
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$service" \
      >"$work/units/quenrix-sessions-import.service"
    cp "$root/usr/$units/quenrix-sessions-import.timer" "$work/units/"
    verify=$(systemd-analyze verify --man=no "$work"/units/* 2>&1) ||
      fail "systemd-analyze verify: $verify"
    [[ -z $verify ]] || fail "systemd-analyze verify: $verify"

    # The service's command, with its history in the work folder: it imports
    # the log that --auto finds and says nothing.
    exec_start=$(sed -n 's/^ExecStart=//p' "$service")
    [[ $exec_start == "/usr/bin/quenrix-sessions --auto "*"--db /var/lib/quenrix-sessions/history.db"* ]] ||
      fail "the service runs: $exec_start"
    read -r -a words <<<"$exec_start"
    lister=$root/usr/bin/quenrix-sessions
    command=("$lister")
    for word in "${words[@]:1}"; do
      [[ $word == /var/lib/quenrix-sessions/history.db ]] && word=$work/history.db
      command+=("$word")
    done
    home=$work/home
    mkdir -p "$home"
    cp "$sample" "$home/mail.log"
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix]\n"HomeDir"="%s/"\n' \
      "$home" >"$work/registry.reg"
    printf '[PathNames]\nLogFileName=%s/mail.log\n' "$home" >"$home/quenrix.ini"
    KYV_REGISTRY_FILE=$work/registry.reg "${command[@]}" >"$work/service.out" \
      2>"$work/service.err" || fail "the service's command: $(cat "$work/service.err")"
    [[ ! -s $work/service.err ]] ||
      fail "the service's command is not quiet: $(cat "$work/service.err")"
    # The listing the command writes is not for the journal: only errors are.
    grep -q -x 'StandardOutput=null' "$service" ||
      fail "the service sends its listing ($(wc -l <"$work/service.out") lines) to the journal"
    rows=$("$root/usr/bin/quenrix-sessions" --db "$work/history.db" --csv | wc -l)
    [[ $rows == 30 ]] || fail "the service's history holds $((rows - 1)) sessions"
    # A large log's sessions wait in a file in /tmp until they are listed:
    # the unit gives the run a writable one of its own, and there (TMPDIR
    # unset, as systemd starts it) the import is the same.
    grep -q -x 'PrivateTmp=yes' "$service" ||
      fail "the service has no temporary folder of its own"
    spilled=("${command[@]/#$work\/history.db/$work/spilled.db}")
    env -u TMPDIR KYV_LISTER_HELD_IN_MEMORY=0 \
      KYV_REGISTRY_FILE=$work/registry.reg "${spilled[@]}" >/dev/null \
      2>"$work/spilled.err" ||
      fail "the service's command, spilled: $(cat "$work/spilled.err")"
    [[ $("$lister" --db "$work/spilled.db" --csv) == $("$lister" --db "$work/history.db" --csv) ]] ||
      fail "the service's import, spilled, differs"
  fi
else
  (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -B "$work/pack" \
    >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -3 "$work/cpack.log")"
  zip=$(ls "$work"/pack/*.zip 2>/dev/null | head -n 1)
  if [[ -z $zip ]]; then
    fail "cpack made no zip"
  else
    contents=$(cd "$work" && "$cmake" -E tar tf "$zip" | sort | tr '\n' ' ')
    [[ $contents == "Kyv_Quenrix.dll LICENSE.txt html-report.png lister.html quenrix-genlog.exe quenrix-sessions.exe " ]] ||
      fail "the zip holds: $contents"
    unpacked="$work/распаковано ü"
    mkdir -p "$unpacked"
    (cd "$unpacked" && "$cmake" -E tar xf "$zip") || fail "unzip"
    [[ $(list_with "$unpacked/quenrix-sessions.exe") == "$want" ]] ||
      fail "lister from the zip: $(cat "$work/err")"
    # The manual is docs/lister.md's page, with no link out of the zip; the
    # licence names the project.
    grep -q '<h2 id="exit-statuses">' "$unpacked/lister.html" ||
      fail "the zip's lister.html is not the manual"
    check_links "$unpacked"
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
