#!/usr/bin/env bash
# Checks the layer rules of the README's "Architecture" section on the sources: each folder
# includes only the folders below it (the include paths alone would let any part reach any
# other), and the platform layers carry no names of this program.
#
#   scripts/check-layers.sh [SOURCE_ROOT]     exit code 1 and one line per breach
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# folder: the include prefixes ("#include "prefix/...") its sources may use.
rules=(
    "platform/core:core"
    "platform/dbx:core dbx"
    "platform/fbdriver:dbx"
    "exchange:exchange"
    "platform/dataset:core dbx dataset exchange"
    "platform/shell:core shell"
    "platform/grid:core dataset grid"
    "data:core dbx dataset data"
    "print:core dbx dataset exchange print"
    "app:core dbx dataset exchange shell grid data print app"
    "quorrel:core exchange quorrel"
    "tools:core dbx exchange tools"
)

breaches=0
for rule in "${rules[@]}"; do
    folder=${rule%%:*}
    allowed=" ${rule#*:} "
    [ -d "$folder" ] || continue
    while IFS=: read -r file line text; do
        prefix=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^/"]+)\/.*/\1/' <<<"$text")
        if [[ "$allowed" != *" $prefix "* ]]; then
            echo "$file:$line: $folder may not use $prefix/ (allowed:$allowed)"
            breaches=$((breaches + 1))
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^/"]+/' --include='*.h' --include='*.cpp' "$folder")
done

# The platform layers serve any program: the program's own names are passed in from app/.
while IFS= read -r hit; do
    echo "$hit: a program name in a platform layer"
    breaches=$((breaches + 1))
done < <(grep -rnE '"(Tolmar|Borland|DBExpress|Kovrin|kovrin)[^"]*"' --include='*.h' --include='*.cpp' platform)

if [ "$breaches" -gt 0 ]; then
    echo "check-layers: $breaches breach(es) of the layer rules (see README, Architecture)" >&2
    exit 1
fi
echo "check-layers: every folder keeps to its layer"
