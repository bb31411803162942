#!/usr/bin/env bash
# A Firebird server on 127.0.0.1 for the tests and benchmarks, run as the firebird user with a
# SYSDBA password of its own run. Needs root (it sets the password in the security database and
# starts the server as another user).
#
#   scripts/firebird-server.sh start  STATE [PORT]  sets a new random SYSDBA password (kept in
#                                                   STATE/password, mode 0600, never printed) and
#                                                   starts the server on 127.0.0.1:PORT (default 3050)
#   scripts/firebird-server.sh pause  STATE         stops the server process, keeping everything
#                                                   else: a test's server that went away
#   scripts/firebird-server.sh crash  STATE         kills the server process at once (SIGKILL),
#                                                   keeping everything else: a server that died
#   scripts/firebird-server.sh resume STATE         starts the paused server again as it was
#   scripts/firebird-server.sh stop   STATE         stops it for good: the password is replaced
#                                                   by one nobody knows, the lock folder removed
#
# STATE is a folder of the caller's own that nobody else can write into (mktemp -d makes one);
# it holds the server's process id, port, lock folder, password and log. A server that ignores
# SIGTERM is killed after 15 s.
set -euo pipefail

usage() {
    echo "usage: $0 start|pause|crash|resume|stop STATE [PORT]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
command=$1
state=$2
security_db=/var/lib/firebird/3.0/system/security3.fdb

say() {
    echo "firebird-server: $*" >&2
}

# The state folder decides what is killed and where the password lies: it must be the caller's
# own, a real folder, and closed to others' writes.
check_state() {
    if [ ! -d "$state" ] || [ -L "$state" ] || [ ! -O "$state" ]; then
        say "$state is not a folder of $(id -un)"
        exit 1
    fi
    local mode
    mode=$(stat -c %a "$state")
    if [ $((8#$mode & 8#022)) -ne 0 ] && [ $((8#$mode & 8#1000)) -eq 0 ]; then
        say "$state can be written by others; use a private folder (mktemp -d)"
        exit 1
    fi
}

value() {
    cat "$state/$1" 2>/dev/null || true
}

port_answers() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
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
        say "setting the SYSDBA password failed: ${output//$1/<password>}"
        return 1
    fi
}

# True while the process runs; an ended child that was not yet waited for does not count.
running() {
    local status
    status=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$status" ] && [ "$status" != Z ]
}

# The recorded process, only while it is still the Firebird server.
server_pid() {
    local pid
    pid=$(value pid)
    if [ -n "$pid" ] && running "$pid" && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/sbin/firebird ]; then
        echo "$pid"
    fi
}

# A root folder of this server's own: the installed one's files, but a firebird.conf that sets
# the port and binds to loopback only (the server's -p option would listen on every address).
make_root() {
    local root installed=/usr/lib/x86_64-linux-gnu/firebird/3.0 file
    root=$(mktemp -d /tmp/kovrin-fb-server-root.XXXXXX)
    chmod 0755 "$root"
    for file in "$installed"/*; do
        case "$(basename "$file")" in
        firebird.conf | intl) ;;
        *) ln -s "$(readlink -f "$file")" "$root/$(basename "$file")" ;;
        esac
    done
    # The character sets' module is refused through a link: it is copied.
    mkdir -m 0755 "$root/intl"
    cp "$installed/intl/libfbintl.so" "$root/intl/"
    ln -s "$(readlink -f "$installed/intl/fbintl.conf")" "$root/intl/fbintl.conf"
    {
        cat /etc/firebird/3.0/firebird.conf
        echo "RemoteServicePort = $1"
        echo "RemoteBindAddress = 127.0.0.1"
    } >"$root/firebird.conf"
    chmod 0644 "$root/firebird.conf"
    echo "$root"
}

launch() {
    local port lock root pid
    port=$(value port)
    lock=$(value lock)
    root=$(value root)
    if port_answers "$port"; then
        say "another process already listens on 127.0.0.1:$port"
        exit 1
    fi
    # The lock files go to a folder of the server's own: /tmp/firebird may belong to root from
    # embedded runs. Nothing opens the server's databases embedded while it runs.
    FIREBIRD="$root" FIREBIRD_LOCK="$lock" setpriv --reuid=firebird --regid=firebird --init-groups \
        /usr/sbin/firebird </dev/null >>"$state/server.log" 2>&1 &
    pid=$!
    echo "$pid" >"$state/pid"
    for _ in $(seq 1 100); do
        if port_answers "$port"; then
            return 0
        fi
        if ! running "$pid"; then
            say "the server ended at once; see $state/server.log"
            exit 1
        fi
        sleep 0.1
    done
    say "the server does not answer on 127.0.0.1:$port; see $state/server.log"
    exit 1
}

halt() {
    local pid signal=${1:-TERM}
    pid=$(server_pid)
    if [ -n "$pid" ]; then
        kill "-$signal" "$pid" 2>/dev/null || true
        for _ in $(seq 1 150); do
            running "$pid" || break
            sleep 0.1
        done
        # Now and then the server does not finish its shutdown after SIGTERM.
        if running "$pid"; then
            say "the server did not stop within 15 s of SIGTERM; killing it"
            kill -KILL "$pid" 2>/dev/null || true
            for _ in $(seq 1 50); do
                running "$pid" || break
                sleep 0.1
            done
        fi
    fi
    rm -f "$state/pid"
}

service_running() {
    pidof fbguard >/dev/null \
        || { command -v systemctl >/dev/null && systemctl is-active --quiet firebird3.0 2>/dev/null; }
}

check_state
case "$command" in
start)
    port=${3:-3050}
    if [ -n "$(server_pid)" ]; then
        say "a server of $state runs already"
        exit 1
    fi
    if [ "$port" = 3050 ] && port_answers "$port" && service_running; then
        # Installing the package started the system's service (its guardian is fbguard): it
        # holds the port and the security database, so it rests while this server runs.
        say "stopping the firebird3.0 service while this server runs"
        service firebird3.0 stop
        echo yes >"$state/restart-service"
    fi
    echo "$port" >"$state/port"
    lock=$(mktemp -d /tmp/kovrin-fb-server-lock.XXXXXX)
    chown firebird:firebird "$lock"
    echo "$lock" >"$state/lock"
    make_root "$port" >"$state/root"
    (umask 077 && new_password >"$state/password")
    set_password "$(cat "$state/password")"
    launch
    ;;
pause)
    halt
    ;;
crash)
    halt KILL
    ;;
resume)
    if [ -z "$(value port)" ]; then
        say "$state holds no server; start one first"
        exit 1
    fi
    if [ -z "$(server_pid)" ]; then
        launch
    fi
    ;;
stop)
    halt
    if [ -f "$state/password" ]; then
        # Leave a password nobody knows, so this run's password dies with the run.
        set_password "$(new_password)" || true
        rm -f "$state/password"
    fi
    for folder in "$(value lock)" "$(value root)"; do
        if [ -n "$folder" ] && [ -d "$folder" ]; then
            rm -rf "$folder"
        fi
    done
    rm -f "$state/lock" "$state/root" "$state/port"
    if [ "$(value restart-service)" = yes ]; then
        rm -f "$state/restart-service"
        service firebird3.0 start || true
    fi
    ;;
*)
    usage
    ;;
esac
