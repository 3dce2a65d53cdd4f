#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix. The fixed
# locale keeps characters from 128 up intact through Wine's code pages;
# KYV_WINE_LC_ALL=C.UTF-8 instead gives the program a name in any characters
# as a Windows user's command line does.
: "${KYV_WINEPREFIX:=$PWD/wineprefix}"
WINEPREFIX=$KYV_WINEPREFIX
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
LC_ALL=${KYV_WINE_LC_ALL:-C}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
exec wine "$@"
