#!/usr/bin/env bash
# The package as a desk gets it. As root, on a machine whose package system may be changed (CI's
# throw-away machine): builds build/kovrin_<version>_amd64.deb, checks it with lintian, installs
# it with apt-get, then, as two fresh normal accounts on a virtual display, tries it as an
# operator does: the demo command, the program started by the menu entry's command line, ticks,
# "郵遞標籤" and "列印" by real mouse clicks, both accounts printing at the same time, each from
# its own exchange folder; quorrel-render from the PATH; an edited layout over a reinstall;
# removal and purge. Leaves no account, package or process behind.
#
#   tests/package/test-package.sh     KOVRIN_TEST_DISPLAYS=":N :M" picks the two virtual displays
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

if [ "$(id -u)" -ne 0 ]; then
    echo "test-package: needs root (it installs the package and makes accounts)" >&2
    exit 1
fi

failures=0
say() { echo "test-package: $*"; }
check() {
    local what=$1
    shift
    if "$@"; then
        say "ok: $what"
    else
        say "FAILED: $what"
        failures=$((failures + 1))
    fi
}
fail() {
    say "FAILED: $*"
    exit 1
}

scripts/install-deps.sh lintian xdotool sqlite3

# --- The package and lintian --------------------------------------------------------------
scripts/build-package.sh
debs=(build/kovrin_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "build/ should hold one package: ${debs[*]}"
deb=${debs[0]}
say "package $deb"
lintian_log=build/lintian.log
lintian --fail-on error --info "$deb" | tee "$lintian_log" || fail "lintian reports errors (see $lintian_log)"

# --- Clean-up: whatever happens, the machine is left as it was ----------------------------
accounts=(kovrin-desk-a kovrin-desk-b)
# The package makes the group kovrin and leaves it on purge; a group the test brought is removed.
group_was_there=false
getent group kovrin >/dev/null && group_was_there=true
work=$(mktemp -d /tmp/kovrin-package-test.XXXXXX)
chmod 0755 "$work"
pids=()
xvfb_pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    sleep 1
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    for pid in "${xvfb_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    for account in "${accounts[@]}"; do
        if id "$account" >/dev/null 2>&1; then
            userdel --remove --force "$account" >/dev/null 2>&1 || true
        fi
        rm -rf "/run/user-kovrin-test/$account"
    done
    rmdir /run/user-kovrin-test 2>/dev/null || true
    if dpkg-query -W kovrin >/dev/null 2>&1; then
        env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kovrin >/dev/null 2>&1 || true
    fi
    if ! $group_was_there && getent group kovrin >/dev/null; then
        groupdel kovrin || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# --- Installing ---------------------------------------------------------------------------
apt_get() {
    env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 -o Dpkg::Options::=--force-confold "$@"
}
apt_get install "./$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install ./$deb"; }
say "installed"

check "the program folder" test -x /opt/kovrin/kovrin -a -f /opt/kovrin/libdbxint.so -a -f /opt/kovrin/libquorrel.so \
    -a -x /opt/kovrin/quorrel-render -a -x /opt/kovrin/kovrin-demodb -a -f /opt/kovrin/dbxdrivers.ini \
    -a -f /opt/kovrin/examples/labels.rtm -a -f /opt/kovrin/installed
for command in kovrin kovrin-demodb quorrel-render; do
    check "$command on the PATH" test "$(command -v "$command")" = "/usr/bin/$command"
done
check "the settings reached from the program folder" test "$(readlink -f /opt/kovrin/dbxconnections.ini)" = /etc/kovrin/dbxconnections.ini
check "the layouts reached from the program folder" test "$(readlink -f /opt/kovrin/rtm/Kovrin1.rtm)" = /etc/kovrin/rtm/Kovrin1.rtm
check "the settings: root and the group kovrin only" test "$(stat -c '%U:%G %a' /etc/kovrin/dbxconnections.ini)" = "root:kovrin 640"
conffiles=$(dpkg-query -W -f='${Conffiles}' kovrin)
for file in /etc/kovrin/dbxconnections.ini /etc/kovrin/rtm/Kovrin{0,1,2,3,4,5}.rtm; do
    check "$file is a configuration file" grep -q " $file " <<<"$conffiles"
done
desktop=/usr/share/applications/kovrin.desktop
check "the menu entry's name" grep -qx 'Name=客戶資料選擇列印' "$desktop"
check "the menu entry's category" grep -qx 'Categories=Office;' "$desktop"
# A PNG's width and height: the first two numbers of its header chunk, big-endian.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 16 32 48 256; do
    check "the ${size}px icon" test "$(png_size "/usr/share/icons/hicolor/${size}x${size}/apps/kovrin.png")" = "${size}x$size"
done
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -n "$exec_line" ] || fail "the menu entry has no Exec line"

# --- Two fresh operator accounts, each on a display of its own (as two sessions of a desk) ---
read -r -a displays <<<"${KOVRIN_TEST_DISPLAYS:-}"
number=99
while [ ${#displays[@]} -lt 2 ]; do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
        displays+=(":$number")
    fi
    number=$((number + 1))
done
for display in "${displays[@]:0:2}"; do
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >>"$work/xvfb.log" 2>&1 &
    xvfb_pids+=($!)
    for _ in $(seq 1 100); do
        [ -S "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
    [ -S "/tmp/.X11-unix/X${display#:}" ] || fail "Xvfb did not open $display"
done
declare -A display_of=([kovrin-desk-a]=${displays[0]} [kovrin-desk-b]=${displays[1]})

mkdir -p -m 0755 /run/user-kovrin-test
for account in "${accounts[@]}"; do
    if id "$account" >/dev/null 2>&1; then
        userdel -r "$account" >/dev/null 2>&1 || true
    fi
    useradd --create-home --shell /bin/bash "$account"
done
# The first account has no runtime folder (its exchange files go to ~/.cache/kovrin); the second
# has one, as a desktop session gives it.
runtime_b=/run/user-kovrin-test/kovrin-desk-b
install -d -m 0700 -o kovrin-desk-b -g kovrin-desk-b "$runtime_b"

# Runs a command as an account, with a login's environment and the virtual display.
as() {
    local account=$1
    shift
    local extra=()
    [ "$account" = kovrin-desk-b ] && extra=("XDG_RUNTIME_DIR=$runtime_b")
    runuser -u "$account" -- env -i HOME="/home/$account" USER="$account" LOGNAME="$account" \
        PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="${display_of[$account]}" "${extra[@]}" "$@"
}

for account in "${accounts[@]}"; do
    as "$account" kovrin-demodb --user >"$work/demo-$account.log" 2>&1 ||
        { cat "$work/demo-$account.log"; fail "kovrin-demodb --user as $account"; }
    check "$account's demo database" test -f "/home/$account/.local/share/kovrin/demo.fdb"
    check "$account's settings name it" grep -q "^Connection.*Registry.*File=/home/$account/.config/kovrin/dbxconnections.ini\$" \
        "/home/$account/.config/Borland/DBExpress.conf"
done

# xdotool on an account's display.
on() { # account command...
    local account=$1
    shift
    DISPLAY=${display_of[$account]} "$@"
}
# The window stands where it is first shown (centred: there is no window manager) and its
# controls where the form puts them; the clicks go to those places, relative to the window.
window_named() { # account pid name-pattern
    local window
    for _ in $(seq 1 300); do
        window=$(on "$1" xdotool search --onlyvisible --pid "$2" --name "$3" 2>/dev/null | head -n1) || true
        [ -n "$window" ] && { echo "$window"; return 0; }
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
click() { # account window x y
    eval "$(on "$1" xdotool getwindowgeometry --shell "$2")"
    on "$1" xdotool mousemove --sync $((X + $3)) $((Y + $4)) click 1
    sleep 0.3
}
# Grid rows: the first data row's check box, and the pitch of the rows.
tick_x=29
first_row_y=78
row_pitch=17
other_cell_x=298

declare -A pid_of window_of preview_of
for account in "${accounts[@]}"; do
    # The menu entry's command line, as a desktop's launcher runs it.
    as "$account" sh -c "exec $exec_line" >"$work/program-$account.log" 2>&1 &
    pid_of[$account]=$!
    pids+=($!)
done
for account in "${accounts[@]}"; do
    window_of[$account]=$(window_named "$account" "${pid_of[$account]}" '^客戶資料選擇列印$') ||
        { cat "$work/program-$account.log"; fail "the program's window for $account"; }
done
say "both programs show their windows"

# Account a ticks the first two customers, account b the third, fourth and fifth; each leaves
# the row with a click on a name, shows only the chosen (已選), picks 郵遞標籤 and prints. The
# second prints while the first one's preview is open.
choose_and_print() { # account rows...
    local account=$1 window=${window_of[$1]}
    shift
    for row in "$@"; do
        click "$account" "$window" "$tick_x" $((first_row_y + row * row_pitch))
    done
    click "$account" "$window" "$other_cell_x" $((first_row_y + 7 * row_pitch))
    click "$account" "$window" 76 27  # 顯示: 已選
    click "$account" "$window" 266 27 # 列印: 郵遞標籤
    click "$account" "$window" 671 25 # 列印
    preview_of[$account]=$(window_named "$account" "${pid_of[$account]}" '郵遞標籤') || true
    on "$account" import -window root "build/package-test-$account.png" || true
    check "$account's preview shows" test -n "${preview_of[$account]}"
}
choose_and_print kovrin-desk-a 0 1
choose_and_print kovrin-desk-b 2 3 4
check "both previews are open at once" test -n "$(on kovrin-desk-a xdotool search --onlyvisible --pid "${pid_of[kovrin-desk-a]}" --name 郵遞標籤 2>/dev/null)"

# Each account's exchange files are its own: in its own folder, with its own ticks.
folder_a=/home/kovrin-desk-a/.cache/kovrin
folder_b=$runtime_b/kovrin
for folder in "$folder_a" "$folder_b"; do
    for file in rpttemp.ini temp.cds temp2.cds; do
        check "$folder/$file" test -f "$folder/$file"
    done
    check "$folder is its owner's only" test "$(stat -c %a "$folder" 2>&1)" = 700
done
check "nothing written in the program folder" test -z "$(find /opt/kovrin/ /etc/kovrin/ \( -name 'temp*.cds' -o -name rpttemp.ini \) -print)"
list() { sqlite3 "$1/temp.cds" "select CUST_ID || ':' || SELECT_YN from rows order by rowid" 2>&1 | tr '\n' ' '; }
check "kovrin-desk-a's list: its two ticks" test "$(list "$folder_a")" = "C000001:Y C000002:Y "
check "kovrin-desk-b's list: its three ticks" test "$(list "$folder_b")" = "C000003:Y C000004:Y C000005:Y "
check "rpttemp.ini names the account's own files" grep -q "tempfile=$folder_b/temp.cds" "$folder_b/rpttemp.ini"

# Esc over the preview closes it and returns to the window, which goes on running.
for account in "${accounts[@]}"; do
    preview=${preview_of[$account]}
    pid=${pid_of[$account]}
    [ -n "$preview" ] || continue
    eval "$(on "$account" xdotool getwindowgeometry --shell "$preview")"
    on "$account" xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key Escape
    for _ in $(seq 1 50); do
        on "$account" xdotool search --onlyvisible --pid "$pid" --name 郵遞標籤 >/dev/null 2>&1 || break
        sleep 0.1
    done
    check "$account's preview closes" sh -c "! DISPLAY=${display_of[$account]} xdotool search --onlyvisible --pid $pid --name 郵遞標籤 >/dev/null 2>&1"
    check "$account's program goes on" kill -0 "$pid"
done

# --- quorrel-render from the PATH ---------------------------------------------------------
as kovrin-desk-a quorrel-render --ini "$folder_a/rpttemp.ini" --pdf /home/kovrin-desk-a/labels.pdf >"$work/render.log" 2>&1 ||
    { cat "$work/render.log"; say "FAILED: quorrel-render"; failures=$((failures + 1)); }
first_name=$(sqlite3 "$folder_a/temp.cds" "select trim(CUST_NAME) from rows limit 1" 2>/dev/null || true)
check "quorrel-render's PDF holds the chosen customers" sh -c \
    "[ -n '$first_name' ] && pdftotext /home/kovrin-desk-a/labels.pdf - | grep -q '$first_name'"

pid_a=${pid_of[kovrin-desk-a]}
pid_b=${pid_of[kovrin-desk-b]}
for pid in "$pid_a" "$pid_b"; do
    kill -TERM "$pid" 2>/dev/null || true
done
for pid in "$pid_a" "$pid_b"; do
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    check "the program $pid ends on SIGTERM" sh -c "! kill -0 $pid 2>/dev/null"
done

# --- Upgrades and removal -----------------------------------------------------------------
layout=/etc/kovrin/rtm/Kovrin5.rtm
sed -i 's/"layout": "外加格式/"layout": "本店自訂 外加格式/' "$layout"
edited=$(sha256sum "$layout")
apt_get install --reinstall "./$deb" >"$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log"; fail "reinstalling"; }
check "an edited layout survives reinstalling" test "$(sha256sum "$layout")" = "$edited"
check "the settings stay the group's after reinstalling" test "$(stat -c '%U:%G %a' /etc/kovrin/dbxconnections.ini)" = "root:kovrin 640"

apt_get remove kovrin >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "removing"; }
check "removing leaves the program folder empty" test ! -e /opt/kovrin
check "removing keeps the configuration files" test -f "$layout" -a "$(sha256sum "$layout" 2>/dev/null)" = "$edited"
apt_get purge kovrin >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "purging"; }
check "purging leaves nothing under /opt/kovrin" test ! -e /opt/kovrin
check "purging leaves nothing under /etc/kovrin" test ! -e /etc/kovrin
check "an operator's own files are not touched" test -f /home/kovrin-desk-a/.local/share/kovrin/demo.fdb -a -f "$folder_a/temp.cds"

if [ "$failures" -gt 0 ]; then
    say "$failures check(s) failed"
    exit 1
fi
say "the package works on the desk"
