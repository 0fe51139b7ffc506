#!/usr/bin/env bash
# Times "tolvane-cli wav-to-ascii" against "sox IN OUT.dat" on the same inputs,
# side by side: median wall time of several runs, the ratio, and the peak
# resident memory of each. Makes its own inputs with sox and builds tolvane-cli
# (Release) if needed.
#
#   bench/compare_wav_to_ascii.sh            # all three inputs
#   RUNS=5 BIG_RUNS=1 bench/compare_wav_to_ascii.sh
#   SKIP_BIG=1 bench/compare_wav_to_ascii.sh # without the 256 MB input
#   SINK=null bench/compare_wav_to_ascii.sh  # both write to /dev/null
#
# Environment: RUNS (default 3), BIG_RUNS (runs for the large input, default
# RUNS), BUILD_DIR (default build-release), WORK_DIR (where inputs and outputs go;
# default a fresh temporary folder, removed at the end; the large input needs
# about 7 GB there while it runs), SINK (file, the default, or null: outputs go
# to /dev/null, which takes the disk's write-back out of the figures; the text
# of the large input is about 2.4 GB, sox's about 4 GB).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${RUNS:-3}
BIG_RUNS=${BIG_RUNS:-$RUNS}
BUILD_DIR=${BUILD_DIR:-$ROOT/build-release}

bash "$ROOT/scripts/deps.sh" test  # sox and /usr/bin/time among them

if [ -n "${WORK_DIR:-}" ]; then
  mkdir -p "$WORK_DIR"
  WORK=$WORK_DIR
else
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-compare-XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
fi

# tolvane-cli in Release; ninja rebuilds only what changed.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_WINDOW=OFF -DTOLVANE_BENCH=OFF >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; exit 1; }
fi
ninja -C "$BUILD_DIR" -j2 tolvane-cli >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; exit 1; }
CLI="$BUILD_DIR/tolvane-cli"

if [ "${SINK:-file}" = null ]; then
  TEXT_OUT=/dev/null
  SOX_OUT=(-t dat /dev/null)
else
  TEXT_OUT=$WORK/out.txt
  SOX_OUT=("$WORK/out.dat")
fi

# Median wall time in seconds of `runs` runs of a command (words in "$@").
median_seconds() {
  local runs=$1; shift
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --style none --runs "$runs" --export-json "$WORK/h.json" -- "$(printf '%q ' "$@")" >/dev/null
    grep -o '"median": *[0-9.eE+-]*' "$WORK/h.json" | head -1 | sed 's/.*: *//'
  else
    local times=()
    for ((r = 0; r < runs; ++r)); do
      local start end
      start=$(date +%s%N)
      "$@" >/dev/null
      end=$(date +%s%N)
      times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
  fi
}

# Peak resident set size in MB of one run.
peak_rss_mb() {
  local kb
  kb=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1)
  awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }'
}

make_input() {  # name, sox arguments for rate/channels/bits, duration in s, synth
  local file="$WORK/$1.wav"
  [ -f "$file" ] || sox -n $2 "$file" synth "$3" $4 2>/dev/null
  echo "$file"
}

printf '%-34s %10s %10s %8s %14s %10s %9s\n' input "tolvane s" "sox s" "ratio" "tolvane MB" "sox MB" "data MB"
compare() {  # label, wav, runs
  local label=$1 wav=$2 runs=$3
  local data_mb t_tol t_sox rss_tol rss_sox
  data_mb=$(awk -v s="$(stat -c %s "$wav")" 'BEGIN { printf "%.1f", (s - 44) / 1048576 }')
  t_tol=$(median_seconds "$runs" "$CLI" wav-to-ascii "$wav" "$TEXT_OUT")
  rss_tol=$(peak_rss_mb "$CLI" wav-to-ascii "$wav" "$TEXT_OUT")
  rm -f "$WORK/out.txt"
  t_sox=$(median_seconds "$runs" sox "$wav" "${SOX_OUT[@]}")
  rss_sox=$(peak_rss_mb sox "$wav" "${SOX_OUT[@]}")
  rm -f "$WORK/out.dat"
  printf '%-34s %10.3f %10.3f %7.1fx %14s %10s %9s\n' "$label" "$t_tol" "$t_sox" \
    "$(awk -v a="$t_sox" -v b="$t_tol" 'BEGIN { print a / b }')" "$rss_tol" "$rss_sox" "$data_mb"
}

compare "60 s 16-bit stereo 44100 Hz" "$(make_input stereo16 '-r 44100 -c 2 -b 16 -e signed' 60 'sine 440 pinknoise')" "$RUNS"
compare "60 s 8-bit mono 8000 Hz" "$(make_input mono8 '-r 8000 -c 1 -b 8 -e unsigned' 60 'whitenoise')" "$RUNS"
if [ -z "${SKIP_BIG:-}" ]; then
  # 1520 s of 16-bit stereo at 44100 Hz: 268128000 bytes of data, just under
  # the 268435456 that the converter accepts.
  compare "1520 s 16-bit stereo (near 256 MB)" "$(make_input big '-r 44100 -c 2 -b 16 -e signed' 1520 'sine 440 pinknoise')" "$BIG_RUNS"
fi
echo "runs: $RUNS (large input: $BIG_RUNS); output to ${SINK:-file}; medians of wall time ($(command -v hyperfine >/dev/null && echo hyperfine || echo date)); peak RSS of one run"
