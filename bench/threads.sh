#!/usr/bin/env bash
# tolvane-cli with the threads it picks for itself against --threads 1, on a
# process narrowed to few cores as taskset, a one-CPU container or a small VM
# leave it: the default must never be the slower. Rows: one core (taskset -c 0)
# and two (taskset -c 0,1), each direction: int-to-wav and float-to-wav
# --ignore-first-column on the text of 60 s of 16-bit stereo at 44100 Hz, and
# wav-to-ascii of that sound (a 440 Hz sine with pink noise, made with sox).
#
# Each row is ROUNDS rounds, a round one hyperfine call of RUNS runs of each
# command after a warm-up, its output file removed before each run, the two
# commands in an order that turns from round to round, so that a drift of the
# machine's speed moves both. Per row: the threads the default picks on those
# cores; the median wall time of each command over all runs; the median of
# the rounds' ratios of their median wall times, and of their mean CPU times
# (user + system). A ratio above 1.00 is the default losing.
#
#   bash bench/threads.sh
#   ROUNDS=10 CORES="0 0,1 0-3" bash bench/threads.sh
#
# Environment: ROUNDS (default 6), RUNS (runs of each command a round,
# default 5), CORES (taskset lists, one a group of rows, default "0 0,1"),
# BUILD_DIR (default build: tolvane-cli is built there, configured as Release
# if the folder is new).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-6}
runs=${RUNS:-5}
cores=(${CORES:-0 0,1})
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/deps.sh" test  # sox, hyperfine and python3 among them

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-threads-XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$root/bench/build_cli.sh"

sox -V1 -n -r 44100 -c 2 -b 16 -e signed-integer "$work/stereo.wav" synth 60 sine 440 pinknoise vol 0.9
"$cli" wav-to-ascii "$work/stereo.wav" "$work/stereo.txt"

# The medians and ratios of one row from its rounds' hyperfine results.
cat >"$work/summary.py" <<'PYTHON'
import json, statistics, sys
cpus, label, picked, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
times = {"default": [], "one": []}
wall_ratios, cpu_ratios = [], []
for name in files:
    results = {("one" if "--threads 1 " in r["command"] else "default"): r for r in json.load(open(name))["results"]}
    for key, result in results.items():
        times[key] += result["times"]
    wall = {key: statistics.median(result["times"]) for key, result in results.items()}
    cpu = {key: result["user"] + result["system"] for key, result in results.items()}
    wall_ratios.append(wall["default"] / wall["one"])
    cpu_ratios.append(cpu["default"] / cpu["one"])
print(f"| {cpus} | {label} | {picked} | {statistics.median(times['default']) * 1000:.1f} "
      f"| {statistics.median(times['one']) * 1000:.1f} | {statistics.median(wall_ratios):.2f} "
      f"| {statistics.median(cpu_ratios):.2f} |")
PYTHON

printf '| cores | mode | default threads | default ms | --threads 1 ms | wall default / 1 | CPU default / 1 |\n'
printf '|---|---|---|---|---|---|---|\n'

row() {  # cpus label input output mode-and-options...
  local cpus=$1 label=$2 input=$3 output=$4
  shift 4
  local default="taskset -c $cpus $cli $* $input $output.default"
  local one="taskset -c $cpus $cli $* --threads 1 $input $output.one"
  local round order
  for ((round = 0; round < rounds; round++)); do
    order=(--prepare "rm -f $output.default" "$default" --prepare "rm -f $output.one" "$one")
    if ((round % 2)); then order=("${order[@]:3:3}" "${order[@]:0:3}"); fi
    hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/round.$round.json" \
      "${order[@]}" >/dev/null 2>"$work/hyperfine.err" || { cat "$work/hyperfine.err" >&2; exit 1; }
  done
  cmp -s "$output.default" "$output.one" || echo "note: $label on $cpus: the outputs differ" >&2
  # The threads the default picks (engine::DefaultFormatThreads): one per
  # core the process may run on, up to four.
  local picked
  picked=$(taskset -c "$cpus" nproc)
  if [ "$picked" -gt 4 ]; then picked=4; fi
  /usr/bin/python3 "$work/summary.py" "$cpus" "$label" "$picked" "$work"/round.*.json
  rm -f "$work"/round.*.json "$output".*
}

for cpus in "${cores[@]}"; do
  row "$cpus" int-to-wav "$work/stereo.txt" "$work/out.wav" int-to-wav --ignore-first-column
  row "$cpus" float-to-wav "$work/stereo.txt" "$work/out.wav" float-to-wav --ignore-first-column
  row "$cpus" wav-to-ascii "$work/stereo.wav" "$work/out.txt" wav-to-ascii
done

echo
echo "$rounds rounds of $runs runs of each command a row; ratios: the median of the rounds';" \
  "$(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; tolvane-cli" \
  "$(git -C "$root" describe --always --dirty 2>/dev/null || echo '?') ($build_type); $(hyperfine --version)"
