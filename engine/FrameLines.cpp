#include "engine/FrameLines.h"

#include <bit>
#include <cstring>

#include <emmintrin.h>

#include "engine/ConverterState.h"
#include "engine/DecimalDigits.h"

namespace engine {
namespace {

inline void Store(char* out, uint64_t word) { std::memcpy(out, &word, 8); }

// A tab, "-" for a negative value, then the value's digits (8 digit values,
// leading zeros kept, the first lowest) without leading zeros. Stores whole
// words: the 10 characters from `out` on may change.
inline char* PutValue(int16_t value, uint64_t digits, char* out) {
  std::memcpy(out, "\t-", 2);
  out += 1 + (value < 0);
  const unsigned zeros = std::countr_zero(digits | uint64_t{1} << 56);  // 8 for each leading zero digit, and less
  Store(out, (digits | 0x3030303030303030ULL) >> (zeros & 56));
  return (out + 8) - (zeros >> 3);
}

// The line after its time field.
inline char* PutValues(int16_t first, int16_t second, int channels, char* out) {
  // Both values at once in 16-bit lanes: the magnitude |x| = (x ^ s) − s with
  // s the sign mask (−32768 gives 32768), split into x / 10^4 (x × 26844 / 2^28
  // below 2^16) and the 4 digits below.
  const __m128i values = _mm_cvtsi32_si128(static_cast<uint16_t>(first) | static_cast<uint16_t>(second) << 16);
  const __m128i signs = _mm_srai_epi16(values, 15);
  const __m128i magnitudes = _mm_sub_epi16(_mm_xor_si128(values, signs), signs);
  const __m128i over = _mm_srli_epi16(_mm_mulhi_epu16(magnitudes, _mm_set1_epi16(26844)), 12);
  const __m128i under = _mm_sub_epi16(magnitudes, _mm_mullo_epi16(over, Opaque(_mm_set1_epi16(10000))));
  const __m128i digits = DigitsOfFours(_mm_unpacklo_epi16(over, under));
  out = PutValue(first, static_cast<uint64_t>(_mm_cvtsi128_si64(digits)), out);
  if (channels == 2) {
    out = PutValue(second, static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits))), out);
  }
  std::memcpy(out, "\r\n", 2);
  return out + 2;
}

// Out of line, so that the common way calls nothing and saves no registers.
[[gnu::noinline]] char* PutFrameLineExact(double seconds, int16_t first, int16_t second, int channels, char* out) {
  return PutValues(first, second, channels, PutTimeFieldExact(seconds, out));
}

// PutFrameLine's body, inline in WriteFrameLine too.
[[gnu::always_inline]] inline char* PutLine(double seconds, int16_t first, int16_t second, int channels, char* out) {
  char* end = PutTimeFieldShortcut(seconds, out);
  if (end == nullptr) [[unlikely]] return PutFrameLineExact(seconds, first, second, channels, out);
  return PutValues(first, second, channels, end);
}

// One sample as a 16-bit value: 8-bit samples are unsigned around 128 and
// scaled by 256, 16-bit ones are taken as they are.
template <int Bits>
inline int16_t Sample(const uint8_t* bytes) {
  if constexpr (Bits == 8) {
    return static_cast<int16_t>((bytes[0] - 128) * 256);
  } else {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
  }
}

template <int Channels, int Bits>
char* PutLines(const uint8_t* frame, int frames, double& time, double step, char* out) {
  constexpr int FrameBytes = Channels * Bits / 8;
  for (int j = 0; j < frames; ++j, frame += FrameBytes) {
    const int16_t first = Sample<Bits>(frame);
    const int16_t second = Channels == 2 ? Sample<Bits>(frame + Bits / 8) : 0;
    out = PutFrameLine(time, first, second, Channels, out);
    time += step;
  }
  return out;
}

}  // namespace

char* PutFrameLine(double seconds, int16_t first, int16_t second, int channels, char* out) {
  return PutLine(seconds, first, second, channels, out);
}

void WriteFrameLine(double seconds, int16_t first, int16_t second, int channels) {
  auto& file = ConverterState.SampleTextFile;
  file.Commit(PutLine(seconds, first, second, channels, file.Reserve(FrameLineRoom)));
}

char* PutFrameLines(const SampleLayout& layout, const uint8_t* bytes, int frames, double& time, double step,
                    char* out) {
  const bool stereo = layout.channels == 2;
  if (layout.bits == 16) {
    return stereo ? PutLines<2, 16>(bytes, frames, time, step, out) : PutLines<1, 16>(bytes, frames, time, step, out);
  }
  return stereo ? PutLines<2, 8>(bytes, frames, time, step, out) : PutLines<1, 8>(bytes, frames, time, step, out);
}

char* PutChunkLines(const SampleLayout& layout, int32_t index, const uint8_t* bytes, char* out,
                    double& end_time) {
  // The same two divisions as on the run's own thread, so the same doubles.
  end_time = static_cast<double>(static_cast<int64_t>(index) * layout.frames_per_chunk) / layout.rate;
  return PutFrameLines(layout, bytes, layout.frames_per_chunk, end_time, 1.0 / layout.rate, out);
}

size_t FullChunkTextSize(const SampleLayout& layout) {
  // A mono line has no second tab and value.
  const int longest = layout.channels == 2 ? MaxFrameLineLength : MaxFrameLineLength - 7;
  return static_cast<size_t>(layout.frames_per_chunk) * longest;
}

}  // namespace engine
