#!/usr/bin/env bash
# Runs the benchmarks and prints their figures.
#
#   bench/run.sh            embedded engine only
#   bench/run.sh --server   also through a Firebird server on 127.0.0.1 (needs root: it installs
#                           firebird3.0-server when missing, sets a SYSDBA password for this run
#                           only, never printed, and stops the server by its process id at the end)
#   further options: --count N (customers, default 100000), --repeat N (runs per fetch and of
#                    the grid, default 3), --updates N (single updates to time, and the grid's
#                    tick-and-leave clicks, default 1000)
#
# It builds into build-bench/ (Release), makes the demo database once and keeps it in
# build-bench/bench-data/ (delete it to make a new one), then runs build-bench/bench/fetch_bench
# and, where they are built, build-bench/bench/startup_bench, build-bench/bench/grid_bench
# (the grid on the embedded engine only, a scratch copy of the database each run) and
# build-bench/bench/print_bench (saving the list to temp.cds, and the print button). Figures vary
# with the machine's load: run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

with_server=false
count=100000
repeat=3
updates=1000
while [ $# -gt 0 ]; do
    case "$1" in
    --server) with_server=true ;;
    --count) count=$2; shift ;;
    --repeat) repeat=$2; shift ;;
    --updates) updates=$2; shift ;;
    *)
        echo "bench: unknown option $1 (see the top of bench/run.sh)" >&2
        exit 2
        ;;
    esac
    shift
done

. scripts/env.sh

if $with_server; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "bench: --server starts a Firebird server as its own user and sets its password: run it as root" >&2
        exit 1
    fi
    scripts/install-deps.sh firebird3.0-server
else
    scripts/install-deps.sh
fi

build="$root/build-bench"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(fetch_bench kovrin-demodb dbxint)
if [ -f bench/startup_bench.cpp ]; then
    targets+=(startup_bench)
fi
if [ -f bench/grid_bench.cpp ]; then
    targets+=(grid_bench)
fi
if [ -f bench/print_bench.cpp ]; then
    targets+=(print_bench)
fi
cmake --build "$build" -j2 --target "${targets[@]}"

data="$build/bench-data"
database="$data/customers-$count-seed1.fdb"
mkdir -p "$data"
if [ ! -f "$database" ]; then
    echo "bench: making the demo database with $count customers (a few minutes, once)"
    "$build/tools/kovrin-demodb" --database "$database" --count "$count" --seed 1
fi

# --- an optional server on loopback, as CI runs one ------------------------------------------
security_db=/var/lib/firebird/3.0/system/security3.fdb
server_port=3050
server_pid=
server_lock=
restart_service=false

port_answers() {
    (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null
}

new_password() {
    od -An -N16 -tx1 /dev/urandom | tr -d ' \n'
}

# Sets SYSDBA's password in the security database through the embedded engine (the server must
# not be running). The password goes in on standard input and is never printed.
set_password() {
    local output
    if ! output=$(printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$1" \
        | isql-fb -q -b -user SYSDBA "$security_db" 2>&1); then
        echo "bench: setting the SYSDBA password failed: ${output//$1/<password>}" >&2
        return 1
    fi
}

stop_server() {
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        # It usually ends within seconds; seen here once still running a quarter of an hour later.
        for _ in $(seq 1 100); do
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$server_pid" 2>/dev/null; then
            echo "bench: the Firebird server did not end within 10 s of SIGTERM; killing it" >&2
            kill -KILL "$server_pid" 2>/dev/null || true
        fi
        wait "$server_pid" 2>/dev/null || true
        server_pid=
        # Leave a password nobody knows, so this run's password dies with the run.
        set_password "$(new_password)" || true
    fi
    if [ -n "$server_lock" ]; then
        rm -rf "$server_lock"
        server_lock=
    fi
    if $restart_service; then
        restart_service=false
        systemctl start firebird3.0 || true
    fi
}
trap stop_server EXIT

if $with_server; then
    if port_answers && command -v systemctl >/dev/null && systemctl is-active --quiet firebird3.0; then
        systemctl stop firebird3.0
        restart_service=true
    fi
    if port_answers; then
        echo "bench: another process already listens on 127.0.0.1:$server_port; stop it and run again" >&2
        exit 1
    fi
    password=$(new_password)
    set_password "$password"

    # The server reads and writes the database as the firebird user.
    chgrp firebird "$database"
    chmod 660 "$database"
    chmod o+x "$data"
    server_lock=$(mktemp -d /tmp/kovrin-bench-fb-lock.XXXXXX)
    chown firebird:firebird "$server_lock"
    FIREBIRD_LOCK="$server_lock" setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird \
        >"$build/firebird-server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 100); do
        if port_answers; then
            break
        fi
        if ! kill -0 "$server_pid" 2>/dev/null; then
            wait "$server_pid" || true
            server_pid=
            echo "bench: the Firebird server ended at once; see $build/firebird-server.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    if ! port_answers; then
        echo "bench: the Firebird server does not answer on 127.0.0.1:$server_port" >&2
        exit 1
    fi
    # Handed to the benchmarks through the environment, never on a command line.
    export KOVRIN_BENCH_SERVER=localhost KOVRIN_BENCH_PASSWORD="$password"
    unset password
else
    unset KOVRIN_BENCH_SERVER KOVRIN_BENCH_PASSWORD
fi

# Other work on the machine slows every figure: say how busy it was.
load() {
    if [ -r /proc/loadavg ]; then
        echo "bench: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
    fi
}

echo
load
"$build/bench/fetch_bench" --database "$database" --repeat "$repeat" --updates "$updates"
if [ -x "$build/bench/startup_bench" ]; then
    echo
    load
    QT_QPA_PLATFORM=offscreen "$build/bench/startup_bench" --database "$database" \
        --repeat "$repeat"
fi
if [ -x "$build/bench/grid_bench" ]; then
    echo
    load
    QT_QPA_PLATFORM=offscreen "$build/bench/grid_bench" --database "$database" \
        --repeat "$repeat" --actions "$updates"
fi
if [ -x "$build/bench/print_bench" ]; then
    echo
    load
    QT_QPA_PLATFORM=offscreen "$build/bench/print_bench" --database "$database" --repeat "$repeat"
fi
load
