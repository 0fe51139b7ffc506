# Sourced by the benchmark scripts: builds tolvane-cli in $build (configured as
# Release if the folder is new), logging to $work/build.log, and sets $cli and
# $build_type.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
fi
cmake --build "$build" -j2 --target tolvane-cli >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$build_type" = Release ] || echo "note: $build is a $build_type build, not Release" >&2
cli=$build/tolvane-cli
