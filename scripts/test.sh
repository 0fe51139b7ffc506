#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build, then
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# tests that run threads or stop a run under ThreadSanitizer, then a short run of
# every fuzz target (its kept regression inputs first). Each build is a preset of
# CMakePresets.json, with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)

for preset in release asan tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$jobs"
done

bash scripts/fuzz.sh 30
