#!/usr/bin/env bash
# Runs a command with the test bench up: a virtual X display and a JACK server with a dummy
# sound card, each private to this run, stopped by process id when the command ends.
set -euo pipefail

# Each bench gets a /dev/shm of its own where it can: JACK keeps its registry of servers there,
# and its clients' sockets by client name alone, so benches sharing a machine would share them
# (two programs' "TE" clients on two benches' servers would take one socket).
if [ -z "${TE_BENCH_OWN_SHM:-}" ] && [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
    export TE_BENCH_OWN_SHM=1
    exec unshare --mount --propagation private bash -c \
        'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"' "$0" "$@"
fi

workdir=$(mktemp -d /tmp/te-bench-XXXXXX)
xvfb_pid=""
jack_pid=""
stop_bench() {
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$workdir"
}
trap stop_bench EXIT
# Killed or interrupted, the script still goes through its exit trap.
trap "exit 143" TERM
trap "exit 130" INT

# Xvfb picks a free display number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$workdir/display" ] && break
    sleep 0.1
done
if [ ! -s "$workdir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$workdir/display")"

# JACK keeps a registry of servers in shared memory that outlives servers killed outright;
# once full, no server starts. With no JACK server running at all, nothing uses it.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack_sem.* /dev/shm/jack_db-* /dev/shm/jack-[0-9]*
fi

export JACK_DEFAULT_SERVER="te-bench-$$"
export JACK_NO_AUDIO_RESERVATION=1
# Realtime where allowed, as JACK runs on stage: the clients' process threads, and the program's
# MIDI input threads with them, then run realtime.
realtime=--no-realtime
if [ "$(id -u)" = 0 ]; then
    realtime=--realtime
fi
# Line-buffered, so that the log shows how far a server that did not start got. Synchronous:
# a cycle ends when every client has run, so a test's own client held up by the machine's load
# reads what the program sent late rather than never (asynchronous, the next cycle clears the
# program's buffers first, and a note-off the program sent is lost to the test).
stdbuf -oL -eL jackd "$realtime" --sync -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 \
    >"$workdir/jack.log" 2>&1 &
jack_pid=$!
# A loaded machine has been seen to take longer than 10 s.
if ! jack_wait -w -t 30 >"$workdir/jack_wait.log" 2>&1; then
    running="no longer runs"
    kill -0 "$jack_pid" 2>/dev/null && running="still runs"
    echo "jackd did not start within 30 s (it $running):" >&2
    cat "$workdir/jack.log" "$workdir/jack_wait.log" >&2
    exit 1
fi

export OPENCV_LOG_LEVEL=ERROR
export SDL_AUDIODRIVER=dummy
echo "test bench: DISPLAY=$DISPLAY JACK server $JACK_DEFAULT_SERVER"
status=0
"$@" || status=$?
# What the server said about its clients (timeouts, clients it dropped) explains many a failure.
if [ "$status" -ne 0 ] && [ -s "$workdir/jack.log" ]; then
    echo "JACK server log (last lines):" >&2
    tail -n 40 "$workdir/jack.log" >&2
fi
exit "$status"
