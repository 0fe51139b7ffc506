#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window. The build is the
# release preset in build/, as scripts/test.sh makes it. Without a display to
# open the window on it says so at once, before it installs or builds anything.
set -euo pipefail
cd "$(dirname "$0")/.."

# The rule of the window's own start (ui::HasDisplay): an X or a Wayland
# display, or a Qt platform that needs none.
needs_no_display() {
  local platform
  IFS=';' read -ra platforms <<<"${QT_QPA_PLATFORM:-}"
  for platform in "${platforms[@]}"; do
    case ${platform%%:*} in
      offscreen | minimal | minimalegl | vnc | linuxfb | eglfs | vkkhrdisplay) return 0 ;;
    esac
  done
  return 1
}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && ! needs_no_display; then
  echo "tolvane: no display to open the window on; it needs an X or Wayland session (for a terminal, use tolvane-cli)" >&2
  exit 1
fi

bash scripts/deps.sh run
cmake --preset release
cmake --build --preset release --target tolvane tolvane-cli
exec build/tolvane
