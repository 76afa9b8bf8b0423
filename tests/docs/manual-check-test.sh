#!/usr/bin/env bash
# docs/manual.md names every config.ini key the program reads, every OSC address it takes or
# sends and every value id; and the check does find what the manual leaves out: each kind of
# read planted in a copy of the sources, and each kind of entry taken out of a copy of the
# manual, makes it fail and name what is missing.
set -uo pipefail
cd "$1"
check="$PWD/tests/docs/check_manual.py"
failed=0
if ! out=$(/usr/bin/python3 "$check" .); then
    echo "FAILED: the manual and the sources differ:"
    echo "$out"
    failed=1
fi

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r app remote engine playback gui platform docs "$copy"/

# what, file of the copy, the change (a sed script), text the check must say
expect_found() {
    sed -i "$3" "$copy/$2"
    if cmp -s "$copy/$2" "$2"; then
        echo "FAILED: $1: the change to $2 did not apply"
        failed=1
    elif out=$(/usr/bin/python3 "$check" "$copy"); then
        echo "FAILED: $1: not found"
        failed=1
    elif ! grep -qF -- "$4" <<<"$out"; then
        echo "FAILED: $1: no '$4' in:"
        echo "$out"
        failed=1
    fi
    cp "$2" "$copy/$2"
}

expect_found "a key read" app/testApp.cpp \
    '$a int plantedRead(ofxIniSettings\& settings) { return settings.get("plantedKey", 0); }' \
    "the key plantedKey is not in the manual"
expect_found "a family of keys" engine/Chord.cpp \
    '$a std::string plantedFamily(ofxIniSettings\& s, int k) { return s.get("planted" + std::to_string(k), ""); }' \
    "the key plantedN is not in the manual"
expect_found "a local key name" playback/MidiOut.cpp \
    '$a int plantedLocal(ofxIniSettings\& settings) { std::string name = "plantedLocal"; return settings.get(name, 1); }' \
    "the key plantedLocal is not in the manual"
expect_found "the keys of a MIDI control" app/testApp.cpp \
    's/bpmControl.init(settings, "bpm", &bpm, {0, maxBpm});/&\n    tickControl.init(settings, "planted", \&baseTick);/' \
    "the key plantedMn is not in the manual"
expect_found "a key whose name cannot be told" engine/Envelope.cpp \
    '$a int plantedUnknown(ofxIniSettings\& settings, const Melody\& m) { return settings.get(m.name, 0); }' \
    "cannot tell the key name"
expect_found "an address taken" app/OscCommands.cpp \
    's|    {"/te/serial", serial},|&\n    {"/te/planted", serial},|' \
    "the program takes /te/planted"
expect_found "an address sent" engine/Panning.cpp \
    '$a void plantedSend(ofxOscMessage\& m) { m.setAddress("/te/planted/sent"); }' \
    "the program sends /te/planted/sent"
expect_found "a key left out of the manual" docs/manual.md \
    '/^| `echoPitch` |/d' \
    "the key echoPitch is not in the manual"
expect_found "a family left out of the manual" docs/manual.md \
    '/^| `rule0` … `rule99` |/d' \
    "the key ruleN is not in the manual"
expect_found "an address left out of the manual" docs/manual.md \
    '/^| `\/te\/serial` |/d' \
    "the program takes /te/serial"
expect_found "a value id left out of the manual" docs/manual.md \
    '/^| 17 | `positionx` |/d' \
    "the value id 17 (positionx)"
expect_found "a key the program does not read" docs/manual.md \
    's/^| `bye` |/| `plantedDocKey` | text | | | |\n&/' \
    "the manual names the key plantedDocKey, which the program does not read"
exit $failed
