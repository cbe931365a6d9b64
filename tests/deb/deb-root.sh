#!/bin/bash
# Makes the clean Debian root in which the release's package is installed as
# a vendor installs it: debootstrap's minimal bookworm, made once and kept
# (it costs minutes and the mirror's bandwidth), never changed afterwards.
# Every test installs into a copy of it.
#
#   bash tests/deb/deb-root.sh [ROOT]   (default: /var/cache/pindora/deb-root)
#
# Prints the root's path. The root is complete when ROOT/.complete exists.
set -u -o pipefail
ROOT=${1:-${PND_DEB_ROOT:-/var/cache/pindora/deb-root}}
MIRROR=${PND_DEB_MIRROR:-http://deb.debian.org/debian}

if [ ! -e "$ROOT/.complete" ]; then
    rm -rf "$ROOT.partial"
    mkdir -p "$(dirname "$ROOT")" || exit 1
    # Made beside the root and moved in whole, so that an interrupted run
    # leaves no half root behind.
    debootstrap --variant=minbase bookworm "$ROOT.partial" "$MIRROR" \
        >"$(dirname "$ROOT")/debootstrap.log" 2>&1 ||
        { tail -n 20 "$(dirname "$ROOT")/debootstrap.log" >&2; echo "deb-root: debootstrap failed" >&2; exit 1; }
    rm -rf "$ROOT" && mv "$ROOT.partial" "$ROOT" && touch "$ROOT/.complete" || exit 1
fi
echo "$ROOT"
