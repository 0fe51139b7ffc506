#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, stripped as the README says, and
# checks the tree: every file in its place and no other, the menu entry,
# metainfo and manual pages valid, the icons up to date, both programs running
# from there.
#   check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
source "$(dirname "$0")/checks.sh"
packaging=$(cd "$(dirname "$0")" && pwd)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/usr/local
DESTDIR=$root cmake --install "$build" --prefix "$prefix" --strip >"$root/install.log" || fail "$(cat "$root/install.log")"
tree=$root$prefix
check_tree "$tree"
for program in tolvane tolvane-cli; do
  file -b "$tree/bin/$program" | grep -q 'ELF.*, stripped' || fail "$program is not stripped"
done

# Not even a hint: one main category, so the menu shows the entry once.
entry=$tree/share/applications/$app_id.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Categories=AudioVideo;Audio;' "$entry" || fail "the entry's categories: $(grep Categories "$entry")"
grep -qx 'Exec=tolvane %f' "$entry" || fail "the entry does not start tolvane"
grep -qx "Icon=$app_id" "$entry" || fail "the entry names another icon"

metainfo=$tree/share/metainfo/$app_id.metainfo.xml
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" || fail "metainfo: no release $version"

# Compressed as policy asks: gzip -9 with no name and no time stamp inside.
for page in man/man1/tolvane.1 man/man1/tolvane-cli.1 doc/tolvane/changelog; do
  gzip -lv "$tree/share/$page.gz" >/dev/null || fail "$page.gz is not gzip"
  [ "$(od -An -tu1 -j3 -N6 "$tree/share/$page.gz" | tr -s ' ')" = " 0 0 0 0 0 2" ] ||
    fail "$page.gz keeps a name or a time stamp, or is not gzip -9"
done
for page in tolvane tolvane-cli; do
  warnings=$(MANWIDTH=80 man --warnings -l "$tree/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  zcmp -s "$tree/share/man/man1/$page.1.gz" "$packaging/../docs/$page.1" || fail "man $page is not docs/$page.1"
done

# The committed icons are what make_icons.py makes from the window's icon now.
python3 "$packaging/../assets/make_icons.py" "$root/icons"
for size in 16 32 48 64 128; do
  icon=$tree/share/icons/hicolor/${size}x$size/apps/$app_id.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "icon $size: $(file -b "$icon")"
  cmp -s "$icon" "$root/icons/${size}x$size.png" || fail "icon $size is stale: run assets/make_icons.py"
done

check_cli "$tree/bin" "$version" "$root"

# The window comes up offscreen and stays until it is told to go (timeout: 124).
ldd "$tree/bin/tolvane" | grep -q 'not found' && fail "tolvane: $(ldd "$tree/bin/tolvane" | grep 'not found')"
status=0
HOME=$root XDG_CONFIG_HOME=$root/config QT_QPA_PLATFORM=offscreen \
  timeout -s TERM 3 "$tree/bin/tolvane" >"$root/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the window ended by itself with status $status: $(cat "$root/window.log")"
