#!/usr/bin/env bash
# The program's files name a header of the program by its folder ("engine/Melody.h"), or one
# of their own folder by its bare name. Each layer's include root holds only the folders that
# layer may use, so a higher layer's header named by its folder is not found. An include that
# climbs out of the file's folder ("../app/testApp.h") or starts at the root of the file
# system is found without the include roots: none is allowed. Prints each one and fails.
# Usage: check-layer-includes.sh <source folder>
set -uo pipefail
cd "${1:?the source folder}" || exit 2
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
found=$(grep -rnE "$include(([^\">]*/)?\.\.([/\">])|/)" platform engine playback remote gui app)
if [ -n "$found" ]; then
    echo "includes that bypass the layers (name a header by its folder, of a layer below or the"
    echo "file's own):"
    echo "$found"
    exit 1
fi
