#!/usr/bin/env bash
# Text to WAV, side by side: tolvane-cli int-to-wav and float-to-wav against
# "sox IN.dat -b 16 OUT.wav", each reading its own text of the same sound.
#
#   bench/compare_text_to_wav.sh [SHORT_SECONDS [LONG_SECONDS [RUNS]]]
#
# Makes a 16-bit stereo 44100 Hz WAV of SHORT_SECONDS (default 60) and one of
# LONG_SECONDS (default 240, a text of about 400 MB) with sox, writes sox's .dat
# text of each and ours (tolvane-cli wav-to-ascii, or the .dat rewritten with awk
# if that fails), builds tolvane-cli in Release if needed (BUILD_DIR, default
# build-bench), and prints the median wall time of RUNS runs (default 3), the
# ratio to sox, and the peak resident memory of each command.
set -euo pipefail

short_seconds=${1:-60}
long_seconds=${2:-240}
runs=${3:-3}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
cli=$build/tolvane-cli

bash "$repo/scripts/deps.sh" test  # sox and /usr/bin/time among them
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ ! -x "$cli" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_WINDOW=OFF -DTOLVANE_BENCH=OFF >/dev/null
fi
ninja -C "$build" -j2 tolvane-cli >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }

# Our text of $1.wav as $1.txt: wav-to-ascii, or sox's .dat with its comment
# lines dropped and its values scaled back to 16-bit integers.
our_text() {
  if "$cli" wav-to-ascii "$1.wav" "$1.txt" 2>/dev/null; then
    echo "wav-to-ascii"
  else
    awk 'BEGIN { OFS = "\t"; ORS = "\r\n" }
         /^;/ { next }
         { printf "%s\t%d\t%d\r\n", $1, $2 * 32768, $3 * 32768 }' "$1.dat" >"$1.txt"
    echo "awk from .dat"
  fi
}

make_inputs() {  # name seconds
  sox -r 44100 -n -b 16 -c 2 "$work/$1.wav" synth "$2" whitenoise sine 440 vol 0.9
  sox "$work/$1.wav" "$work/$1.dat"
  local how
  how=$(our_text "$work/$1")
  printf '%-6s %4s s: .dat %4d MB, our text %4d MB (%s)\n' "$1" "$2" \
    $(( $(stat -c %s "$work/$1.dat") >> 20 )) $(( $(stat -c %s "$work/$1.txt") >> 20 )) "$how"
}

# The median of the numbers on stdin.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs a command $runs times; prints "median_wall_s median_cpu_s peak_rss_kb"
# (cpu: user + system, which the load of other programs disturbs less).
measure() {
  local walls=() cpus=() peak=0 i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -v -o "$work/time.log" "$@" >/dev/null 2>"$work/err.log" || {
      echo "failed: $*" >&2; cat "$work/err.log" >&2; exit 1; }
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0
                for (k = 1; k <= n; k++) s = s * 60 + p[k]; print s }' "$work/time.log")")
    cpus+=("$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.log")")
    local rss
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log")
    (( rss > peak )) && peak=$rss
  done
  echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median) $peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", (b > 0) ? a / b : 0 }'; }

row() {  # name label wall cpu rss sox_wall sox_cpu
  printf '%-6s %-48s %7.2f s %7s %7.2f s %7s %6d MB\n' "$1" "$2" "$3" "$(ratio "$6" "$3")" "$4" \
    "$(ratio "$7" "$4")" $(($5 / 1024))
}

compare() {  # name
  local name=$1 sox_wall sox_cpu sox_rss
  read -r sox_wall sox_cpu sox_rss < <(measure sox "$work/$name.dat" -b 16 "$work/sox.wav")
  row "$name" "sox IN.dat -b 16 OUT.wav" "$sox_wall" "$sox_cpu" "$sox_rss" "$sox_wall" "$sox_cpu"
  local mode wall cpu rss
  for mode in int-to-wav float-to-wav; do
    read -r wall cpu rss < <(measure "$cli" "$mode" --ignore-first-column "$work/$name.txt" "$work/ours.wav")
    row "$name" "tolvane-cli $mode --ignore-first-column" "$wall" "$cpu" "$rss" "$sox_wall" "$sox_cpu"
    # Same samples as the sound the texts were made from.
    cmp -s <(tail -c +45 "$work/ours.wav") <(tail -c +45 "$work/$name.wav") ||
      echo "  note: $mode output differs from the source samples" >&2
  done
}

echo "inputs:"
make_inputs short "$short_seconds"
make_inputs long "$long_seconds"
echo
echo "median of $runs runs: wall clock, ratio sox/this; cpu (user + system), ratio sox/this; peak resident memory"
compare short
compare long
