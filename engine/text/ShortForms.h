// Shortcuts of single tokens in the common short forms, matched where they lie
// in the buffer; each equals the grammar call it names (NumberGrammar.h) or
// takes nothing, and the token goes to the grammar instead. Proved by
// FastPathsEndAsTheGeneralWay, FirstColumnSkippedEndsAsReadInFull and, for
// the nearest floats against from_chars, ShortFloatsAreTheNearest
// (tests/engine/sample_text_reader_test.cpp).
//
// Each is given a token's first character `s` where the token and the
// separator after it lie in the buffer, which ends at `end`, and gives the end
// of the token, or nullptr for a token of any other form.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/PowersOfTen.h"
#include "engine/text/Lexis.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/Swar.h"

namespace engine {

// A run of 1 to 7 digits at `s` with a separator after it, 8 characters being
// in the buffer: its length and value, or 0.
[[gnu::always_inline]] inline int ShortDigitRun(const unsigned char* s, const unsigned char* end, uint32_t& value) {
  if (end - s < 8) return 0;
  const uint64_t x = Load8(s);
  const uint64_t marks = NonDigits(x);
  const int n = marks == 0 ? 8 : std::countr_zero(marks) >> 3;
  if (n == 0 || n == 8 || static_cast<unsigned char>(x >> (8 * n)) > Separator) return 0;
  value = DigitsValue(x, n);
  return n;
}

// The time field as "wav to ascii" writes it, less its sign, with an exponent
// of 4 digits, or as numpy's savetxt writes it with %.14E, 2 digits: each of
// its characters from the first digit between the least and the most it may
// be, the separator after it included. Held to an exponent below 100, which
// always converts, the shape is then checked 16 characters at a time.
struct TimeFieldShape {
  unsigned char least[24];
  unsigned char most[24];
  int length;
};

constexpr TimeFieldShape ShapeOf(int exponent_digits) {
  TimeFieldShape shape{};
  const auto allow = [&shape](int at, unsigned char least, unsigned char most) {
    shape.least[at] = least;
    shape.most[at] = most;
  };
  for (int at = 0; at < 24; ++at) allow(at, 0, 255);
  for (int at = 0; at < 16; ++at) allow(at, '0', '9');
  allow(1, '.', '.');
  allow(16, 'E', 'E');
  allow(17, '+', '-');  // and the ',' between them, which the caller rules out
  const int end = 18 + exponent_digits;
  // Below 100: zeros before the last two digits.
  for (int at = 18; at < end; ++at) allow(at, '0', at < end - 2 ? '0' : '9');
  allow(end, 0, Separator);
  shape.length = end;
  return shape;
}

inline constexpr TimeFieldShape OurTimeField = ShapeOf(4);
inline constexpr TimeFieldShape NumpysTimeField = ShapeOf(2);

// ReadReal's verdict, without the value, on a time field as "wav to ascii"
// writes it, less its sign, d.ddddddddddddddE+dddd, or as numpy's savetxt
// writes it with %.14E, two exponent digits: 1 to 4 of them, then a
// separator, among the 24 characters at `s`. Its length, or 0 for any other
// token. Its 15 digits stay below 10^10000: it converts unless its exponent
// is positive and over 307.
[[gnu::always_inline]] inline int WrittenTimeFieldLength(const unsigned char* s) {
  // Most often one of the two shapes, told apart by where the separator stands.
  const TimeFieldShape& shape = s[20] <= Separator ? NumpysTimeField : OurTimeField;
  if (Within(s, shape.least, shape.most) && Within(s + 8, shape.least + 8, shape.most + 8) && s[17] != ',') {
    return shape.length;
  }
  // The 16 characters d.dddddddddddddd at once.
  if (DigitMarks(Load16(s)) != 0xFFFD || s[1] != '.') return 0;
  const uint64_t tail = Load8(s + 16);  // the exponent letter and sign, its digits, the separator
  const bool negative = (tail & 0xFFFF) == ('E' | '-' << 8);
  if (!(negative || (tail & 0xFFFF) == ('E' | '+' << 8))) return 0;
  const uint64_t exponent = tail >> 16;  // its two top bytes are zeros, no digits
  const int digits = std::countr_zero(NonDigits(exponent)) >> 3;
  if (digits == 0 || digits > 4 || static_cast<unsigned char>(exponent >> (8 * digits)) > Separator) return 0;
  // The digits' values byte-swapped stand one to a byte, the first highest, so
  // they compare as the number they spell: 307 is 3, 0, 7.
  if (!negative && __builtin_bswap64(AlignedDigits(exponent, digits)) > 0x030007) return 0;
  return 18 + digits;
}

// ReadReal's value of a time field that WrittenTimeFieldLength measured as
// `length`: its 15 digits as one integer, scaled once, as the grammar builds
// a real of fewer than 19 digits.
inline double WrittenTimeFieldValue(const unsigned char* s, int length) {
  // The 14 digits after the point in two runs of 7, at once; the exponent's
  // 1 to 4 digits where WrittenTimeFieldLength found them.
  uint32_t fraction[2];
  TwoDigitsValues(AlignedDigits(Load8(s + 2), 7), AlignedDigits(Load8(s + 9), 7), fraction);
  const uint64_t digits =
      uint64_t{static_cast<unsigned>(s[0] - '0')} * 100000000000000 + uint64_t{fraction[0]} * 10000000 + fraction[1];
  const int64_t magnitude = DigitsValue(Load8(s + 16) >> 16, length - 18);
  double value = 0;
  ScaleDigits(false, digits, (s[17] == '-' ? -magnitude : magnitude) - 14, value);  // below 10^308: it converts
  return value;
}

[[gnu::always_inline]] inline const unsigned char* SkipSeparatorsInBuffer(const unsigned char* s,
                                                                        const unsigned char* end) {
  // Most often a token comes next, or after one separator.
  if (end - s >= 2) [[likely]] {
    if (s[0] > Separator) return s;
    if (s[1] > Separator && s[0] != EndOfDataChar) return s + 1;
  }
  while (s < end && IsSeparator(*s)) ++s;
  return s;
}

// Past the separators from `s` that stay on the line, never past `end`.
inline const unsigned char* SkipSeparatorsInLine(const unsigned char* s, const unsigned char* end) {
  while (s < end && IsSeparator(*s) && !BeginsLineEnd(*s)) ++s;
  return s;
}

// Past the separators after a token of a short form, which always ends at a
// character 0..32, to the next token of the same line: most often one blank,
// and the token after it. It stops at a line end, where a frame of short forms
// would take its next value from the next line: that frame is left to the
// tokens, which count the values of each line.
[[gnu::always_inline]] inline const unsigned char* SkipSeparatorsAfterToken(const unsigned char* s,
                                                                          const unsigned char* end) {
  if (end - s >= 2 && s[1] > Separator && IsBlank(s[0])) [[likely]] return s + 1;
  return SkipSeparatorsInLine(s, end);
}

// Past `extra` tokens and the separators around them to the line end they
// leave, which lies in the buffer; nullptr where the line holds another count
// of tokens, or the data ends first.
inline const unsigned char* PassExtraValues(const unsigned char* s, const unsigned char* end, int extra) {
  for (;;) {
    s = SkipSeparatorsInLine(s, end);
    if (s == end || *s == EndOfDataChar) return nullptr;
    if (BeginsLineEnd(*s)) return extra == 0 ? s : nullptr;
    if (extra-- == 0) return nullptr;
    while (s < end && *s > Separator) ++s;
  }
}

// ReadInteger of a plain decimal of 1 to 7 digits with an optional sign.
[[gnu::always_inline]] inline const unsigned char* ShortInteger(const unsigned char* s, const unsigned char* end,
                                                              int32_t& value) {
  if (s >= end) return nullptr;
  const uint32_t negative = *s == '-';
  s += negative | (*s == '+');
  uint32_t magnitude = 0;
  const int n = ShortDigitRun(s, end, magnitude);
  if (n == 0) return nullptr;
  value = static_cast<int32_t>((magnitude ^ -negative) + negative);
  return s + n;
}

// ReadReal of 1 to 7 digits, optionally a point and up to 7 digits, with an
// optional sign.
[[gnu::always_inline]] inline const unsigned char* ShortReal(const unsigned char* s, const unsigned char* end,
                                                           double& value) {
  if (s >= end) return nullptr;
  const bool negative = *s == '-';
  s += negative | (*s == '+');
  uint32_t whole = 0;
  if (const int n = ShortDigitRun(s, end, whole)) {
    value = WithSign(whole, negative);
    return s + n;
  }
  const unsigned char* p = SkipDigits(s, end);
  if (p > s && p - s < 8 && end - p >= 16 && *p == '.') {
    // The 8 characters after the point hold the fraction digits and the
    // separator, or the separator alone ("5.").
    whole = DigitsValue(Load8(s), static_cast<int>(p - s));
    uint32_t fraction = 0;
    const int taken = p[1] <= Separator ? 0 : ShortDigitRun(p + 1, end, fraction);
    if (taken != 0 || p[1] <= Separator) {
      constexpr uint64_t Scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
      ScaleDigits(negative, uint64_t{whole} * Scales[taken] + fraction, -taken, value);
      return p + 1 + taken;
    }
  }
  return nullptr;
}

// A real of at most 19 digits in all, with an optional sign, point and
// exponent of 1 to 4 digits (printf's %.13f and %e, sox's .dat, numpy's
// %.18e, the shortest forms of floats), as the grammar reads it: its digits
// gathered in one integer, and the power of ten that scales them.
struct ShortDecimal {
  bool negative = false;
  uint64_t digits = 0;  // below 10^19
  int64_t exponent = 0;
};

// Past the digits from `s`, never past `end`, each gathered after `digits`
// and counted in `count`: 8 at a time where 8 characters remain, each 8 read
// once for both. Past 19 digits `digits` wraps, and is of no use.
[[gnu::always_inline]] inline const unsigned char* TakeDigits(const unsigned char* s, const unsigned char* end,
                                                            uint64_t& digits, int64_t& count) {
  static constexpr uint64_t Scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  while (end - s >= 8) {
    const uint64_t x = Load8(s);
    const uint64_t marks = NonDigits(x);
    const int n = marks == 0 ? 8 : std::countr_zero(marks) >> 3;
    if (n == 0) return s;
    digits = digits * Scales[n] + DigitsValue(x, n);
    s += n;
    count += n;
    if (n < 8) return s;
  }
  for (; s < end && IsDigit(*s); ++s, ++count) digits = digits * 10 + static_cast<unsigned>(*s - '0');
  return s;
}

// The ShortDecimal at `s`: the end of its token, or nullptr for a token of
// any other form.
[[gnu::always_inline]] inline const unsigned char* ScanShortDecimal(const unsigned char* s, const unsigned char* end,
                                                                  ShortDecimal& read) {
  read.negative = s < end && *s == '-';
  s += s < end && (*s == '+' || *s == '-');
  uint64_t digits = 0;
  int64_t whole_digits = 0;
  int64_t fraction_digits = 0;
  const unsigned char* p = TakeDigits(s, end, digits, whole_digits);
  if (p < end && *p == '.') p = TakeDigits(p + 1, end, digits, fraction_digits);
  if (whole_digits + fraction_digits == 0 || whole_digits + fraction_digits > 19) return nullptr;
  int64_t exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    const bool exponent_negative = p < end && *p == '-';
    p += p < end && (*p == '+' || *p == '-');
    uint64_t magnitude = 0;
    int64_t exponent_digits = 0;
    p = TakeDigits(p, end, magnitude, exponent_digits);
    if (exponent_digits == 0 || exponent_digits > 4) return nullptr;
    exponent = exponent_negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }
  if (p == end || *p > Separator) return nullptr;
  read.digits = digits;
  read.exponent = exponent - fraction_digits;
  return p;
}

// ReadReal of a ShortDecimal: scaled once, as the grammar builds a real of
// fewer than 19 significant digits.
inline const unsigned char* MediumReal(const unsigned char* s, const unsigned char* end, double& value) {
  ShortDecimal read;
  const unsigned char* const stop = ScanShortDecimal(s, end, read);
  // Past the largest double the grammar tells why.
  if (stop == nullptr || !ScaleDigits(read.negative, read.digits, read.exponent, value)) return nullptr;
  return stop;
}

// The nearest `Float` (float or double) to a ShortDecimal, as FloatScan
// rounds it, where one rounding in a wider type surely gives it (Clinger's
// fast path, one type up); false, and FloatScan decides, for any other.
// The digits and the power of ten are exact in the wider type (double for a
// float: 2^53 and 10^22; the extended type for a double: 2^64 and 10^27),
// so their product or quotient is the real rounded once. Every point
// halfway between two Floats is a value of the wider type, so that rounding
// never passes one: the real and its rounding lie on the same side of each,
// and round alike to a Float, unless the rounding fell on a halfway point,
// which is left to FloatScan. Within these bounds every value is a normal
// Float, none near the largest.
template <typename Float>
inline bool NearestFloat(const ShortDecimal& read, Float& value) {
  if (read.digits == 0) {
    value = read.negative ? -Float{0} : Float{0};
    return true;
  }
  const int64_t power = read.exponent < 0 ? -read.exponent : read.exponent;
  if constexpr (sizeof(Float) == sizeof(float)) {
    if (read.digits > (uint64_t{1} << 53) || power >= ExactDoublePowersOfTen) return false;
    const auto digits = static_cast<double>(read.digits);
    const auto ten = DoublePowersOfTen[power];
    const double rounded = read.exponent < 0 ? digits / ten : digits * ten;
    // Of the 53 bits of a double, a float keeps 24: a halfway point has the
    // 29 below them 1 and then all 0.
    if ((std::bit_cast<uint64_t>(rounded) & 0x1FFFFFFF) == 0x10000000) return false;
    value = static_cast<float>(read.negative ? -rounded : rounded);
    return true;
  } else {
    if (read.digits <= (uint64_t{1} << 53) && power < ExactDoublePowersOfTen) {
      // Clinger's own: exact in the double itself, rounded once there.
      const auto digits = static_cast<double>(read.digits);
      const auto ten = DoublePowersOfTen[power];
      value = read.exponent < 0 ? digits / ten : digits * ten;
      if (read.negative) value = -value;
      return true;
    }
    if (power >= ExactPowersOfTen) return false;
    const auto digits = static_cast<long double>(read.digits);
    const long double rounded =
        read.exponent < 0 ? digits / PowersOfTen[power] : digits * PowersOfTen[power];
    // Of the extended type's 64-bit significand, the first 8 bytes, a double
    // keeps 53 bits: a halfway point has the 11 below them 1 and then all 0.
    uint64_t significand = 0;
    std::memcpy(&significand, &rounded, sizeof significand);
    if ((significand & 0x7FF) == 0x400) return false;
    value = static_cast<double>(read.negative ? -rounded : rounded);
    return true;
  }
}

// FloatScan's value of a ShortDecimal whose nearest Float NearestFloat gives.
template <typename Float>
[[gnu::always_inline]] inline const unsigned char* ShortFloat(const unsigned char* s, const unsigned char* end,
                                                            Float& value) {
  ShortDecimal read;
  const unsigned char* const stop = ScanShortDecimal(s, end, read);
  if (stop == nullptr || !NearestFloat(read, value)) return nullptr;
  return stop;
}

// ReadInteger of a plain decimal of 1 to 10 digits with an optional sign,
// within the 32 bits the integer grammar holds.
inline const unsigned char* MediumInteger(const unsigned char* s, const unsigned char* end, int32_t& value) {
  if (s >= end) return nullptr;
  const bool negative = *s == '-';
  s += negative | (*s == '+');
  const unsigned char* const p = SkipDigits(s, end);
  if (p == s || p - s > 10 || p == end || *p > Separator) return nullptr;
  uint64_t magnitude = 0;
  for (const unsigned char* d = s; d < p; ++d) magnitude = magnitude * 10 + (*d - '0');
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return nullptr;  // the grammar tells why
  value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
  return p;
}

// ReadInteger of a token that ShortInteger or MediumInteger takes.
[[gnu::always_inline]] inline const unsigned char* IntegerShortcut(const unsigned char* s, const unsigned char* end,
                                                                 int32_t& value) {
  const unsigned char* stop = ShortInteger(s, end, value);
  if (stop == nullptr) stop = MediumInteger(s, end, value);
  return stop;
}

// ReadReal of a token that ShortReal or MediumReal takes.
[[gnu::always_inline]] inline const unsigned char* RealShortcut(const unsigned char* s, const unsigned char* end,
                                                              double& value) {
  const unsigned char* stop = ShortReal(s, end, value);
  if (stop == nullptr) stop = MediumReal(s, end, value);
  return stop;
}

// ReadReal's verdict on a first column that surely converts, its value not
// built: a time field as we or numpy write it, or any real that the judge of
// the grammar clears.
[[gnu::always_inline]] inline const unsigned char* ShortFirstColumn(const unsigned char* s, const unsigned char* end) {
  if (end - s >= 24) {
    if (const int length = WrittenTimeFieldLength(s)) return s + length;
  }
  RealScan judge(true);
  const unsigned char* const stop = judge.Feed(s, end);
  return stop > s && stop < end && judge.SurelyConverts() ? stop : nullptr;
}

// ReadReal of a first column whose value is kept: a time field as we or
// numpy write it, or a short real.
[[gnu::always_inline]] inline const unsigned char* ShortTime(const unsigned char* s, const unsigned char* end,
                                                           double& time) {
  if (end - s >= 24) {
    if (const int length = WrittenTimeFieldLength(s)) {
      time = WrittenTimeFieldValue(s, length);
      return s + length;
    }
  }
  return ShortReal(s, end, time);
}

}  // namespace engine
