#!/usr/bin/env bash
# Builds the libFuzzer targets (the preset "fuzz": clang 14, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz, replays every kept regression
# input, then fuzzes each target for SECONDS seconds (default 30) and prints
# what each run reached.
#   bash scripts/fuzz.sh [SECONDS]
# Fails on any crash, hang, leak, sanitizer report or broken invariant; the input
# that found it is left in build-fuzz/artifacts/<target>/. Once understood, it
# goes to fuzz/regressions/<target>/, which every later run replays first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
root=$PWD
build=$root/build-fuzz
targets=(wav_to_text int_text_to_wav float_text_to_wav remembered_folders)
declare -A max_len=([wav_to_text]=40000 [int_text_to_wav]=4096 [float_text_to_wav]=4096 [remembered_folders]=1024)
declare -A dict=([wav_to_text]=fuzz/wav.dict [int_text_to_wav]=fuzz/text.dict [float_text_to_wav]=fuzz/text.dict)
limits=(-rss_limit_mb=2048 -timeout=10)

bash scripts/deps.sh test
mkdir -p "$build/logs"
cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz >"$build/logs/build.log" 2>&1; then
  cat "$build/logs/build.log" >&2
  exit 1
fi

# Seeds made from real files, once per build folder: sox, ffmpeg and espeak-ng
# write WAV files of every kind the reader accepts and some it refuses, and
# sox's own text format serves as foreign text.
make_seeds() {
  local seeds=$build/seeds.new
  local wav=$seeds/wav_to_text text=$seeds/text
  rm -rf "$seeds"
  mkdir -p "$wav" "$text"
  if command -v sox >/dev/null; then
    local tone=(synth 0.02 sine 300 sine 2000)
    sox -V1 -r 8000 -n -b 8 -c 1 "$wav/sox-8-mono.wav" "${tone[@]}"
    sox -V1 -r 11025 -n -b 8 -c 2 "$wav/sox-8-stereo.wav" "${tone[@]}"
    sox -V1 -r 44100 -n -b 16 -c 1 "$wav/sox-16-mono.wav" synth 0.01 square 440
    sox -V1 -r 48000 -n -b 16 -c 2 "$wav/sox-16-stereo.wav" synth 0.01 sine 440 noise
    # One full chunk of 32768 bytes and a remainder of 10.
    sox -V1 -r 8000 -n -b 8 -c 1 "$wav/sox-chunk-and-remainder.wav" synth 32778s sine 440
    sox -V1 -r 8000 -n -b 24 -c 1 "$wav/sox-24-bit.wav" synth 0.005 sine 440
    sox -V1 -r 8000 -n -e floating-point -b 32 -c 1 "$wav/sox-float.wav" synth 0.005 sine 440
    sox -V1 -r 8000 -n -e u-law -c 1 "$wav/sox-ulaw.wav" synth 0.005 sine 440
    sox -V1 -r 8000 -n -b 16 -c 4 "$wav/sox-4-channels.wav" synth 0.002 sine 440
    if command -v espeak-ng >/dev/null && espeak-ng -w "$seeds/speech.wav" "one" 2>/dev/null; then
      sox -V1 "$seeds/speech.wav" -r 11025 "$wav/espeak-16-mono.wav" trim 0 0.4
      sox -V1 "$seeds/speech.wav" -r 8000 -b 8 -c 2 "$wav/espeak-8-stereo.wav" trim 0 0.2
      rm -f "$seeds/speech.wav"
    fi
    sox -V1 "$wav/sox-16-stereo.wav" "$text/sox-stereo.dat" trim 0 40s
    sox -V1 "$wav/sox-8-mono.wav" "$text/sox-mono.dat" trim 0 40s
  fi
  if command -v ffmpeg >/dev/null; then
    local sine=(ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.01:sample_rate=8000 -bitexact)
    # A LIST chunk whose comment holds "data" before the data chunk.
    "${sine[@]}" -metadata comment="my data v1" -c:a pcm_s16le "$wav/ffmpeg-comment-data.wav"
    "${sine[@]}" -metadata comment="data" -ac 2 -c:a pcm_u8 "$wav/ffmpeg-comment-data-8-stereo.wav"
    # The extensible form: above 48000 Hz, a channel layout of its own, more than 16 bits.
    "${sine[@]}" -ar 96000 -ac 2 -c:a pcm_s16le "$wav/ffmpeg-extensible-16-stereo.wav"
    "${sine[@]}" -af channelmap=map=0:channel_layout=FL -c:a pcm_u8 "$wav/ffmpeg-extensible-8-mono.wav"
    "${sine[@]}" -c:a pcm_s24le "$wav/ffmpeg-extensible-24-bit.wav"
  fi
  rm -rf "$build/seeds"
  mv "$seeds" "$build/seeds"
}
# Made again when this script has changed since.
[ "$build/seeds" -nt scripts/fuzz.sh ] || make_seeds
seed_dir() {
  case $1 in
    wav_to_text) echo "$build/seeds/wav_to_text" ;;
    *_text_to_wav) echo "$build/seeds/text" ;;
    *) mkdir -p "$build/seeds/$1"; echo "$build/seeds/$1" ;;
  esac
}

declare -A failed=()

# Every input that ever broke something runs first.
for target in "${targets[@]}"; do
  shopt -s nullglob
  cases=(fuzz/regressions/"$target"/*)
  shopt -u nullglob
  [ ${#cases[@]} -eq 0 ] && continue
  if "$build/$target" "${limits[@]}" "${cases[@]}" >"$build/logs/$target-regressions.log" 2>&1; then
    echo "fuzz: $target: ${#cases[@]} regression inputs pass"
  else
    echo "fuzz: $target: a regression input fails:" >&2
    grep -E "Running:|ERROR|invariant|runtime error|SUMMARY" "$build/logs/$target-regressions.log" | tail -n 8 >&2
    failed[$target]=1
  fi
done

printf '%-20s %10s %7s %18s %8s %8s %9s\n' target executions time corpus coverage features "peak rss"
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$artifacts"
  options=("${limits[@]}" -max_len="${max_len[$target]}" -max_total_time="$seconds" -print_final_stats=1
           -artifact_prefix="$artifacts/")
  [ -n "${dict[$target]:-}" ] && options+=(-dict="${dict[$target]}")
  start=$SECONDS
  status=0
  "$build/$target" "${options[@]}" "$corpus" "fuzz/corpus/$target" "$(seed_dir "$target")" >"$log" 2>&1 || status=$?
  elapsed=$((SECONDS - start))
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  files=$(find "$corpus" -type f | wc -l)
  kb=$(find "$corpus" -type f -printf '%s\n' | awk '{ sum += $1 } END { printf "%.0f", sum / 1024 }')
  coverage=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-20s %10s %6ss %18s %8s %8s %6s MB\n' "$target" "${executions:-?}" "$elapsed" \
    "$files files/${kb}K" "${coverage:-?}" "${features:-?}" "${rss:-?}"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target failed (status $status); log $log" >&2
    grep -E "ERROR|invariant|runtime error|SUMMARY|Test unit written" "$log" | head -n 8 >&2
    failed[$target]=1
  fi
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: FAILED: ${!failed[*]}" >&2
  exit 1
fi
