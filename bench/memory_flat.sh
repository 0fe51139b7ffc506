#!/usr/bin/env bash
# Peak resident memory of tolvane-cli on a 1 MB and a ~250 MB input, for
# "wav to ascii" and "ascii (integer) to wav", and on a text whose second line
# is one number of 1 MB and of 100 MB, in both text modes: the conversions
# stream through fixed buffers and read a token of any length without keeping
# it, so the two peaks of each row should lie within 1 MB of each other.
#   bash bench/memory_flat.sh            (builds tolvane-cli in build/, Release)
#   TOLVANE_BUILD=other-folder bash bench/memory_flat.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOLVANE_BUILD:-build}

bash scripts/deps.sh test  # /usr/bin/time among them
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target tolvane-cli >/dev/null
cli=$build/tolvane-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
# A 16-bit stereo 44100 Hz file of `bytes` bytes of samples (a block of noise, repeated).
make_wav() {
  local bytes=$1 path=$2
  { printf 'RIFF'; le32 $((bytes + 36)); printf 'WAVEfmt '; le32 16
    printf '\x01\x00\x02\x00'; le32 44100; le32 176400; printf '\x04\x00\x10\x00data'; le32 "$bytes"
    head -c 65536 /dev/urandom >"$work/block"
    while cat "$work/block"; do :; done | head -c "$bytes" || true; } >"$path"
}
# Stereo integer lines, cut at `bytes` bytes.
make_text() { yes $'12345\t-6789\r' | head -c "$1" >"$2" || true; }
# Line 1 "1", then one token of `bytes` zeros and a 7.
make_token() { { printf '1\n'; head -c "$1" /dev/zero | tr '\0' '0'; printf '7\n'; } >"$2"; }

peak_kb() {  # peak resident set of one run, in KB
  /usr/bin/time -v "$@" 2>"$work/time" >/dev/null || { cat "$work/time" >&2; exit 1; }
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time"
}

small=$((1 << 20))
large=$((250 << 20))
make_wav "$small" "$work/small.wav"
make_wav "$large" "$work/large.wav"
make_text "$small" "$work/small.txt"
make_text "$large" "$work/large.txt"
make_token "$small" "$work/small-token.txt"
make_token $((100 << 20)) "$work/large-token.txt"

printf '%-28s %14s %14s %12s\n' mode "1 MB input" "large input" difference
report() {
  local mode=$1 small_kb=$2 large_kb=$3
  printf '%-28s %11s KB %11s KB %9s KB\n' "$mode" "$small_kb" "$large_kb" $((large_kb - small_kb))
}
# The text of 250 MB of samples is some 2.4 GB: it goes to /dev/null.
small_kb=$(peak_kb "$cli" wav-to-ascii "$work/small.wav" /dev/null)
large_kb=$(peak_kb "$cli" wav-to-ascii "$work/large.wav" /dev/null)
report wav-to-ascii "$small_kb" "$large_kb"
small_kb=$(peak_kb "$cli" int-to-wav "$work/small.txt" "$work/out.wav")
large_kb=$(peak_kb "$cli" int-to-wav "$work/large.txt" "$work/out.wav")
report int-to-wav "$small_kb" "$large_kb"
for mode in int-to-wav float-to-wav; do
  small_kb=$(peak_kb "$cli" "$mode" "$work/small-token.txt" "$work/out.wav")
  large_kb=$(peak_kb "$cli" "$mode" "$work/large-token.txt" "$work/out.wav")
  report "$mode, 100 MB token" "$small_kb" "$large_kb"
  cmp -s <(tail -c 4 "$work/out.wav") <(printf '\x01\x00\x07\x00') || echo "  note: $mode did not read the token as 7" >&2
done
