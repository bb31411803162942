#!/usr/bin/env bash
# Builds the program into build/, makes the demo database and its settings files in the program
# folder build/bin/ when they are not there, and starts the program. Without a display the program
# runs on a virtual one (Xvfb) for a few seconds and leaves a screenshot in build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
. scripts/env.sh

scripts/install-deps.sh
scripts/build.sh

bin="$root/build/bin"
demo="$bin/demo.fdb"
connections="$bin/dbxconnections.ini"
settings_missing=false
if [ ! -f "$connections" ] || [ ! -f "$bin/dbxdrivers.ini" ]; then
    settings_missing=true
fi
# Settings that name another database are the site's own: then the demo database is not needed.
if [ ! -f "$demo" ] && { $settings_missing || grep -qxF "Database=$demo" "$connections"; }; then
    args=(--database "$demo")
    if $settings_missing; then
        args+=(--settings-dir "$bin" --force)
    fi
    build/tools/kovrin-demodb "${args[@]}"
elif $settings_missing; then
    build/tools/kovrin-demodb --settings-only --database "$demo" --settings-dir "$bin" --force
fi

program="$bin/kovrin"
if [ ! -x "$program" ]; then
    echo "run: the build and the demo database are ready, but the program is not built yet ($program)."
    exit 0
fi

if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
fi

# No display: a virtual one, on the first free display number from :99 up.
display=99
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$root/build/xvfb.log" 2>&1 &
xvfb_pid=$!
program_pid=
# Asks a child to end, and ends it when it has not within a few seconds: Firebird's client
# library catches SIGTERM in the program to close its connections, and the program then goes on.
stop() {
    local state
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 1 30); do
        state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || break
        [ "$state" = Z ] && break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    if [ -n "$program_pid" ]; then
        stop "$program_pid"
    fi
    stop "$xvfb_pid"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
    [ -S "/tmp/.X11-unix/X$display" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "run: Xvfb did not start; see build/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -S "/tmp/.X11-unix/X$display" ]; then
    echo "run: Xvfb did not open display :$display; see build/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$display"
echo "run: no display here; starting the program on the virtual display $DISPLAY"
"$program" &
program_pid=$!
sleep 5
status=0
if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid" || status=$?
    program_pid=
    echo "run: the program ended within 5 seconds, exit code $status" >&2
fi
import -window root "$root/build/screenshot.png"
echo "run: screenshot of the display: $root/build/screenshot.png"
exit "$status"
