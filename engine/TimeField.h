// The 23-character time field of a frame line: sign blank, d.dddddddddddddd,
// "E", signed 4-digit exponent, 15 significant digits. Its digits are those of
// the extended-precision steps: the magnitude scaled by powers of ten in the
// x87's 64-bit format, each product or quotient rounded once, until it lies in
// [1, 16); then times 10^17, rounded to 64 bits and to an integer N, and the
// 16 leading digits of N + 500. A shortcut on integers, inline here for the
// frame-line loop, settles about 998 values in 1000; the steps themselves
// (TimeField.cpp) settle the rest, zero (the first line's time) among them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

constexpr int TimeFieldLength = 23;

// The field written at `out` without allocating; returns out + 23.
char* PutTimeField(double seconds, char* out);
std::string FormatTimeField(double seconds);
// The steps themselves, for every double: PutTimeField's way where the
// shortcut cannot decide, and what the tests hold the shortcut to.
char* PutTimeFieldExact(double seconds, char* out);

namespace time_field {

using u128 = unsigned __int128;

// The shortcut covers 2^-64 <= magnitude < 2^65 (5e-20 to 3.6e19 s).
constexpr int FastBinades = 64;
// The first scaling step's power: floor(b × log10(2)) for 2^b <= magnitude.
constexpr int ScaleOf(int b) { return (b * 19728) >> 16; }  // floor: the shift is arithmetic

constexpr uint64_t PowerOfFive(int n) {
  uint64_t power = 1;
  while (n-- > 0) power *= 5;
  return power;
}

// "E", the exponent's sign and its 4 digits (|e| < 10^4), in the order of the
// characters from the lowest byte.
constexpr uint64_t ExponentText(int e) {
  const int magnitude = e < 0 ? -e : e;
  const char text[6] = {'E',
                        e < 0 ? '-' : '+',
                        static_cast<char>('0' + magnitude / 1000),
                        static_cast<char>('0' + magnitude / 100 % 10),
                        static_cast<char>('0' + magnitude / 10 % 10),
                        static_cast<char>('0' + magnitude % 10)};
  uint64_t word = 0;
  for (int i = 5; i >= 0; --i) word = word << 8 | static_cast<uint8_t>(text[i]);
  return word;
}

// The text of every number below 10^4 as its 4 digits, leading zeros kept,
// the first digit in the lowest byte (40 KB).
inline constexpr auto FourDigits = [] {
  std::array<uint32_t, 10000> texts{};
  for (uint32_t n = 0; n < 10000; ++n) {
    texts[n] = ('0' + n / 1000) | ('0' + n / 100 % 10) << 8 | ('0' + n / 10 % 10) << 16 | ('0' + n % 10) << 24;
  }
  return texts;
}();

// The field, after `sign`, of a magnitude whose digits d1..d19 (d1 0 or 1)
// are those of z (N + 500, below 1.6 × 10^18 + 501, v = z / 1000): d1..d16 are
// the 16 leading digits with d17's carry. With d1 non-zero the 15 digits are
// d1..d15 (d16 dropped, not rounded) and the exponent text exponents[1], else
// d2..d16 and exponents[0]. With `Overrun`, the exponent goes in one store
// of a word: the 2 characters after the field may change.
template <bool Overrun>
inline char* PutDigits(char sign, uint64_t z, uint64_t v, const uint64_t exponents[2], char* out) {
  // Four table loads rather than arithmetic on each digit: the digits are
  // ready a few cycles after z, so the lines' work overlaps.
  const auto high = static_cast<uint32_t>(z / 100000000000);  // v / 10^8, not waiting for v
  const auto low = static_cast<uint32_t>(v - uint64_t{high} * 100000000);
  const uint32_t high_fours = high / 10000;
  const uint32_t low_fours = low / 10000;
  const uint32_t leading = FourDigits[high_fours];  // d1..d4
  const uint64_t first = leading | uint64_t{FourDigits[high - high_fours * 10000]} << 32;
  const uint64_t second = FourDigits[low_fours] | uint64_t{FourDigits[low - low_fours * 10000]} << 32;
  // d1..d16 placed so that the 15 digits end at out + 16; then the sign, the
  // first digit and "." over the first three, with the second digit where "."
  // was.
  uint32_t start = static_cast<uint8_t>(sign) | '.' << 16;
  uint64_t exponent;
  if (v >= 1000000000000000ULL) {
    std::memcpy(out + 2, &first, 8);
    std::memcpy(out + 10, &second, 8);
    start |= (leading & 0xFF) << 8 | (leading & 0xFF00) << 16;
    exponent = exponents[1];
  } else {
    std::memcpy(out + 1, &first, 8);
    std::memcpy(out + 9, &second, 8);
    start |= (leading & 0xFF00) | (leading & 0xFF0000) << 8;
    exponent = exponents[0];
  }
  std::memcpy(out, &start, 4);
  std::memcpy(out + 17, &exponent, Overrun ? 8 : 6);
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

inline constexpr auto Binades = [] {
  struct {
    Binade entries[2 * FastBinades + 1];
  } table{};
  for (int b = -FastBinades; b <= FastBinades; ++b) table.entries[b + FastBinades] = BinadeOf(b);
  return table;
}();

}  // namespace time_field

// The field by the shortcut: its end, or nullptr where the shortcut cannot
// decide (nothing written then). With `Overrun` (a frame line's values follow)
// the 2 characters after the field may change too.
template <bool Overrun = false>
inline char* PutTimeFieldShortcut(double seconds, char* out) {
  using namespace time_field;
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
  return PutDigits<Overrun>(' ', z, v, binade.exponents, out);
}

}  // namespace engine
