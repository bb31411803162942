# Settings shared by the project's scripts; sourced, not run.

# Firebird's embedded engine keeps its lock files in /tmp/firebird, a folder made by whoever
# used the engine first (mode 0770). When that was another user, every attach fails with
# "operating system directive access failed"; a lock folder of our own avoids it.
if [ -z "${FIREBIRD_LOCK:-}" ] && [ -d /tmp/firebird ] && { [ ! -w /tmp/firebird ] || [ ! -x /tmp/firebird ]; }; then
    kovrin_lock="/tmp/firebird-$(id -u)"
    mkdir -p -m 700 "$kovrin_lock" 2>/dev/null || true
    if [ -L "$kovrin_lock" ] || [ ! -O "$kovrin_lock" ] || [ ! -w "$kovrin_lock" ]; then
        kovrin_lock=$(mktemp -d "/tmp/firebird-$(id -u)-XXXXXX")
    fi
    export FIREBIRD_LOCK="$kovrin_lock"
    unset kovrin_lock
fi
