#!/usr/bin/env bash
# tolvane-cli against sox on the same sounds, measured the same way every time.
#
#   "wav to ascii"              tolvane-cli wav-to-ascii IN.wav OUT.txt   sox IN.wav OUT.dat
#   the text modes              tolvane-cli int-to-wav|float-to-wav --ignore-first-column IN.txt OUT.wav
#                               sox IN.dat -b 16 OUT.wav
#
# Each text mode reads its own program's text of one sound: ours as written by
# wav-to-ascii, sox's .dat. Inputs are made with sox: 60 s of 16-bit stereo at
# 44100 Hz, 60 s of 8-bit mono at 8000 Hz, their texts, and 10 minutes of the
# stereo sound. Each input is run in RUNS pairs, the two programs back to back
# in alternating order, every output going to a fresh file. Per input: the
# median wall time of each program with its range, the median of the pairs'
# ratios (sox time / tolvane time) with their range, and the peak resident
# memory of each program over all its runs (/usr/bin/time -f %M).
#
#   bash bench/compare_with_sox.sh
#   RUNS=11 LONG_RUNS=5 bash bench/compare_with_sox.sh
#   SKIP_LONG=1 bash bench/compare_with_sox.sh   # without the 10-minute input
#
# Environment: RUNS (pairs per input, default 7), LONG_RUNS (pairs for the
# 10-minute input, default 3), SKIP_LONG, BUILD_DIR (default build: tolvane-cli
# is built there, configured as Release if the folder is new), WORK_DIR (inputs
# and outputs; default a temporary folder removed at the end; the 10-minute
# input needs about 4 GB there while it runs).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
long_runs=${LONG_RUNS:-3}
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/deps.sh" test  # sox and /usr/bin/time among them

if [ -n "${WORK_DIR:-}" ]; then
  mkdir -p "$WORK_DIR"
  work=$WORK_DIR
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-sox-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
fi
cmake --build "$build" -j2 --target tolvane-cli >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$build_type" = Release ] || echo "note: $build is a $build_type build, not Release" >&2
cli=$build/tolvane-cli

# --- Inputs.
sound() {  # name seconds sox-format-options...
  local name=$1 seconds=$2
  shift 2
  [ -f "$work/$name.wav" ] || sox -V1 -n "$@" "$work/$name.wav" synth "$seconds" sine 440 pinknoise vol 0.9
}
texts() {  # name: our text and sox's .dat of name.wav
  [ -f "$work/$1.txt" ] || "$cli" wav-to-ascii "$work/$1.wav" "$work/$1.txt"
  [ -f "$work/$1.dat" ] || sox -V1 "$work/$1.wav" "$work/$1.dat"
}
sound stereo 60 -r 44100 -c 2 -b 16 -e signed-integer
sound mono8 60 -r 8000 -c 1 -b 8 -e unsigned-integer
texts stereo
if [ -z "${SKIP_LONG:-}" ]; then
  sound long 600 -r 44100 -c 2 -b 16 -e signed-integer
  texts long
fi

# --- One run: "seconds peak_kb" of the command, its output file made afresh.
run_once() {  # output-file command...
  local output=$1
  shift
  rm -f "$output"
  sync -f "$work" 2>/dev/null || true
  local start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/err" ||
    { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  local end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$work/rss")" | awk '{ printf "%.6f %d\n", $2 - $1, $3 }'
}

printf '%-52s %5s  %-22s %-22s %-19s %s\n' input pairs "tolvane ms (range)" "sox ms (range)" \
  "sox/tolvane (range)" "peak MiB tolvane, sox"

# Pairs of runs, alternating which program goes first; then the row.
compare() {  # label pairs our-output sox-output -- our command -- sox command
  local label=$1 pairs=$2 ours_out=$3 sox_out=$4
  shift 4
  [ "$1" = -- ] && shift
  local ours=() theirs=()
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  : >"$work/times"
  local i a b
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      a=$(run_once "$ours_out" "${ours[@]}")
      b=$(run_once "$sox_out" "${theirs[@]}")
    else
      b=$(run_once "$sox_out" "${theirs[@]}")
      a=$(run_once "$ours_out" "${ours[@]}")
    fi
    echo "$a $b" >>"$work/times"
  done
  awk -v label="$label" -v pairs="$pairs" '
    function sort(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    }
    function median(v, n) { return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    { ours[NR] = $1 * 1000; sox[NR] = $3 * 1000; ratio[NR] = $3 / $1
      if ($2 > ours_kb) ours_kb = $2
      if ($4 > sox_kb) sox_kb = $4 }
    END {
      n = NR
      sort(ours, n); sort(sox, n); sort(ratio, n)
      printf "%-52s %5d  %-22s %-22s %-19s %.1f, %.1f\n", label, pairs,
        sprintf("%.0f (%.0f-%.0f)", median(ours, n), ours[1], ours[n]),
        sprintf("%.0f (%.0f-%.0f)", median(sox, n), sox[1], sox[n]),
        sprintf("%.1fx (%.1f-%.1f)", median(ratio, n), ratio[1], ratio[n]),
        ours_kb / 1024, sox_kb / 1024
    }' "$work/times"
  rm -f "$ours_out" "$sox_out"
}

compare '"wav to ascii", 60 s 16-bit stereo 44100 Hz' "$runs" "$work/out.txt" "$work/out.dat" \
  -- "$cli" wav-to-ascii "$work/stereo.wav" "$work/out.txt" -- sox "$work/stereo.wav" "$work/out.dat"
compare '"wav to ascii", 60 s 8-bit mono 8000 Hz' "$runs" "$work/out.txt" "$work/out.dat" \
  -- "$cli" wav-to-ascii "$work/mono8.wav" "$work/out.txt" -- sox "$work/mono8.wav" "$work/out.dat"
# Both text modes on the text of one sound (`stereo` or `long`).
compare_text_modes() {
  local duration=$1 pairs=$2 sound=$3 mode name
  for mode in int float; do
    name=$([ $mode = int ] && echo integer || echo "floating point")
    compare "\"ascii ($name) to wav\", $duration 16-bit stereo" "$pairs" "$work/out.wav" "$work/sox.wav" \
      -- "$cli" $mode-to-wav --ignore-first-column "$work/$sound.txt" "$work/out.wav" \
      -- sox "$work/$sound.dat" -b 16 "$work/sox.wav"
  done
}
compare_text_modes "60 s" "$runs" stereo
if [ -z "${SKIP_LONG:-}" ]; then
  compare '"wav to ascii", 10 min 16-bit stereo 44100 Hz' "$long_runs" "$work/out.txt" "$work/out.dat" \
    -- "$cli" wav-to-ascii "$work/long.wav" "$work/out.txt" -- sox "$work/long.wav" "$work/out.dat"
  compare_text_modes "10 min" "$long_runs" long
fi

# The text modes must have given back the source samples.
"$cli" int-to-wav --ignore-first-column "$work/stereo.txt" "$work/check.wav"
cmp -s <(tail -c +45 "$work/check.wav") <(tail -c +45 "$work/stereo.wav") ||
  echo "note: int-to-wav of our text differs from the source samples" >&2

echo "wall time per run; ratio: the median of the pairs' sox/tolvane; $(nproc) CPUs, load average" \
  "$(cut -d' ' -f1-3 /proc/loadavg) at the end; tolvane-cli $(git -C "$root" rev-parse --short HEAD 2>/dev/null ||
  echo '?') ($build_type); $(sox --version | sed 's/^sox: *//')"
