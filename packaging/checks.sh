# Shared by check_install.sh and check_package.sh (sourced): failing with a
# reason, comparing a tree with its expected files, and running the installed
# programs.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

app_id=org.example.tolvane

# The files of an installed tree, relative to its prefix.
installed_files() {
  local size
  printf '%s\n' bin/tolvane bin/tolvane-cli \
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/man/man1/tolvane.1.gz share/man/man1/tolvane-cli.1.gz \
    share/doc/tolvane/copyright share/doc/tolvane/changelog.gz \
    share/doc/tolvane/README.md share/doc/tolvane/docs/guide.md share/doc/tolvane/docs/window.png
  for size in 16 32 48 64 128; do
    echo "share/icons/hicolor/${size}x$size/apps/$app_id.png"
  done
}

# check_tree PREFIX_DIR: exactly the expected files, executables executable.
check_tree() {
  local unexpected
  unexpected=$(diff <(installed_files | sort) <(cd "$1" && find . -type f -printf '%P\n' | sort)) ||
    fail "installed files differ from the expected ones (< missing, > extra):"$'\n'"$unexpected"
  [ -x "$1/bin/tolvane" ] && [ -x "$1/bin/tolvane-cli" ] || fail "the programs are not executable"
}

# check_cli BIN_DIR VERSION WORK_DIR: tolvane-cli from there says its version
# (or, before it has --version, its usage) and converts text to WAV and back.
check_cli() {
  local cli=$1/tolvane-cli work=$3
  if "$cli" --version >"$work/version" 2>&1; then
    grep -qx "tolvane-cli $2" "$work/version" || fail "tolvane-cli --version says: $(cat "$work/version")"
  else
    "$cli" --help >"$work/usage" 2>&1 || fail "tolvane-cli --help failed: $(cat "$work/usage")"
  fi
  printf '100\r\n-1\r\n40000\r\n' >"$work/in.txt"
  "$cli" int-to-wav --rate 22050 "$work/in.txt" "$work/out.wav" || fail "int-to-wav failed"
  # The rate at byte 24, the samples after the 44-byte header; 40000 wraps to -25536.
  [ "$(od -An -tx1 -j24 -N4 "$work/out.wav" | tr -d ' \n')" = 22560000 ] || fail "int-to-wav: wrong rate"
  [ "$(od -An -tx1 -j44 "$work/out.wav" | tr -d ' \n')" = 6400ffff409c ] || fail "int-to-wav: wrong samples"
  "$cli" wav-to-ascii "$work/out.wav" "$work/back.txt" || fail "wav-to-ascii failed"
  [ "$(cut -f2 "$work/back.txt" | tr -d '\r' | tr '\n' ' ')" = "100 -1 -25536 " ] ||
    fail "wav-to-ascii: wrong values"
}
