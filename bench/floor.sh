#!/usr/bin/env bash
# Every mode of tolvane-cli against its floor and against sox, numpy and pandas
# doing the same work, measured the same way every time.
#
#   mode             tolvane-cli                          floor                 peers
#   "wav to ascii"   wav-to-ascii IN.wav OUT.txt          cat of the same text  sox IN.wav OUT.dat; numpy savetxt,
#                                                         to a file             pandas to_csv (bench/peers.py)
#   the same, 24-bit wav-to-ascii --native IN.wav OUT.txt the same              sox IN.wav OUT.dat
#   and float (also
#   of 16-bit samples)
#   the text modes   int-to-wav|float-to-wav              cat of the same text  sox IN.dat -b 16 OUT.wav; numpy
#                    --ignore-first-column IN.txt OUT.wav to /dev/null          loadtxt, pandas read_csv
#   the way back,    int-to-wav --native --bits 24,       cat of the text       sox IN.dat -b 24 OUT.wav,
#   24-bit, float    float-to-wav --native --float        to /dev/null          sox IN.dat -e float OUT.wav
#   a rate told      int-to-wav --rate from-text          the same run with
#                    --ignore-first-column IN.txt OUT.wav --rate 44100
#   a +-1 scale      float-to-wav --scale 32768           cat of the same text  sox IN.dat -b 16 OUT.wav
#                    --ignore-first-column IN OUT.wav     to /dev/null
#   a table written  wav-to-ascii --table csv,            the same run without
#                    --table csv-semicolon IN.wav OUT     --table
#   a table          int-to-wav --table                   the same run without
#                    --ignore-first-column IN.txt OUT.wav --table; sox's .dat by
#                    float-to-wav --table IN.dat OUT.wav  sox IN.dat -b 16 OUT.wav
#                    the text ','-separated, the CSV     the plain runs of the
#                    wav-to-ascii --table csv writes,     same values
#                    and sox's values ';'-separated with
#                    decimal commas (float-to-wav --scale 32768)
#
# The sounds, made with sox, are a 440 Hz sine with pink noise, so the values
# take every width: 60 s of 16-bit stereo at 44100 Hz, 60 s of 8-bit mono at
# 8000 Hz, and 10 minutes of the stereo sound. The text modes read two texts of
# the same samples: Tolvane's own, and numpy's (savetxt, %.14E times and %d
# values, spaces, LF), where no shortcut for Tolvane's own time field applies;
# sox reads its .dat of the sound, numpy and pandas read the same text as
# Tolvane.
#
# Each row is RUNS rounds; a round runs every program once, each writing a
# fresh file, in an order that rotates from round to round. Per row: Tolvane's
# median wall time; the floor's; the median of the rounds' Tolvane/floor; the
# same from the best round of each, which a host that steals time from this
# machine disturbs least; the median of the rounds' peer/Tolvane for each
# peer; the peak resident memory of each program over all rounds
# (/usr/bin/time -f %M). The table is Markdown.
#
#   bash bench/floor.sh
#   RUNS=11 LONG_RUNS=5 bash bench/floor.sh
#   SKIP_LONG=1 bash bench/floor.sh            # without the 10-minute input
#   PEERS="sox" LONG_RUNS=1 bash bench/floor.sh
#
# Environment: RUNS (rounds per row, default 5), LONG_RUNS (rounds for the
# 10-minute input, default 3), SKIP_LONG, THREADS (tolvane-cli --threads;
# THREADS=1 measures the run's thread alone), PEERS (any of sox numpy pandas,
# default all three), BUILD_DIR (default build: tolvane-cli is built there,
# configured as Release if the folder is new), WORK_DIR (inputs and outputs;
# default a temporary folder removed at the end; the 10-minute input needs
# about 5 GB there while it runs).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
long_runs=${LONG_RUNS:-3}
peers=(${PEERS-sox numpy pandas})
build=${BUILD_DIR:-$root/build}
py=(/usr/bin/python3 "$root/bench/peers.py")

bash "$root/scripts/deps.sh" test  # sox, numpy, scipy, pandas and /usr/bin/time among them

if [ -n "${WORK_DIR:-}" ]; then
  mkdir -p "$WORK_DIR"
  work=$WORK_DIR
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-floor-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

source "$root/bench/build_cli.sh"
threads=(${THREADS:+--threads "$THREADS"})

# --- Inputs.
sound() {  # name seconds sox-format-options...
  local name=$1 seconds=$2
  shift 2
  [ -f "$work/$name.wav" ] || sox -V1 -n "$@" "$work/$name.wav" synth "$seconds" sine 440 pinknoise vol 0.9
}
texts() {  # name: our text, numpy's and sox's .dat of name.wav
  [ -f "$work/$1.txt" ] || "$cli" wav-to-ascii "$work/$1.wav" "$work/$1.txt"
  [ -f "$work/$1.np.txt" ] || "${py[@]}" savetxt "$work/$1.wav" "$work/$1.np.txt"
  [ -f "$work/$1.dat" ] || sox -V1 "$work/$1.wav" "$work/$1.dat"
}

# --- One run: "seconds peak_kb" of the command, its output file made afresh. A
# command that starts with ">FILE" has its standard output go to FILE.
run_once() {  # output-file [>stdout-file] command...
  local output=$1 stdout=/dev/null
  shift
  if [[ $1 == '>'* ]]; then stdout=${1#>}; shift; fi
  [ -f "$output" ] && rm -f "$output"
  sync -f "$work" 2>/dev/null || true
  local start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@" >"$stdout" 2>"$work/err" ||
    { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  local end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$work/rss")" | awk '{ printf "%.6f %d\n", $2 - $1, $3 }'
}

printf '| mode, input | rounds | Tolvane ms | floor ms | Tolvane / floor | best / best | sox / Tolvane |'
printf ' numpy / Tolvane | pandas / Tolvane | peak MiB: Tolvane, sox, numpy, pandas |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'

# One row: rounds of every program in turn, then the medians. Each program is
# the array run_<name> (an output file, then the command); the peers not in
# PEERS, or whose array is empty, are left out.
row() {  # label rounds
  local label=$1 rounds=$2 names=(tolvane floor) name i k
  for name in sox numpy pandas; do
    [[ " ${peers[*]} " == *" $name "* ]] || continue
    local -n command=run_$name
    [ ${#command[@]} -gt 0 ] && names+=("$name")
  done
  : >"$work/times"
  for ((i = 0; i < rounds; i++)); do
    for ((k = 0; k < ${#names[@]}; k++)); do
      name=${names[(i + k) % ${#names[@]}]}
      local -n command=run_$name
      echo "$i $name $(run_once "${command[@]}")" >>"$work/times"
    done
  done
  awk -v label="$label" -v rounds="$rounds" '
    function sort(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    }
    function median(v, n) { sort(v, n); return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    { time[$1, $2] = $3; seen[$2] = 1; if ($4 > kb[$2]) kb[$2] = $4 }
    function ratio(top, bottom,   v, i) {
      if (!seen[top] || !seen[bottom]) return ""
      for (i = 0; i < rounds; i++) v[i + 1] = time[i, top] / time[i, bottom]
      return sprintf("%.1fx", median(v, rounds))
    }
    function ms(name,   v, i) {
      for (i = 0; i < rounds; i++) v[i + 1] = time[i, name] * 1000
      return sprintf("%.0f", median(v, rounds))
    }
    function best(name,   least, i) {
      least = time[0, name]
      for (i = 1; i < rounds; i++) if (time[i, name] < least) least = time[i, name]
      return least
    }
    function mib(name) { return seen[name] ? sprintf("%.1f", kb[name] / 1024) : "-" }
    END {
      printf "| %s | %d | %s | %s | %s | %.1fx | %s | %s | %s | %s, %s, %s, %s |\n", label, rounds, ms("tolvane"),
        ms("floor"), ratio("tolvane", "floor"), best("tolvane") / best("floor"), ratio("sox", "tolvane"),
        ratio("numpy", "tolvane"), ratio("pandas", "tolvane"),
        mib("tolvane"), mib("sox"), mib("numpy"), mib("pandas")
    }' "$work/times"
  rm -f "$work"/out.*
}

# "wav to ascii" of one sound, whose text is name.txt; "native" as the fourth
# word converts with --native and leaves numpy and pandas out.
wav_to_text_row() {  # label rounds name [native]
  local label=$1 rounds=$2 wav=$work/$3.wav native=(${4:+--native})
  run_tolvane=("$work/out.txt" "$cli" wav-to-ascii "${threads[@]}" "${native[@]}" "$wav" "$work/out.txt")
  run_floor=("$work/out.cat" ">$work/out.cat" cat "$work/$3.txt")
  run_sox=("$work/out.dat" sox "$wav" "$work/out.dat")
  run_numpy=("$work/out.np" "${py[@]}" savetxt "$wav" "$work/out.np")
  run_pandas=("$work/out.pd" "${py[@]}" to_csv "$wav" "$work/out.pd")
  if [ ${#native[@]} -gt 0 ]; then run_numpy=() run_pandas=(); fi
  row "\"wav to ascii\"${4:+ --native}, $label" "$rounds"
}
# Both text modes on both texts of one stereo sound.
text_rows() {  # duration rounds name
  local duration=$1 rounds=$2 name=$3 mode kind text
  for mode in int float; do
    kind=$([ $mode = int ] && echo integer || echo "floating point")
    for text in txt np.txt; do
      run_tolvane=("$work/out.wav" "$cli" $mode-to-wav "${threads[@]}" --ignore-first-column "$work/$name.$text" "$work/out.wav")
      run_floor=(/dev/null cat "$work/$name.$text")
      run_sox=("$work/out.sox.wav" sox "$work/$name.dat" -b 16 "$work/out.sox.wav")
      run_numpy=("$work/out.np.wav" "${py[@]}" loadtxt $mode 44100 "$work/$name.$text" "$work/out.np.wav")
      run_pandas=("$work/out.pd.wav" "${py[@]}" read_csv $mode 44100 "$work/$name.$text" "$work/out.pd.wav")
      row "\"ascii ($kind) to wav\", $duration 16-bit stereo, $([ $text = txt ] && echo "Tolvane's" ||
        echo "numpy's") text" "$rounds"
    done
  done
}

# The rate told by the first column against the same run with the rate given,
# which stands in the floor's place here.
rate_row() {  # duration rounds name
  local duration=$1 rounds=$2 name=$3
  run_tolvane=("$work/out.wav" "$cli" int-to-wav "${threads[@]}" --ignore-first-column --rate from-text "$work/$name.txt" "$work/out.wav")
  run_floor=("$work/out.given.wav" "$cli" int-to-wav "${threads[@]}" --ignore-first-column --rate 44100 "$work/$name.txt" "$work/out.given.wav")
  run_sox=() run_numpy=() run_pandas=()
  row "\"ascii (integer) to wav\" --rate from-text, $duration 16-bit stereo, Tolvane's text (floor: --rate 44100)" "$rounds"
}

# sox's .dat values, its header lines taken off, on the +-1 scale that
# --scale 32768 reads, against sox reading its own .dat.
scale_row() {  # duration rounds name
  local duration=$1 rounds=$2 name=$3
  [ -f "$work/$name.values" ] || grep -v '^;' "$work/$name.dat" >"$work/$name.values"
  run_tolvane=("$work/out.wav" "$cli" float-to-wav "${threads[@]}" --ignore-first-column --scale 32768 "$work/$name.values" "$work/out.wav")
  run_floor=(/dev/null cat "$work/$name.values")
  run_sox=("$work/out.sox.wav" sox -D "$work/$name.dat" -b 16 "$work/out.sox.wav")
  run_numpy=() run_pandas=()
  row "\"ascii (floating point) to wav\" --scale 32768, $duration 16-bit stereo, sox's .dat values" "$rounds"
}

# The way back of --native beside the 16-bit row: a 24-bit and a 32-bit float
# stereo sound's text, as wav-to-ascii --native writes it, back into a file of
# its own width; the floor a cat of the text, sox its .dat of the sound.
native_text_row() {  # label rounds name options...
  local label=$1 rounds=$2 name=$3 mode=int-to-wav
  shift 3
  [[ " $* " == *" --float "* ]] && mode=float-to-wav
  [ -f "$work/$name.txt" ] || "$cli" wav-to-ascii --native "$work/$name.wav" "$work/$name.txt"
  [ -f "$work/$name.dat" ] || sox -V1 "$work/$name.wav" "$work/$name.dat"
  run_tolvane=("$work/out.wav" "$cli" $mode --native "$@" "${threads[@]}" --ignore-first-column "$work/$name.txt" "$work/out.wav")
  run_floor=(/dev/null cat "$work/$name.txt")
  run_sox=("$work/out.sox.wav" sox "$work/$name.dat" "$@" "$work/out.sox.wav")
  run_numpy=() run_pandas=()
  [[ " $* " == *" --float "* ]] && run_sox=("$work/out.sox.wav" sox "$work/$name.dat" -e float -b 32 "$work/out.sox.wav")
  [[ " $* " == *" --bits 24 "* ]] && run_sox=("$work/out.sox.wav" sox "$work/$name.dat" -b 24 "$work/out.sox.wav")
  row "\"$mode --native $*\", $label" "$rounds"
}

# --table on Tolvane's text against the plain reading of it, and on sox's
# .dat against sox reading it.
table_rows() {  # duration rounds name
  local duration=$1 rounds=$2 name=$3
  run_tolvane=("$work/out.wav" "$cli" int-to-wav "${threads[@]}" --quiet --table --ignore-first-column "$work/$name.txt" "$work/out.wav")
  run_floor=("$work/out.plain.wav" "$cli" int-to-wav "${threads[@]}" --ignore-first-column "$work/$name.txt" "$work/out.plain.wav")
  run_sox=() run_numpy=() run_pandas=()
  row "\"ascii (integer) to wav\" --table, $duration 16-bit stereo, Tolvane's text (floor: without --table)" "$rounds"
  # The same text comma-separated, against the plain reading of the tab-separated one.
  [ -f "$work/$name.csv" ] || tr '\t' ',' <"$work/$name.txt" >"$work/$name.csv"
  run_tolvane=("$work/out.wav" "$cli" int-to-wav "${threads[@]}" --quiet --table --ignore-first-column "$work/$name.csv" "$work/out.wav")
  row "\"ascii (integer) to wav\" --table, $duration 16-bit stereo, ','-separated (floor: the tab-separated text without --table)" "$rounds"
  # The CSV that wav-to-ascii --table csv writes for spreadsheets: a header
  # row, no blank before a value, LF line ends.
  [ -f "$work/$name.sheet.csv" ] || "$cli" wav-to-ascii --table csv "$work/$name.wav" "$work/$name.sheet.csv"
  run_tolvane=("$work/out.wav" "$cli" int-to-wav "${threads[@]}" --quiet --table --ignore-first-column "$work/$name.sheet.csv" "$work/out.wav")
  row "\"ascii (integer) to wav\" --table, $duration 16-bit stereo, wav-to-ascii --table csv's CSV (floor: Tolvane's text without --table)" "$rounds"
  # sox's values with semicolons and decimal commas, against the same values blank-separated.
  [ -f "$work/$name.eu.csv" ] || awk '!/^;/ { print $2 ";" $3 }' "$work/$name.dat" | tr '.' ',' >"$work/$name.eu.csv"
  [ -f "$work/$name.eu.txt" ] || awk '!/^;/ { print $2 " " $3 }' "$work/$name.dat" >"$work/$name.eu.txt"
  run_tolvane=("$work/out.wav" "$cli" float-to-wav "${threads[@]}" --quiet --table --scale 32768 "$work/$name.eu.csv" "$work/out.wav")
  run_floor=("$work/out.plain.wav" "$cli" float-to-wav "${threads[@]}" --scale 32768 "$work/$name.eu.txt" "$work/out.plain.wav")
  row "\"ascii (floating point) to wav\" --table, $duration 16-bit stereo, ';'-separated, decimal comma (floor: the same values blank-separated without --table)" "$rounds"
  run_tolvane=("$work/out.wav" "$cli" float-to-wav "${threads[@]}" --quiet --table "$work/$name.dat" "$work/out.wav")
  run_floor=(/dev/null cat "$work/$name.dat")
  run_sox=("$work/out.sox.wav" sox -D "$work/$name.dat" -b 16 "$work/out.sox.wav")
  row "\"ascii (floating point) to wav\" --table, $duration 16-bit stereo, sox's .dat" "$rounds"
}

# wav-to-ascii --table against the window's lines of the same sound, which
# stand in the floor's place here.
table_text_rows() {  # duration rounds name
  local duration=$1 rounds=$2 name=$3 form
  for form in csv csv-semicolon; do
    run_tolvane=("$work/out.csv" "$cli" wav-to-ascii "${threads[@]}" --table $form "$work/$name.wav" "$work/out.csv")
    run_floor=("$work/out.txt" "$cli" wav-to-ascii "${threads[@]}" "$work/$name.wav" "$work/out.txt")
    run_sox=() run_numpy=() run_pandas=()
    row "\"wav to ascii\" --table $form, $duration 16-bit stereo 44100 Hz (floor: without --table)" "$rounds"
  done
}

sound stereo 60 -r 44100 -c 2 -b 16 -e signed-integer
sound mono8 60 -r 8000 -c 1 -b 8 -e unsigned-integer
texts stereo
[ -f "$work/mono8.txt" ] || "$cli" wav-to-ascii "$work/mono8.wav" "$work/mono8.txt"
wav_to_text_row "60 s 16-bit stereo 44100 Hz" "$runs" stereo
wav_to_text_row "60 s 8-bit mono 8000 Hz" "$runs" mono8
table_text_rows "60 s" "$runs" stereo
# The native paths beside the 16-bit one: the same sound in 24-bit and in
# 32-bit float, and the 16-bit file's samples as sox writes them into a float
# file (k/32768), as files made from 16-bit sources hold them.
sound stereo24 60 -r 44100 -c 2 -b 24 -e signed-integer
sound stereof 60 -r 44100 -c 2 -b 32 -e float
[ -f "$work/stereof16.wav" ] || sox -V1 "$work/stereo.wav" -e float -b 32 "$work/stereof16.wav"
for name in stereo24 stereof stereof16; do
  [ -f "$work/$name.txt" ] || "$cli" wav-to-ascii --native "$work/$name.wav" "$work/$name.txt"
done
wav_to_text_row "60 s 24-bit stereo 44100 Hz" "$runs" stereo24 native
wav_to_text_row "60 s 32-bit float stereo 44100 Hz" "$runs" stereof native
wav_to_text_row "60 s 32-bit float stereo of 16-bit samples" "$runs" stereof16 native
text_rows "60 s" "$runs" stereo
rate_row "60 s" "$runs" stereo
scale_row "60 s" "$runs" stereo
native_text_row "60 s 24-bit stereo" "$runs" stereo24 --bits 24
native_text_row "60 s 32-bit float stereo" "$runs" stereof --float
table_rows "60 s" "$runs" stereo
if [ -z "${SKIP_LONG:-}" ]; then
  sound long 600 -r 44100 -c 2 -b 16 -e signed-integer
  texts long
  wav_to_text_row "10 min 16-bit stereo 44100 Hz" "$long_runs" long
  text_rows "10 min" "$long_runs" long
fi

# The text modes must have given back the source samples from both texts.
for text in txt np.txt; do
  "$cli" int-to-wav --ignore-first-column "$work/stereo.$text" "$work/check.wav"
  cmp -s <(tail -c +45 "$work/check.wav") <(tail -c +45 "$work/stereo.wav") ||
    echo "note: int-to-wav of stereo.$text differs from the source samples" >&2
done

# The commit the measured build was made from, which BUILD_DIR may take from
# another checkout than this one.
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
echo
echo "wall time per run, medians of $runs rounds ($long_runs for 10 min); ratios: the median of the rounds', best / best: of each program's best round;" \
  "$(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; tolvane-cli" \
  "$(git -C "$source" describe --always --dirty 2>/dev/null || echo '?') ($build_type${THREADS:+, --threads $THREADS});" \
  "$(sox --version | sed 's/^sox: *//'); $(/usr/bin/python3 -c 'import numpy, pandas; print("numpy", numpy.__version__, "pandas", pandas.__version__)')"
