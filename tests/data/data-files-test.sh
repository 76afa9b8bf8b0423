#!/usr/bin/env bash
# The shipped data files that scripts in tools/ draw are exactly what those scripts make now.
set -uo pipefail
cd "$1"
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
failed=0
check() { # script, shipped file
    if ! /usr/bin/python3 "tools/$1" "$made/$(basename "$2")" 2>"$made/errors"; then
        echo "FAILED: tools/$1 did not run:"; cat "$made/errors"; failed=1
    elif ! cmp -s "$made/$(basename "$2")" "$2"; then
        echo "FAILED: $2 is not what tools/$1 makes"; failed=1
    fi
}
SOURCE_DATE_EPOCH=0 check make_staff_font.py data/STAFCPE_.TTF
check make_gear.py data/GUI/Factory.png
exit $failed
