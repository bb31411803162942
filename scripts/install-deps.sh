#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs that are not installed yet; package names
# given as arguments are added to the list. Uses sudo when not run as root.
set -euo pipefail

packages=(
    cmake make g++                    # the build
    qt6-base-dev                      # Qt Core, Gui, Widgets, PrintSupport, Test (brings libgl-dev)
    firebird-dev libfbclient2         # Firebird's headers and client library
    firebird3.0-server-core           # the embedded engine: local database files, no server
    firebird3.0-utils                 # isql-fb, used by the demo database tool and the tests
    libsqlite3-dev pkg-config         # the exchange files written for the previewer
    libzint-dev                       # barcodes in the previewer's templates
    fonts-arphic-uming fonts-noto-cjk # Traditional Chinese faces
    xvfb xauth imagemagick            # a virtual display and its screenshot for ./run.sh
    poppler-utils                     # pdftotext and pdftoppm: the layout and previewer tests read PDFs
    qt6-translations-l10n             # Qt's own dialogs in Traditional Chinese (qtbase_zh_TW.qm)
    cups printer-driver-cups-pdf      # the print tests' queues: a CUPS scheduler and a PDF printer
    cups-ipp-utils                    # ipptool: the print tests read the queue's record of a job
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" != "ii " ]; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if ! command -v apt-get >/dev/null; then
    echo "install-deps: apt-get not found; install these Debian 12 packages yourself: ${missing[*]}" >&2
    exit 1
fi
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: these packages are missing and installing them needs root (no sudo here): ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
