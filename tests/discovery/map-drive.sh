#!/bin/sh
# map-drive.sh PREFIX LETTER FOLDER
# Maps a drive letter of the Wine prefix to a fresh, empty folder.
set -eu
prefix=$1 letter=$2 folder=$3
rm -rf "$folder"
mkdir -p "$folder"
ln -sfn "$folder" "$prefix/dosdevices/$letter:"
echo "ok: $letter: -> $folder"
