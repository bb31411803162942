#!/usr/bin/env bash
# Checks the layer rules of the README's "Architecture" section on the sources: each folder
# includes only the folders below it (the include paths alone would let any part reach any
# other), and the platform layers carry no names of this program.
#
#   scripts/check-layers.sh [SOURCE_ROOT]     exit code 1 and one line per breach
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# folder: the folders its sources may include from ("#include "folder/..."), each named as the
# include paths name it.
rules=(
    "platform/core:core"
    "platform/dbx:core dbx"
    "platform/fbdriver:dbx"
    "exchange:exchange"
    "platform/dataset:core dbx dataset"
    "platform/shell:core shell"
    "platform/grid:core dataset grid"
    "data:core dbx dataset data"
    "print:core dbx dataset exchange print"
    "app:core dbx dataset exchange shell grid data print app"
    "quorrel/engine:core exchange quorrel/engine"
    "quorrel/render:core exchange quorrel/engine quorrel/render"
    "quorrel/preview:core exchange quorrel/engine quorrel/preview"
    "tools:core dbx exchange fbdriver data tools"
)

breaches=0
for rule in "${rules[@]}"; do
    folder=${rule%%:*}
    allowed=" ${rule#*:} "
    [ -d "$folder" ] || continue
    while IFS=: read -r file line text; do
        [[ "$text" =~ \"([^\"]+)\" ]] && path=${BASH_REMATCH[1]}
        permitted=no
        for prefix in $allowed; do
            [[ "$path" == "$prefix"/* ]] && permitted=yes && break
        done
        if [ "$permitted" = no ]; then
            echo "$file:$line: $folder may not use ${path%/*}/ (allowed:$allowed)"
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
