#!/usr/bin/env bash
# Runs the benchmarks and prints their figures.
#
#   bench/run.sh            embedded engine only
#   bench/run.sh --server   also through a Firebird server on 127.0.0.1 (needs root: it installs
#                           firebird3.0-server when missing, sets a SYSDBA password for this run
#                           only, never printed, and stops the server by its process id at the end)
#   further options: --count N (customers, default 100000), --repeat N (runs per fetch and of
#                    the grid, default 3), --updates N (single updates to time, and the grid's
#                    tick-and-leave clicks, default 1000), --layouts N,N (shipped layouts for
#                    layouts_bench and the previews over them, default 0,1,3)
#
# It builds into build-bench/ (Release), makes the demo database once and keeps it in
# build-bench/bench-data/ (delete it to make a new one), then runs build-bench/bench/fetch_bench
# and, where they are built, build-bench/bench/startup_bench, build-bench/bench/grid_bench
# (the grid on the embedded engine only, a scratch copy of the database each run),
# build-bench/bench/print_bench (saving the list to temp.cds, and the print button),
# build-bench/bench/report_bench (10,000 labels to PDF through the previewer engine) and
# build-bench/bench/preview_bench (the report preview over 10,000 labels; no database),
# build-bench/bench/layouts/layouts_bench (the shipped layouts over every customer: the click on
# "列印" to the first page in the real previewer, and whole PDF jobs through quorrel-render, and
# as root the same jobs printed to a held cups-pdf queue of its own),
# preview_bench again on each of those layouts over the list that click wrote, and
# with --server build-bench/bench/desks_bench: 20 desks writing back at once. Figures vary
# with the machine's load: run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

with_server=false
count=100000
repeat=3
updates=1000
layouts=0,1,3
while [ $# -gt 0 ]; do
    case "$1" in
    --server) with_server=true ;;
    --count) count=$2; shift ;;
    --repeat) repeat=$2; shift ;;
    --updates) updates=$2; shift ;;
    --layouts) layouts=$2; shift ;;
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
targets=(fetch_bench kovrin-demodb fbdriver)
if [ -f bench/startup_bench.cpp ]; then
    targets+=(startup_bench)
fi
if [ -f bench/grid_bench.cpp ]; then
    targets+=(grid_bench)
fi
if $with_server; then
    targets+=(desks_bench)
fi
if [ -f bench/report_bench.cpp ] && [ -d quorrel/engine ]; then
    targets+=(report_bench)
fi
if [ -f bench/preview_bench.cpp ]; then
    targets+=(preview_bench)
fi
if [ -f bench/print_bench.cpp ]; then
    targets+=(print_bench)
fi
if [ -f bench/layouts_bench.cpp ]; then
    targets+=(layouts_bench)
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
server_state=
stop_server() {
    if [ -n "$server_state" ]; then
        scripts/firebird-server.sh stop "$server_state" || true
        cp "$server_state/server.log" "$build/firebird-server.log" 2>/dev/null || true
        rm -rf "$server_state"
        server_state=
    fi
}

# --- a print queue for the layouts benchmark's print jobs -----------------------------------
# Held (disabled), so that each job is handed over and kept, never printed; removed at the end.
queue=
remove_queue() {
    if [ -n "$queue" ]; then
        cancel -a "$queue" 2>/dev/null || true
        lpadmin -x "$queue" || true
        queue=
    fi
}
trap 'stop_server; remove_queue' EXIT

if [ "$(id -u)" -eq 0 ] && command -v lpadmin >/dev/null && [ -x /usr/lib/cups/backend/cups-pdf ]; then
    if ! lpstat -r 2>/dev/null | grep -q "is running"; then
        cupsd
        for _ in $(seq 60); do
            lpstat -r 2>/dev/null | grep -q "is running" && break
            sleep 0.5
        done
    fi
    queue=kovrin-bench
    lpadmin -p "$queue" -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E
    cupsdisable "$queue"
else
    echo "bench: no print queue (needs root, cups and printer-driver-cups-pdf): print jobs left out"
fi

if $with_server; then
    # The server reads and writes the database as the firebird user.
    chgrp firebird "$database"
    chmod 660 "$database"
    chmod o+x "$data"
    server_state=$(mktemp -d /tmp/kovrin-bench-fb-server.XXXXXX)
    scripts/firebird-server.sh start "$server_state"
    # Handed to the benchmarks through the environment, never on a command line.
    KOVRIN_BENCH_PASSWORD=$(cat "$server_state/password")
    export KOVRIN_BENCH_SERVER=localhost KOVRIN_BENCH_PASSWORD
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
if $with_server; then
    # Twenty desks writing back at once through the server (needs 20,100 customers).
    echo
    load
    "$build/bench/desks_bench" --database "$database"
fi
if [ -x "$build/bench/report_bench" ]; then
    echo
    load
    QT_QPA_PLATFORM=offscreen "$build/bench/report_bench"
fi
if [ -x "$build/bench/preview_bench" ]; then
    echo
    load
    "$build/bench/preview_bench" --labels 10000 --repeat "$((repeat > 5 ? repeat : 5))"
fi
if [ -x "$build/bench/print_bench" ]; then
    echo
    load
    QT_QPA_PLATFORM=offscreen "$build/bench/print_bench" --database "$database" --repeat "$repeat"
fi
if [ -x "$build/bench/layouts/layouts_bench" ]; then
    # The shipped layouts over every customer: the whole click and whole PDF jobs, then the
    # preview of each over the list that the click wrote.
    echo
    load
    QT_QPA_PLATFORM=offscreen "$build/bench/layouts/layouts_bench" --database "$database" \
        --layouts "$layouts" --repeat "$repeat" ${queue:+--queue "$queue"}
    if [ -x "$build/bench/preview_bench" ]; then
        for layout in ${layouts//,/ }; do
            echo
            load
            "$build/bench/preview_bench" --template "$build/bench/layouts/rtm/Kovrin$layout.rtm" \
                --data "$build/bench/layouts/temp.cds" --store "$build/bench/layouts/temp2.cds" \
                --repeat "$((repeat > 5 ? repeat : 5))"
        done
    fi
fi
load
