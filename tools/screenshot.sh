#!/usr/bin/env bash
# Takes a screenshot of the running program on its bundled picture with its panels shown
# (key g), under a private virtual display, and writes it to docs/screenshot.png (or the path
# given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")
mkdir -p "$(dirname "$out")"

command -v import >/dev/null || {
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
}
make build >/dev/null
tools/with-testbench.sh bash -c "
    cd data
    ../build/te >/dev/null 2>&1 &
    pid=\$!
    window=
    for _ in \$(seq 600); do
        window=\$(xdotool search --all --pid \$pid --name '^Tiskara Ensemble' 2>/dev/null | head -n1)
        [ -n \"\$window\" ] && break
        sleep 0.1
    done
    [ -n \"\$window\" ] || { echo 'the program shows no window' >&2; exit 1; }
    sleep 6
    xdotool key --window \$window g
    sleep 2
    import -window root '$out'
    kill -TERM \$pid
    wait \$pid
"
echo "screenshot: $out"
