#!/usr/bin/env bash
# Takes a screenshot of the running program on its bundled picture, under a private virtual
# display, and writes it to docs/screenshot.png (or the path given).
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
    sleep 6
    import -window root '$out'
    kill -TERM \$pid
    wait \$pid
"
echo "screenshot: $out"
