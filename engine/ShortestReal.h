// The shortest decimal that reads back to the same float or double, written
// exactly as std::to_chars(first, last, value) writes it: the same digits, the
// same choice of fixed or scientific notation (the shorter, fixed on a tie),
// "inf" and "nan" alike. PutShortestReal is a faster way to the same text for
// the values samples hold: the digits by Schubfach (Raffaello Giulietti, "The
// Schubfach way to render doubles", 2020), one multiplication by a power of
// ten read from a table, and the text a word at a time. Whole numbers of two
// digits or more, decimal exponents of three digits, infinities and NaNs take
// std::to_chars itself (PutStandardReal).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/DecimalDigits.h"

namespace engine {

// The longest text of each: "-1.17549435e-38", "-2.2250738585072014e-308".
template <class Real>
constexpr int MaxRealLength = std::is_same_v<Real, float> ? 15 : 24;
// Writing a value may change the characters from `out` up to this many past
// the longest text; its own text is what it writes before the end it returns.
constexpr int RealStoresPast = 10;

// std::to_chars itself, at `out`.
char* PutStandardReal(float value, char* out);
char* PutStandardReal(double value, char* out);

namespace shortest {

// The binary formats: a value is c × 2^q, c the significand with its hidden
// bit (none for subnormals).
template <class Real>
struct Format;
template <>
struct Format<float> {
  using Bits = uint32_t;
  using Power = uint64_t;  // the leading 64 bits of a power of ten, rounded up
  static constexpr int FractionBits = 23;
  static constexpr int Bias = 127;
  static constexpr int Digits = 9;  // the most that Schubfach's digits take
  static constexpr int MinPower = -31, MaxPower = 45;  // the powers of ten that the digits need
};
template <>
struct Format<double> {
  using Bits = uint64_t;
  using Power = uint128;  // the leading 128 bits
  static constexpr int FractionBits = 52;
  static constexpr int Bias = 1023;
  static constexpr int Digits = 17;
  static constexpr int MinPower = -292, MaxPower = 324;
};

// g(e) = 10^e × 2^(n - 1 - floor(log2(10^e))) rounded up, from e = MinPower
// on: 10^e's leading n bits, n the bits of Power, its first bit set.
template <class Real>
using PowerTable = std::array<typename Format<Real>::Power, Format<Real>::MaxPower - Format<Real>::MinPower + 1>;
extern const PowerTable<float> FloatPowers;
extern const PowerTable<double> DoublePowers;
template <class Real>
inline const PowerTable<Real>& Powers() {
  if constexpr (std::is_same_v<Real, float>) {
    return FloatPowers;
  } else {
    return DoublePowers;
  }
}

// floor(log10(2^e)), floor(log10(3/4 × 2^e)) and floor(log2(10^e)), for the
// exponents of both formats.
constexpr int FloorLog10Pow2(int e) { return (e * 315653) >> 20; }
constexpr int FloorLog10ThreeQuartersPow2(int e) { return (e * 315653 - 131237) >> 20; }
constexpr int FloorLog2Pow10(int e) { return (e * 1741647) >> 19; }

// g × cp, scaled down by the bits of g, rounded to odd: the lowest bit tells
// whether anything was dropped.
inline uint32_t RoundToOdd(uint64_t g, uint32_t cp) {
  const uint128 p = uint128{g} * cp;
  const auto high = static_cast<uint32_t>(p >> 64);
  const uint64_t middle = static_cast<uint64_t>(p) >> 32;
  return high | (middle > 1);
}
inline uint64_t RoundToOdd(uint128 g, uint64_t cp) {
  const uint128 low = static_cast<uint128>(static_cast<uint64_t>(g)) * cp;
  const uint128 p = static_cast<uint128>(static_cast<uint64_t>(g >> 64)) * cp + (low >> 64);
  return static_cast<uint64_t>(p >> 64) | (static_cast<uint64_t>(p) > 1);
}

template <class Real>
struct Decimal {
  typename Format<Real>::Bits digits;  // digits × 10^exponent, perhaps with trailing zeros
  int exponent;
};

// The shortest decimal in the rounding interval of a finite value above 0
// given by its bits, the nearest to it of those (ties to an even last digit).
template <class Real>
inline Decimal<Real> ShortestDecimal(typename Format<Real>::Bits bits) {
  using F = Format<Real>;
  using Bits = typename F::Bits;
  const Bits fraction = bits & ((Bits{1} << F::FractionBits) - 1);
  const int biased = static_cast<int>(bits >> F::FractionBits);
  Bits c = fraction;
  int q = 1 - F::Bias - F::FractionBits;
  if (biased != 0) {
    c |= Bits{1} << F::FractionBits;
    q = biased - F::Bias - F::FractionBits;
  }
  // The interval's ends, in quarters of 2^q: the lower one nearer where c is
  // the first significand of its binade.
  const bool even = c % 2 == 0;
  const bool lower_closer = fraction == 0 && biased > 1;
  const Bits cbl = 4 * c - 2 + lower_closer;
  const Bits cb = 4 * c;
  const Bits cbr = 4 * c + 2;
  const int k = lower_closer ? FloorLog10ThreeQuartersPow2(q) : FloorLog10Pow2(q);
  const int h = q + FloorLog2Pow10(-k) + 1;  // 1 to 4
  const auto g = Powers<Real>()[-k - F::MinPower];
  // Four times the interval's ends and the value, in units of 10^k.
  const Bits vbl = RoundToOdd(g, cbl << h);
  const Bits vb = RoundToOdd(g, cb << h);
  const Bits vbr = RoundToOdd(g, cbr << h);
  const Bits lower = vbl + !even;
  const Bits upper = vbr - !even;
  // The candidates: s or s + 1 in units of 10^k, or one digit fewer where
  // just one of its two neighbours lies in the interval; chosen without a
  // branch, since which it is varies from value to value as noise does.
  const Bits s = vb / 4;
  const Bits sp = s / 10;
  const bool up_inside = lower <= 40 * sp;
  const bool wp_inside = 40 * sp + 40 <= upper;
  const bool shorter = (s >= 10) & (up_inside != wp_inside);
  const bool u_inside = lower <= 4 * s;
  const bool w_inside = 4 * s + 4 <= upper;
  const Bits mid = 4 * s + 2;
  const bool round_up = (vb > mid) | ((vb == mid) & ((s & 1) != 0));  // the nearer, ties to even
  const bool up = ((u_inside != w_inside) & w_inside) | ((u_inside == w_inside) & round_up);
  const Bits pick_shorter = static_cast<Bits>(0) - shorter;  // all ones or none
  const Bits digits = (static_cast<Bits>(sp + wp_inside) & pick_shorter) | (static_cast<Bits>(s + up) & ~pick_shorter);
  return {digits, k + shorter};
}

constexpr uint64_t Pow10(int n) { return n == 0 ? 1 : 10 * Pow10(n - 1); }

// A decimal's first digit and the digits after it, one to a byte from the
// lowest on, as characters; `rest` counts those after which only zeros come.
template <class Real>
struct Digits {
  using Word = std::conditional_t<std::is_same_v<Real, float>, uint64_t, uint128>;
  char first;
  Word after;
  int rest;
  int exponent;  // of the first digit
};

template <class Real>
inline Digits<Real> DigitsOf(Decimal<Real> decimal) {
  using F = Format<Real>;
  using Word = typename Digits<Real>::Word;
  constexpr uint64_t Top = Pow10(F::Digits - 1);
  // The digits in F::Digits places: the place of 10^(F::Digits - 1) apart,
  // the others a byte each in `word`, whose zeros before the first digit
  // give the digits' count.
  const uint64_t s = decimal.digits;
  const uint64_t top = s / Top;
  const uint64_t low = s - top * Top;
  Word word = 0;
  if constexpr (std::is_same_v<Real, float>) {
    word = EightDigits(static_cast<uint32_t>(low));
  } else {
    word = EightDigits(static_cast<uint32_t>(low / Pow10(8))) |
           static_cast<uint128>(EightDigits(static_cast<uint32_t>(low % Pow10(8)))) << 64;
  }
  const bool full = top != 0;
  const int before_first = full ? 0 : LowZeroBytes(word);  // word is not 0 where s lies in it
  const int length = full ? F::Digits : F::Digits - 1 - before_first;
  const Word from_first = word >> (8 * before_first);
  const auto first = static_cast<char>('0' + (full ? top : static_cast<uint8_t>(from_first)));
  const Word after = full ? word : from_first >> 8;
  return {first, after | CharacterZeros<Word>, length - 1 - HighZeroBytes(word), decimal.exponent + length - 1};
}

template <class Word>
inline void Store(char* out, Word word) {
  std::memcpy(out, &word, sizeof word);
}

// The text of a value's magnitude in to_chars' notation, or null where that
// is a whole number of two digits or more, or a decimal exponent of three
// digits.
template <class Real>
inline char* PutDigits(const Digits<Real>& d, char* out) {
  const int e = d.exponent;
  if (e >= d.rest) {  // a whole number: fixed, and only one digit is sure to be shorter
    if (e != 0) return nullptr;
    *out = d.first;
    return out + 1;
  }
  if (e >= 0) {  // fixed, the point within the digits, always shorter than scientific
    out[0] = d.first;
    Store(out + 1, d.after);
    out[1 + e] = '.';
    Store(out + 2 + e, static_cast<decltype(d.after)>(d.after >> (8 * e)));
    return out + 2 + d.rest;
  }
  // "0.000ddd" against "d.dde-05": the same length at 4 zeros after the
  // point for one digit more, at 3 for a single digit.
  if (-e <= (d.rest > 0 ? 4 : 3)) {
    Store(out, uint64_t{0x3030303030302E30});  // "0.000000"
    const int zeros = -e - 1;
    out[2 + zeros] = d.first;
    Store(out + 3 + zeros, d.after);
    return out + 3 + zeros + d.rest;
  }
  if (e <= -100) return nullptr;
  out[0] = d.first;
  char* p = out + 1;
  if (d.rest > 0) {
    out[1] = '.';
    Store(out + 2, d.after);
    p = out + 2 + d.rest;
  }
  const int magnitude = -e;
  const uint32_t exponent = 'e' | '-' << 8 | ('0' + magnitude / 10) << 16 | ('0' + magnitude % 10) << 24;
  Store(p, exponent);
  return p + 4;
}

}  // namespace shortest

// std::to_chars(out, out + MaxRealLength<Real>, value).ptr, faster; see
// RealStoresPast for what it may change past its text. With `SignlessNan`
// every NaN is "nan", whatever its sign: it reads back as a NaN all the same,
// and the test rides on the one for infinities rather than on every value.
template <bool SignlessNan = false, class Real>
inline char* PutShortestReal(Real value, char* out) {
  using Bits = typename shortest::Format<Real>::Bits;
  constexpr Bits SignBit = Bits{1} << (8 * sizeof(Bits) - 1);
  constexpr Bits Infinity = std::bit_cast<Bits>(static_cast<Real>(__builtin_inf()));
  const auto bits = std::bit_cast<Bits>(value);
  const Bits magnitude = bits & ~SignBit;
  if (magnitude >= Infinity) [[unlikely]] {
    return PutStandardReal(SignlessNan && magnitude > Infinity ? std::bit_cast<Real>(magnitude) : value, out);
  }
  char* digits = out + (bits >> (8 * sizeof(Bits) - 1));
  *out = '-';
  if (magnitude == 0) {
    *digits = '0';
    return digits + 1;
  }
  char* end = shortest::PutDigits(shortest::DigitsOf(shortest::ShortestDecimal<Real>(magnitude)), digits);
  if (end == nullptr) [[unlikely]] return PutStandardReal(value, out);
  return end;
}

}  // namespace engine
