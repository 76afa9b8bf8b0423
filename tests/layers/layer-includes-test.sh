#!/usr/bin/env bash
# The check that runs before the layers build refuses every include that bypasses the layers'
# include roots, lets the program's own includes pass, and finds none in the source tree.
set -uo pipefail
source=$1
check="$source/tools/check-layer-includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0
bash "$check" "$source" >/dev/null || { echo "FAILED: the source tree does not pass"; failed=1; }
while IFS='|' read -r file include refused; do
    rm -rf "${tree:?}"/*
    mkdir -p "$tree"/{platform,engine,playback,remote,gui,app}
    printf '%s\n' "$include" >"$tree/$file"
    output=$(bash "$check" "$tree")
    status=$?
    if [ "$refused" = yes ] && { [ "$status" -eq 0 ] || ! grep -qF -- "$include" <<<"$output"; }; then
        echo "FAILED: $file with '$include' passes"; failed=1
    elif [ "$refused" = no ] && [ "$status" -ne 0 ]; then
        echo "FAILED: $file with '$include' is refused: $output"; failed=1
    fi
done <<'CASES'
engine/Melody.cpp|#include "../app/testApp.h"|yes
gui/Gui.h|  #  include "../remote/../app/MidiInput.h"|yes
platform/ofClock.cpp|#include <../app/testApp.h>|yes
remote/Replicator.cpp|#include "engine/../app/testApp.h"|yes
playback/NoteMaster.cpp|#include "/work/app/testApp.h"|yes
engine/Melody.cpp|#include "../playback/NotePlayer.h"|yes
app/testApp.cpp|#include "./../gui/Gui.h"|yes
engine/Melody.cpp|#include "playback/NotePlayer.h"|no
engine/Melody.cpp|#include "Scale.h"|no
app/testApp.cpp|#include "gui/Gui.h"|no
engine/Melody.cpp|#include "a..b.h"|no
engine/Melody.cpp|#include <vector>|no
engine/Melody.cpp|// #include "../app/testApp.h" as it once was|no
CASES
exit $failed
