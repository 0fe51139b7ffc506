#!/usr/bin/env bash
# Builds the Debian package as the README says (cpack -G DEB in the build folder)
# and checks it: its control fields and Qt dependencies, exactly the installed
# files, stripped programs, the changelog of this release, tolvane-cli running
# from the unpacked tree, and what lintian says of it, where lintian is installed.
#   check_package.sh BUILD_DIR VERSION RELEASE_DATE
set -euo pipefail
build=$1 version=$2 release_date=$3
source "$(dirname "$0")/checks.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || fail "cpack: $(cat "$out/cpack.log")"
deb=$out/tolvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$out")"

info=$(dpkg-deb --info "$deb")
for field in "Package: tolvane" "Version: $version" "Section: sound" "Priority: optional" \
  "Maintainer: The Tolvane developers <tolvane@example.org>" "Homepage: https://tolvane.example.org/"; do
  grep -qx " $field" <<<"$info" || fail "control field '$field' missing:"$'\n'"$info"
done
grep -q '^ Description: .' <<<"$info" || fail "no description"
depends=$(grep '^ Depends: ' <<<"$info") || fail "no Depends"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# Only what an X or a Wayland desktop needs is recommended.
for field in "Recommends: fonts-liberation, fonts-dejavu-core" "Suggests: sox, qt6-wayland"; do
  grep -qx " $field" <<<"$info" || fail "control field '$field' missing:"$'\n'"$info"
done

# Files only (directories end in /), owned by root, programs executable.
contents=$(dpkg-deb --contents "$deb")
listed=$(awk '$6 !~ /\/$/ { sub(/^\.\/usr\//, "", $6); print $6 }' <<<"$contents" | sort)
[ "$listed" = "$(installed_files | sort)" ] || fail "package contents differ:"$'\n'"$contents"
awk '$2 != "root/root" { exit 1 }' <<<"$contents" || fail "files not owned by root"
grep -Eq '^-rwxr-xr-x .* \./usr/bin/tolvane-cli$' <<<"$contents" || fail "tolvane-cli not executable"

dpkg-deb -x "$deb" "$out/root"
for program in tolvane tolvane-cli; do
  file -b "$out/root/usr/bin/$program" | grep -q 'ELF.*, stripped' || fail "$program is not stripped"
done

# The newest entry of the changelog is this release, on its day.
zcat "$out/root/usr/share/doc/tolvane/changelog.gz" >"$out/changelog"
entry=$(dpkg-parsechangelog -l "$out/changelog" -S Version)
[ "$entry" = "$version" ] || fail "the changelog's newest entry is $entry, not $version"
day=$(date -u -d "$(dpkg-parsechangelog -l "$out/changelog" -S Date)" +%F)
[ "$day" = "$release_date" ] || fail "the changelog dates $version $day, not $release_date"

check_cli "$out/root/usr/bin" "$version" "$out"

# No error and no warning; what lintian says is shown all the same.
if command -v lintian >/dev/null; then
  report=$(lintian --allow-root --display-info --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian on $(basename "$deb"):"$'\n'"$report"
  echo "lintian on $(basename "$deb"): ${report:-nothing to say}"
fi
