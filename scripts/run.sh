#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window. The build is the
# release preset in build/, as scripts/test.sh makes it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake --preset release
cmake --build --preset release --target tolvane tolvane-cli
exec build/tolvane
