#!/usr/bin/env bash
# Fails when a file includes a header of a layer it may not use. The allowed
# edges, in one place (a layer may always include its own headers):
#   rtl      nothing of ours
#   engine   rtl
#   vcl      rtl
#   vcl/qt   vcl, rtl
#   ui       engine, vcl, rtl (ui/main.cpp also vcl/qt)
#   cli      engine, rtl
# The operating system is the file layer's alone: its headers, and stdio's file
# functions, appear only in rtl/, but for the few that tolvane-cli needs for
# signals and the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [rtl]="rtl"
  [engine]="engine rtl"
  [vcl]="vcl rtl"
  [vcl/qt]="vcl/qt vcl rtl"
  [ui]="ui engine vcl rtl"
  [ui/main.cpp]="ui engine vcl vcl/qt rtl"
  [cli]="cli engine rtl"
)

# The layer of a header path such as "vcl/qt/QtBackend.h".
layer_of() {
  case $1 in
    vcl/qt/*) echo vcl/qt ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

status=0
for file in $(git ls-files 'rtl/*' 'engine/*' 'vcl/*' 'ui/*' 'cli/*' | grep -E '\.(h|cpp)$'); do
  case $file in
    ui/main.cpp) from=ui/main.cpp ;;
    *) from=$(layer_of "$file") ;;
  esac
  while IFS= read -r header; do
    to=$(layer_of "$header")
    [ -z "$to" ] && continue
    [ -d "$to" ] || continue  # not one of our folders
    if [[ " ${allowed[$from]} " != *" $to "* ]]; then
      echo "$file includes $header: $from may not use $to" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
system_headers='sys/[a-z_/]+\.h|unistd\.h|fcntl\.h|dirent\.h|termios\.h|poll\.h|signal\.h|csignal|pwd\.h'
declare -A system_allowed=(
  [cli]="signal.h csignal unistd.h"
)
for file in $(git ls-files 'engine/*' 'vcl/*' 'ui/*' 'cli/*' | grep -E '\.(h|cpp)$'); do
  from=$(layer_of "$file")
  while IFS= read -r header; do
    if [[ " ${system_allowed[$from]:-} " != *" $header "* ]]; then
      echo "$file includes <$header>: only rtl/ talks to the operating system" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file" | grep -E "^($system_headers)$" || true)
  if grep -nE '\b(fopen|freopen|fdopen|fread|fwrite|fseeko?|ftello?|fclose|tmpfile|popen)[[:space:]]*\(' "$file" >&2; then
    echo "$file uses stdio's file functions: only rtl/ opens files" >&2
    status=1
  fi
done
exit $status
