#!/bin/bash
# Renders the README's gallery: page 1 of each shipped layout, from the demo database's first
# customers and its store record, at a small resolution.
#   docs/gallery/make-gallery.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target quorrel-render layouts-gallery-data >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/layouts-gallery-data" "$work" 20
dpi=(60 60 70 70 70 110)
names=(bulk-mail labels envelope-1 envelope-2 return-envelope parcel-label)
for n in 0 1 2 3 4 5; do
    "$build/bin/quorrel-render" --template "$build/bin/rtm/Kovrin$n.rtm" --data "$work/temp.cds" \
        --store "$work/temp2.cds" --png "$work/$n" --dpi "${dpi[$n]}" --pages 1 2>/dev/null
    # Grey in sixteen shades keeps a picture to a few tens of KB.
    convert "$work/$n/page-0001.png" -colorspace Gray -colors 16 -strip "PNG8:$here/kovrin$n-${names[$n]}.png"
done
ls -l "$here"/*.png
