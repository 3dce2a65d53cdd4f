#!/bin/sh
# check_exports.sh so NM LIB | dll OBJDUMP LIB
# The .so defines exactly the six exports; the DLL names exactly the six and
# imports only system DLLs. (The DLL's ordinals are checked by the loader
# test, which asks for each export by ordinal.)
set -eu
kind=$1 tool=$2 lib=$3
want='AutoSearch EnableLog GetDateTime GetItem GetPluginInfo TestBlock '
if [ "$kind" = so ]; then
  got=$("$tool" -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
else
  dump=$("$tool" -p "$lib")
  got=$(printf '%s\n' "$dump" |
    awk '/\[Ordinal\/Name Pointer\] Table/{t=1; next}
         t && /^\t\[/{print $NF; next} {t=0}' | sort | tr '\n' ' ')
  for dll in $(printf '%s\n' "$dump" | awk '/DLL Name:/{print toupper($3)}'); do
    case $dll in
      KERNEL32.DLL | ADVAPI32.DLL | MSVCRT.DLL) ;;
      *) echo "imports $dll"; exit 1 ;;
    esac
  done
fi
[ "$got" = "$want" ] || { echo "exports: $got"; exit 1; }
echo "ok: exports $want"
