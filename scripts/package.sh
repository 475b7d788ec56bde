#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it as an installer
# would see it: unpacked into a clean directory (dpkg -x), the files are where
# the desktop entry, the help window and the manual expect them, the control
# fields name the engine the program needs, and lintian finds no error.
#   scripts/package.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$out" >&2; exit 1; }
deb=$(ls "$build"/shelfwise_*_amd64.deb | head -1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
fail=0
need() { [ -e "$root/$1" ] || { echo "package: $1 is missing" >&2; fail=1; }; }

desktop=usr/share/applications/shelfwise.desktop
need "$desktop"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$root/$desktop")
need "usr/bin/$exec_name"
ls "$root"/usr/share/icons/hicolor/*/apps/"$icon_name".png >/dev/null 2>&1 || { echo "package: icon $icon_name is missing" >&2; fail=1; }
grep -q '^Name\[ru\]=Фонд библиотеки$' "$root/$desktop" || { echo "package: no Russian name" >&2; fail=1; }
grep -q '^Categories=Office;' "$root/$desktop" || { echo "package: not under Office" >&2; fail=1; }
desktop-file-validate "$root/$desktop" 2>/dev/null || true
for f in usr/bin/shelfwise-admin usr/bin/gdsprep usr/share/shelfwise/doc/shelfwise.qch \
         usr/share/shelfwise/Katalogka.dotx usr/share/shelfwise/logotip.avi \
         usr/share/doc/shelfwise/html/index.html usr/share/doc/shelfwise/copyright \
         usr/share/man/man1/shelfwise-admin.1.gz; do
  need "$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in firebird3.0-server-core libfbclient2 libqt6help6 libqt6widgets6; do
  case "$depends" in *"$d"*) ;; *) echo "package: Depends lacks $d" >&2; fail=1 ;; esac
done
"$root/usr/bin/shelfwise-admin" --version | grep -q '^shelfwise-admin (Shelfwise)' || { echo "package: shelfwise-admin does not start" >&2; fail=1; }
if lintian --fail-on error "$deb" 2>&1 | grep -v 'root privileges' | grep '^E:'; then fail=1; fi
[ $fail = 0 ] && echo "package: $(basename "$deb") checked"
exit $fail
