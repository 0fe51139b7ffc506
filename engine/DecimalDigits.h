// Decimal digits of several numbers at once in SSE2 lanes, for the time field
// and the sample values of a frame line: every division is a multiplication
// that is exact in its range.
#pragma once

#include <cstdint>

#include <emmintrin.h>

namespace engine {

// A constant that the compiler must keep as it is: a multiplication by it
// stays one instruction instead of a chain of shifts and additions.
inline __m128i Opaque(__m128i constant) {
  asm("" : "+x"(constant));
  return constant;
}

// Four numbers below 10^4 in the 16-bit lanes 0..3, as their 16 digits: byte
// values 0..9, leading zeros kept, the first digit of the first number lowest.
// The lanes halve in width as the numbers split, into eight of 2 digits and
// sixteen of 1: x × 5243 / 2^19 is x / 100 below 10^4, x × 6554 / 2^16 is
// x / 10 below 100.
inline __m128i DigitsOfFours(__m128i fours) {
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  const __m128i twos =
      _mm_unpacklo_epi16(hundreds, _mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, Opaque(_mm_set1_epi16(100)))));
  const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
  // tens + 256 × (twos − 10 × tens): the tens digit in the low byte.
  return _mm_sub_epi16(_mm_slli_epi16(twos, 8), _mm_mullo_epi16(tens, Opaque(_mm_set1_epi16(2559))));
}

// The 8 digits of each of two numbers below 10^8, held in the low 32 bits of
// each 64-bit half, the first number's lowest. x × 0xd1b71759 / 2^45 is
// x / 10^4 below 10^8.
inline __m128i DigitsOfEights(__m128i eights) {
  const __m128i over = _mm_srli_epi64(_mm_mul_epu32(eights, _mm_set1_epi32(static_cast<int>(0xd1b71759))), 45);
  const __m128i under = _mm_sub_epi32(eights, _mm_mul_epu32(over, _mm_set1_epi32(10000)));
  return DigitsOfFours(_mm_shuffle_epi32(_mm_or_si128(over, _mm_slli_epi64(under, 16)), _MM_SHUFFLE(3, 1, 2, 0)));
}

}  // namespace engine
