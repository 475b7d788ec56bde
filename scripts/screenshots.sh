#!/usr/bin/env bash
# Starts Shelfwise under a virtual X server on the demo catalogue and saves a
# picture of every window (splash, login, main window and its menus,
# About box, the reference-list editors, each window of "Формы" page by
# page, setup dialog) into DIR.
#   scripts/screenshots.sh [DIR]     (default: build/screenshots)
# BUILD_DIR names another build tree (default: build). Not part of ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${BUILD_DIR:-build}/bin"
out="$(realpath -m "${1:-${BUILD_DIR:-build}/screenshots}")"
[ -x "$bin/shelfwise-tour" ] || { echo "build shelfwise-tour first ($bin/shelfwise-tour)" >&2; exit 1; }

db="$(realpath -m "$bin/demo.fdb")"
if [ ! -f "$db" ] && [ -x "$bin/shelfwise-admin" ]; then
  "$bin/shelfwise-admin" create "$db" --demo
fi

# A program directory of its own, so that the tour leaves build/bin/shelfwise.ini alone.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$bin/shelfwise-tour" "$work/"
[ -f "$bin/logotip.avi" ] && cp "$bin/logotip.avi" "$work/"
if [ -f "$db" ]; then
  printf '%s\r\n' "$db" >"$work/shelfwise.ini"
else
  echo "no demo catalogue: the tour shows the start without a database" >&2
fi

rm -rf "$out"
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x800x24" "$work/shelfwise-tour" "$out"
ls "$out"
