#!/usr/bin/env bash
# Makes the pictures of the user guide anew from the program itself: runs the
# screenshot tour on the demo catalogue, trims the empty screen around each
# window and saves the ones the guide shows into doc/guide/images/. Run it
# after a window changes; the guide is rebuilt with the next build.
#   scripts/guide-screenshots.sh      (BUILD_DIR names another build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "needs ImageMagick: apt-get install imagemagick" >&2; exit 1; }
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
./scripts/screenshots.sh "$shots" >/dev/null
out=doc/guide/images
# tour picture (without its number) -> picture of the guide
while read -r tour guide; do
  src=$(ls "$shots"/[0-9][0-9]-"$tour".png 2>/dev/null | head -1 || true)
  if [ -z "$src" ]; then echo "the tour made no picture '$tour'" >&2; continue; fi
  convert "$src" -trim +repage -strip -define png:compression-level=9 "$out/$guide.png"
done <<'MAP'
login login
main main
menu-File1 menu-forms
menu-Service1 menu-service
add-publishers add
Catalog catalog
Catalog-2 catalog-all
Catalog-4 catalog-authors
Find search
Find-1 search-filter
N5 faculty
N6 sumbook
N3 registers
N2 basket
N4 archive
service-labels labels
service-labels-preview preview
service-backup backup
setup setup
MAP
ls -l "$out"
