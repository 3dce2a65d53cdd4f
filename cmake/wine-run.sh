#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix. The fixed
# locale keeps characters from 128 up intact through Wine's code pages.
: "${KYV_WINEPREFIX:=$PWD/wineprefix}"
WINEPREFIX=$KYV_WINEPREFIX
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
LC_ALL=C
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
exec wine "$@"
