// Writing the sample text format: the time field and the frame line.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "engine/ConverterState.h"
#include "engine/SampleText.h"
#include "engine/TimeField.h"

namespace engine {
namespace {

// --- The time field on integers. PutTimeFieldStepwise mirrors each step of the
// extended-precision algorithm exactly: a magnitude in the 64-bit format is
// s × 2^(b−63) with s in [2^63, 2^64), and every product or quotient is rounded
// once to 64 bits, ties to even, as the x87 rounds it. PutTimeField takes a
// shortcut past the steps wherever it provably gives the same digits, and the
// steps elsewhere.

using u128 = unsigned __int128;

// The integer method covers 2^-64 <= magnitude < 2^65 (5e-20 to 3.6e19 s);
// zero, subnormals, larger magnitudes and non-finite values go the reference
// way. There, the first scaling step has |k| <= MaxScale.
constexpr int FastBinades = 64;
constexpr int MaxScale = 20;
constexpr int ScaleOf(int b) { return (b * 19728) >> 16; }  // floor: the shift is arithmetic
static_assert(ScaleOf(FastBinades) <= MaxScale && ScaleOf(-FastBinades) >= -MaxScale);

constexpr uint64_t PowerOfFive(int n) {
  uint64_t power = 1;
  while (n-- > 0) power *= 5;
  return power;
}

// 5^k as a 128-bit reciprocal: r = ceil(2^(127 + w) / 5^k), w the bit width of
// 5^k, so that r lies in [2^127, 2^128). s × r exceeds s × 2^(127+w) / 5^k by
// less than 2^64, under 2^-63 of the last place of the 64-bit quotient read
// from its top; the exact quotient's fraction r'/5^k keeps at least 1/(2 × 5^k)
// (over 2^-46 for k <= 20) from 1/2 and from the next integer, and is never 1/2
// since 5^k is odd. So the top bits and the first bit below them round exactly.
struct Reciprocal {
  uint64_t high;
  uint64_t low;
  int width;
};

constexpr Reciprocal ReciprocalOfFive(int k) {
  const uint64_t divisor = PowerOfFive(k);
  const int width = std::bit_width(divisor);
  u128 quotient = 0;
  uint64_t rest = 1;  // long division of 2^(127 + width), one bit at a time
  for (int i = 0; i < 127 + width; ++i) {
    rest <<= 1;
    quotient <<= 1;
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  if (rest != 0) ++quotient;
  return {static_cast<uint64_t>(quotient >> 64), static_cast<uint64_t>(quotient), width};
}

template <typename T, typename F>
constexpr auto Table(F make) {
  struct {
    T entries[MaxScale + 1];
  } table{};
  for (int k = 0; k <= MaxScale; ++k) table.entries[k] = make(k);
  return table;
}

constexpr auto PowersOfFive = Table<uint64_t>(PowerOfFive);
constexpr auto Reciprocals = Table<Reciprocal>([](int k) { return k == 0 ? Reciprocal{} : ReciprocalOfFive(k); });

// A magnitude in the 64-bit format: s × 2^(b−63), s in [2^63, 2^64).
struct Extended {
  uint64_t s;
  int b;
};

// m / 10^k (1 <= k <= MaxScale), rounded once: m / 5^k × 2^-k, the quotient
// read from the top of s × r.
inline Extended DivideByPowerOfTen(Extended m, int k) {
  const Reciprocal& r = Reciprocals.entries[k];
  const u128 low = static_cast<u128>(m.s) * r.low;
  const u128 high = static_cast<u128>(m.s) * r.high + static_cast<uint64_t>(low >> 64);
  // s × r = high × 2^64 + its low 64 bits, in [2^190, 2^192).
  const auto top = static_cast<uint64_t>(high >> 64);
  const auto middle = static_cast<uint64_t>(high);
  Extended quotient;
  if (top >> 63 != 0) {
    quotient = {top + (middle >> 63), m.b + 1 - k - r.width};
  } else {
    quotient = {(top << 1 | middle >> 63) + (middle >> 62 & 1), m.b - k - r.width};
  }
  if (quotient.s == 0) quotient = {uint64_t{1} << 63, quotient.b + 1};  // rounded up to 2^64
  return quotient;
}

// m × 10^j (1 <= j <= MaxScale), rounded once: m × 5^j × 2^j, the product
// exact in 128 bits first.
inline Extended MultiplyByPowerOfTen(Extended m, int j) {
  const u128 x = static_cast<u128>(m.s) * PowersOfFive.entries[j];  // at least 2^65
  const int drop = std::bit_width(static_cast<uint64_t>(x >> 64));
  const auto q = static_cast<uint64_t>(x >> drop);
  const uint64_t rest = static_cast<uint64_t>(x) & ((uint64_t{1} << drop) - 1);
  Extended product{q + (rest + (q & 1) > uint64_t{1} << (drop - 1)), m.b + j + drop};
  if (product.s == 0) product = {uint64_t{1} << 63, product.b + 1};
  return product;
}

inline Extended Scale(Extended m, int k) {
  return k > 0 ? DivideByPowerOfTen(m, k) : MultiplyByPowerOfTen(m, -k);
}

// high × 2^64 + low (below 2^(64+Cut)) over 2^Cut, rounded to an integer, ties
// to even; 2^64 comes out as 0.
template <int Cut>
inline uint64_t RoundShifted(uint64_t high, uint64_t low) {
  const uint64_t q = high << (64 - Cut) | low >> Cut;
  const uint64_t rest = low & ((uint64_t{1} << Cut) - 1);
  return q + (rest + (q & 1) > uint64_t{1} << (Cut - 1));
}

// N = m × 10^17 for 1 <= m < 16: rounded to 64 bits, then to an integer, ties
// to even both times. N < 1.6 × 10^18.
inline uint64_t ScaledDigits(Extended m) {
  // m × 10^17 = x × 2^(b−46), x = s × 5^17 in [2^102, 2^104).
  const u128 x = static_cast<u128>(m.s) * PowerOfFive(17);
  const auto high = static_cast<uint64_t>(x >> 64);
  const auto low = static_cast<uint64_t>(x);
  const bool wide = high >> 39 != 0;
  const uint64_t q = wide ? RoundShifted<40>(high, low) : RoundShifted<39>(high, low);
  const int drop = 46 - m.b - (wide ? 40 : 39);  // 3 to 7
  if (q == 0) [[unlikely]] return uint64_t{1} << (64 - drop);
  const uint64_t whole = q >> drop;
  return whole + ((q & ((uint64_t{1} << drop) - 1)) + (whole & 1) > uint64_t{1} << (drop - 1));
}

// A constant that the compiler must keep as it is: a multiplication by it
// stays one instruction instead of a chain of shifts and additions.
inline __m128i Opaque(__m128i constant) {
  asm("" : "+x"(constant));
  return constant;
}

// Four numbers below 10^4 in the 16-bit lanes 0..3, as their 16 digits: byte
// values 0..9, leading zeros kept, the first digit of the first number lowest.
// The lanes halve in width as the numbers split, into eight of 2 digits and
// sixteen of 1; every division is a multiplication exact in its range:
// x × 5243 / 2^19 is x / 100 below 10^4, x × 6554 / 2^16 is x / 10 below 100.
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

inline void Store(char* out, uint64_t word) { std::memcpy(out, &word, 8); }

// "E", the exponent's sign and its 4 digits (|e| < 100), in the order of the
// characters from the lowest byte.
constexpr uint64_t ExponentText(int e) {
  const int magnitude = e < 0 ? -e : e;
  const char text[6] = {'E', e < 0 ? '-' : '+', '0', '0', static_cast<char>('0' + magnitude / 10),
                        static_cast<char>('0' + magnitude % 10)};
  uint64_t word = 0;
  for (int i = 5; i >= 0; --i) word = word << 8 | static_cast<uint8_t>(text[i]);
  return word;
}

// The field, after `sign`, of a magnitude whose digits d1..d19 (d1 0 or 1)
// are those of z (N + 500, below 1.6 × 10^18 + 501, v = z / 1000): d1..d16 are
// the 16 leading digits with d17's carry. With d1 non-zero the 15 digits are
// d1..d15 (d16 dropped, not rounded) and the exponent text exponents[1], else
// d2..d16 and exponents[0].
inline char* PutDigits(char sign, uint64_t z, uint64_t v, const uint64_t exponents[2], char* out) {
  const uint64_t high = z / 100000000000;  // v / 10^8, not waiting for v
  const __m128i digits = _mm_or_si128(
      DigitsOfEights(_mm_set_epi64x(static_cast<int64_t>(v - high * 100000000), static_cast<int64_t>(high))),
      _mm_set1_epi8('0'));
  const auto leading = static_cast<uint32_t>(_mm_cvtsi128_si32(digits));  // d1..d4
  // d1..d16 placed so that the 15 digits end at out + 16; then the sign, the
  // first digit and "." over the first three, with the second digit where "."
  // was.
  uint32_t start = static_cast<uint8_t>(sign) | '.' << 16;
  uint64_t exponent;
  if (v >= 1000000000000000ULL) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), digits);
    start |= (leading & 0xFF) << 8 | (leading & 0xFF00) << 16;
    exponent = exponents[1];
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), digits);
    start |= (leading & 0xFF00) | (leading & 0xFF0000) << 8;
    exponent = exponents[0];
  }
  std::memcpy(out, &start, 4);
  std::memcpy(out + 17, &exponent, 6);
  return out + TimeFieldLength;
}

// --- The shortcut. Y = x × 10^(17−k), exactly, with k = ScaleOf(b) for the
// whole binade of x, is what the steps approximate: m1 = x × 10^-k rounded to
// 64 bits is off by at most Y × 2^-64 < 0.09 once times 10^17, the product's
// rounding to 64 bits adds at most 2^-4 (it lies below 2^61), the rounding to
// an integer 1/2: |N − Y| < 0.66. y, computed as floor(Y) or one less, is
// checked to lie in [10^17 + 1, 1.6 × 10^18 − 2]: then 1 <= m1 < 16, so there is
// no second step, and N is y or y + 1. When y + 500 is not 0 or 999 modulo
// 1000, both give the same floor((N + 500) / 1000), the 16 leading digits.
// Everything else (about 2 values in 1000) takes the steps.

// Per binade b: C = 10^(17−k) × 2^(b+65) (floored, below 2^126), so that
// Y = s × C / 2^128 for x = s × 2^(b−63); and the exponent texts of k and k + 1.
struct Binade {
  uint64_t high;
  uint64_t low;
  uint64_t exponents[2];
};

constexpr Binade BinadeOf(int b) {
  const int k = ScaleOf(b);
  u128 c;
  if (k <= 17) {
    c = 1;
    for (int i = 0; i < 17 - k; ++i) c *= 10;
    const int width = c >> 64 != 0 ? 64 + std::bit_width(static_cast<uint64_t>(c >> 64))
                                   : std::bit_width(static_cast<uint64_t>(c));
    if (width + b + 65 > 126) std::abort();  // not a constant: the table would not compile
    c <<= b + 65;
  } else {
    c = (u128{1} << (b + 65 - (k - 17))) / PowerOfFive(k - 17);
  }
  return {static_cast<uint64_t>(c >> 64), static_cast<uint64_t>(c), {ExponentText(k), ExponentText(k + 1)}};
}

constexpr auto Binades = [] {
  struct {
    Binade entries[2 * FastBinades + 1];
  } table{};
  for (int b = -FastBinades; b <= FastBinades; ++b) table.entries[b + FastBinades] = BinadeOf(b);
  return table;
}();

// The field by the shortcut: its end, or nullptr where the shortcut cannot
// decide (nothing written then).
inline char* PutFieldShortcut(double seconds, char* out) {
  const auto bits = std::bit_cast<uint64_t>(seconds);
  // The binade's place in the table; a negative value (never a frame time) is
  // beyond it with the sign bit.
  const uint64_t place = (bits >> 52) - (1023 - FastBinades);
  if (place > 2 * FastBinades) return nullptr;
  const Binade& binade = Binades.entries[place];
  const uint64_t s = bits << 11 | uint64_t{1} << 63;
  // y: floor(Y), or one less when Y lies within 2^-63 above an integer (C
  // floored, and the lowest 64 bits of s × C left out).
  const u128 upper = static_cast<u128>(s) * binade.high;
  const auto carry = static_cast<uint64_t>((static_cast<u128>(s) * binade.low) >> 64);
  const uint64_t y = static_cast<uint64_t>(upper >> 64) + (static_cast<uint64_t>(upper) + carry < carry);
  const uint64_t z = y + 500;
  const uint64_t v = z / 1000;
  constexpr uint64_t Lowest = 100000000000000001ULL;
  constexpr uint64_t Highest = 1599999999999999998ULL;
  if ((y - Lowest > Highest - Lowest) | (z - v * 1000 - 1 > 997)) [[unlikely]] return nullptr;
  return PutDigits(' ', z, v, binade.exponents, out);
}

}  // namespace

char* PutTimeField(double seconds, char* out) {
  char* end = PutFieldShortcut(seconds, out);
  return end != nullptr ? end : PutTimeFieldStepwise(seconds, out);
}

char* PutTimeFieldStepwise(double seconds, char* out) {
  const auto bits = std::bit_cast<uint64_t>(seconds);
  const int b = static_cast<int>(bits >> 52 & 0x7FF) - 1023;
  if (b < -FastBinades || b > FastBinades) return PutTimeFieldReference(seconds, out);
  // Scaled by powers of ten until 1 <= m < 16, one rounding per step.
  Extended m{bits << 11 | uint64_t{1} << 63, b};
  int e = 0;
  for (;;) {
    const int k = ScaleOf(m.b);
    if (k == 0) break;
    m = Scale(m, k);
    e += k;
    if (m.b >= 0 && m.b < 4) break;
  }
  const uint64_t z = ScaledDigits(m) + 500;
  const uint64_t exponents[2] = {ExponentText(e), ExponentText(e + 1)};
  return PutDigits(bits >> 63 != 0 ? '-' : ' ', z, z / 1000, exponents, out);
}

std::string FormatTimeField(double seconds) {
  char field[TimeFieldLength];
  PutTimeField(seconds, field);
  return std::string(field, TimeFieldLength);
}

namespace {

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
[[gnu::noinline]] char* PutFrameLineStepwise(double seconds, int16_t first, int16_t second, int channels, char* out) {
  return PutValues(first, second, channels, PutTimeFieldStepwise(seconds, out));
}

// PutFrameLine's body, inline in WriteFrameLine too.
[[gnu::always_inline]] inline char* PutLine(double seconds, int16_t first, int16_t second, int channels, char* out) {
  char* end = PutFieldShortcut(seconds, out);
  if (end == nullptr) [[unlikely]] return PutFrameLineStepwise(seconds, first, second, channels, out);
  return PutValues(first, second, channels, end);
}

}  // namespace

char* PutFrameLine(double seconds, int16_t first, int16_t second, int channels, char* out) {
  return PutLine(seconds, first, second, channels, out);
}

void WriteFrameLine(double seconds, int16_t first, int16_t second, int channels) {
  auto& file = ConverterState.SampleTextFile;
  file.Commit(PutLine(seconds, first, second, channels, file.Reserve(FrameLineRoom)));
}

}  // namespace engine
