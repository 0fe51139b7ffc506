// Byte tricks the reader's shortcuts are made of: 8 characters in one word, or
// 16 in one SSE2 register, judged or turned into digits at once. Each is pure
// and equals its plain meaning in a loop over the characters, which
// tests/engine/text_lexis_test.cpp checks for every byte in every lane.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "engine/text/Lexis.h"

namespace engine {

// 8 characters as one word, the first in the lowest byte (x86-64 is
// little-endian).
inline uint64_t Load8(const unsigned char* s) {
  uint64_t x;
  std::memcpy(&x, s, 8);
  return x;
}

inline __m128i Load16(const unsigned char* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }

// A high bit in every byte of `x` that is no digit. The sums are taken on the
// low 7 bits of each byte, so that no carry passes from one byte to the next.
inline uint64_t NonDigits(uint64_t x) {
  const uint64_t low = x & 0x7F7F7F7F7F7F7F7F;
  return (x | ~(low + 0x5050505050505050) | (low + 0x4646464646464646)) & 0x8080808080808080;
}

// A bit for each of the 16 characters in `x` that is a digit, bit i for byte i:
// less '0', a digit is 0..9.
inline uint32_t DigitMarks(__m128i x) {
  const __m128i digit = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit)));
}

// A bit for each of the 16 characters in `x` that IsBlank.
inline uint32_t BlankMarks(__m128i x) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')))));
}

// The first `n` (1..8) characters of `x`, all digits, as their values 0..9,
// the last in the highest byte: the rest is shifted out and zeros come in as
// leading digits (all of them zeros where `n` is 0). The shift is a product with a power of 256, which needs no
// shift count in a register of its own.
inline uint64_t AlignedDigits(uint64_t x, int n) {
  static constexpr uint64_t ShiftUp[9] = {0, 1ULL << 56, 1ULL << 48, 1ULL << 40, 1ULL << 32, 1ULL << 24, 1ULL << 16,
                                          1ULL << 8, 1};
  return (x - 0x3030303030303030) * ShiftUp[n];
}

// The first `n` (1..8) characters of `x`, all digits, as a number.
inline uint32_t DigitsValue(uint64_t x, int n) {
  uint64_t v = AlignedDigits(x, n);
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
  return static_cast<uint32_t>(v);
}

// DigitsValue of two runs at once, each given by AlignedDigits.
[[gnu::always_inline]] inline void TwoDigitsValues(uint64_t first, uint64_t second, uint32_t* values) {
  const __m128i digits = _mm_set_epi64x(static_cast<int64_t>(second), static_cast<int64_t>(first));
  // Each 16-bit lane's lower byte is its higher digit, and so on up.
  const __m128i pairs = _mm_add_epi16(
      _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)), _mm_srli_epi16(digits, 8));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | 1 << 16));
  const __m128i octs = _mm_add_epi64(_mm_mul_epu32(quads, _mm_set1_epi32(10000)), _mm_srli_epi64(quads, 32));
  values[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(octs));
  values[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(octs, octs)));
}

// The `n` (1..19) digits from `s` as one number, the point after the first
// `whole` (1..n) left out: each 8 of them joined from two words, those
// before the point from the one at their place, those after from the one a
// character on, and the first 16 turned into their values at once. Reads the
// 25 characters from `s`.
[[gnu::always_inline]] inline uint64_t JoinedDigitsValue(const unsigned char* s, int whole, int n) {
  static constexpr uint64_t Scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const auto joined = [s, whole](int at) {
    const int before = whole - at < 0 ? 0 : whole - at;  // of these 8, before the point
    const uint64_t kept = before >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * before)) - 1;
    return (Load8(s + at) & kept) | (Load8(s + at + 1) & ~kept);
  };
  const int first = n < 8 ? n : 8;
  const int second = n < 8 ? 0 : n < 16 ? n - 8 : 8;  // AlignedDigits of none is 0
  uint32_t values[2];
  TwoDigitsValues(AlignedDigits(joined(0), first), AlignedDigits(joined(8), second), values);
  uint64_t value = uint64_t{values[0]} * Scales[second] + values[1];
  if (n > 16) value = value * Scales[n - 16] + DigitsValue(joined(16), n - 16);
  return value;
}

// Past the digits from `s`, never past `end`.
[[gnu::always_inline]] inline const unsigned char* SkipDigits(const unsigned char* s, const unsigned char* end) {
  for (; end - s >= 8; s += 8) {
    const uint64_t marks = NonDigits(Load8(s));
    if (marks != 0) return s + (std::countr_zero(marks) >> 3);
  }
  while (s < end && IsDigit(*s)) ++s;
  return s;
}

// Each of the 16 characters at `s` between its least and its most.
inline bool Within(const unsigned char* s, const unsigned char* least, const unsigned char* most) {
  const __m128i x = Load16(s);
  const __m128i bounded = _mm_min_epu8(_mm_max_epu8(x, Load16(least)), Load16(most));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bounded, x)) == 0xFFFF;
}

// `value` with its sign bit set when `negative`: -value exactly, -0.0 for 0.
// Signs in sample data follow no pattern, so this takes no branch.
inline double WithSign(double value, bool negative) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(value) | uint64_t{negative} << 63);
}

// The marks of 16 characters at `s`, bit i for s[i], for every class a line
// of values is made of.
struct CharacterClasses {
  uint32_t digits;
  uint32_t minus;
  uint32_t blanks;  // IsBlank: the separators within a line that the common writers use
  uint32_t line_feeds;

  [[gnu::always_inline]] explicit CharacterClasses(const unsigned char* s) {
    const __m128i x = Load16(s);
    digits = DigitMarks(x);
    minus = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('-'))));
    blanks = BlankMarks(x);
    line_feeds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
  }
};

}  // namespace engine
