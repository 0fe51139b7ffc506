// The two grammars of the sample text's numbers, the rule every shortcut of
// the reader equals (tests/engine/number_grammar_test.cpp for the rule,
// the differential tests ShortForms.h names for the shortcuts). A scan takes
// a token that may come in pieces (as a text file's buffer holds it), with
// its state carried from one piece to the next, and decides the value, or
// why there is none. Inline, for the shortcuts use them too; whole tokens at
// the end.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/Failure.h"
#include "engine/PowersOfTen.h"
#include "engine/text/Lexis.h"
#include "engine/text/Swar.h"

namespace engine {

// An exponent this large leaves the extended range whatever the digits are,
// also after the digits of any file that a disk holds have moved it either
// way; saturating here keeps its arithmetic from overflowing.
constexpr int64_t ExponentSaturation = int64_t{1} << 56;

inline const unsigned char* SkipTokenRest(const unsigned char* s, const unsigned char* end) {
  while (s < end && *s > Separator) ++s;
  return s;
}

// 10^n for n >= 0 in extended precision; exact up to 10^27.
inline long double PowerOfTen(int64_t n) {
  if (n < ExactPowersOfTen) return PowersOfTen[n];
  return std::pow(10.0L, static_cast<long double>(n));
}

inline constexpr long double LongDoubleMax = std::numeric_limits<long double>::max();

// Halfway between the largest double and 2^1024: from here on a value rounds to
// infinity.
inline constexpr long double DoubleOverflow = 0x1.fffffffffffff8p1023L;

// The largest power of ten in the extended range.
constexpr int64_t LargestExtendedPower = 4932;

// ±m × 10^scale, m being the digits taken one by one as value * 10 + digit in
// extended precision: scaled once, then held as a double. False beyond the
// largest double.
inline bool ScaleMantissa(bool negative, long double m, int64_t scale, double& value) {
  if (m == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  long double scaled = m;
  if (scale > 0) scaled = m * PowerOfTen(scale);
  if (scale < 0) {
    // A mantissa of thousands of digits may need a divisor past the extended
    // range: that one is taken in two steps.
    int64_t power = -scale;
    if (power > LargestExtendedPower) {
      scaled /= PowerOfTen(LargestExtendedPower);
      power -= LargestExtendedPower;
    }
    scaled /= PowerOfTen(power);
  }
  if (!(scaled < DoubleOverflow)) return false;  // beyond the largest double, or no finite value at all
  value = static_cast<double>(negative ? -scaled : scaled);
  return true;
}

// The same for at most 19 digits, which an integer holds exactly.
inline bool ScaleDigits(bool negative, uint64_t m, int64_t scale, double& value) {
  if (scale == 0 && m < (uint64_t{1} << 53)) {
    // A whole number that a double holds exactly.
    const auto whole = static_cast<double>(m);
    value = negative ? -whole : whole;
    return true;
  }
  return ScaleMantissa(negative, static_cast<long double>(m), scale, value);
}

// Reals from this magnitude on round to no 64-bit integer: no sample.
inline constexpr double RoundingLimit = 9223372036854775808.0;  // 2^63

// A real below RoundingLimit in magnitude as the floating-point mode's sample
// value: rounded to nearest, ties to even (RoundedWhole), and the low 32 bits
// of that integer as two's complement. Doubles from 2^52 on are whole numbers, so such a value
// also rounds to one below the limit.
inline int64_t RoundedWhole(double value) {
  // Rounds to nearest, ties to even, in the default rounding mode.
  return _mm_cvtsd_si64(_mm_set_sd(value));
}
inline int32_t RoundedLow32(double value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(RoundedWhole(value))));
}

// An extended real below RoundingLimit in magnitude rounded to nearest, ties
// to even. Below 2^62, adding 1.5 * 2^63 leaves no bits under the units, so
// the sum rounds it in the default rounding mode without a call into libm.
inline int64_t RoundedExtendedWhole(long double value) {
  constexpr long double Shift = 0x1.8p63L;
  if (std::fabs(value) < 0x1p62L) return static_cast<int64_t>((value + Shift) - Shift);
  return std::llrint(value);
}

// The real grammar over a token that may come in pieces: an optional sign,
// digits, optionally "." and digits, optionally an exponent letter, an optional
// sign and digits. The value is built digit by digit in extended precision and
// scaled once by a power of ten. A judge only decides whether the token is of
// the grammar, and whether its value surely converts, without building it.
struct RealScan {
  enum Stage : uint8_t { Sign, Whole, Fraction, ExponentLetter, ExponentDigit, ExponentDigits, Invalid };
  explicit RealScan(bool judge_only = false) : judge(judge_only) {}
  bool judge;
  Stage stage = Sign;
  bool negative = false;
  bool exponent_negative = false;
  bool matched = false;  // something after the sign
  bool full = false;     // the mantissa takes no more digits
  int digits = 0;        // counted up to 19, from the first that is not 0
  uint64_t leading = 0;  // the first 19 digits, exactly
  long double mantissa = 0;
  int64_t whole_digits = 0;
  int64_t fraction_digits = 0;
  int64_t dropped = 0;   // digits past a full mantissa
  int64_t exponent = 0;

  // value * 10 + digit in extended precision is exact while the value stays
  // below 10^19 (under 2^64), so the first 19 digits gather in an integer.
  // A digit that would take the mantissa past the extended range is left out,
  // and so are all after it: each only moves the decimal point (Finish).
  const unsigned char* TakeDigits(const unsigned char* s, const unsigned char* end) {
    const unsigned char* const first = s;
    if (judge) {
      s = SkipDigits(s, end);
      if (s != first) matched = true;
      return s;
    }
    if (digits == 0) {
      while (s < end && *s == '0') ++s;  // leading zeros change nothing
    }
    for (; s < end && IsDigit(*s) && !full; ++s) {
      const unsigned digit = static_cast<unsigned>(*s - '0');
      if (digits < 19) {
        leading = leading * 10 + digit;
        if (++digits == 19) mantissa = static_cast<long double>(leading);
      } else {
        const long double next = mantissa * 10 + digit;
        full = next > LongDoubleMax;
        if (full) break;
        mantissa = next;
      }
    }
    const unsigned char* const kept = s;
    while (s < end && IsDigit(*s)) ++s;
    dropped += s - kept;
    if (s != first) matched = true;
    return s;
  }

  // After digits: what the next character may be.
  void AfterDigits(unsigned char c) {
    if (stage == Whole && c == '.') {
      stage = Fraction;
    } else if (c == 'E' || c == 'e') {
      stage = ExponentLetter;
    } else {
      stage = Invalid;
      return;
    }
    matched = true;
  }

  // Takes token characters from `s` until a separator or `end`; returns where
  // it stopped. The grammar never needs to look back.
  const unsigned char* Feed(const unsigned char* s, const unsigned char* end) {
    while (s < end && *s > Separator) {
      switch (stage) {
        case Sign:
          if (*s == '+' || *s == '-') negative = *s++ == '-';
          stage = Whole;
          break;
        case Whole: {
          const unsigned char* const first = s;
          s = TakeDigits(s, end);
          whole_digits += s - first;
          if (s < end && *s > Separator) AfterDigits(*s++);
          break;
        }
        case Fraction: {
          const unsigned char* const first = s;
          s = TakeDigits(s, end);
          fraction_digits += s - first;
          if (s < end && *s > Separator) AfterDigits(*s++);
          break;
        }
        case ExponentLetter:
          if (*s == '+' || *s == '-') exponent_negative = *s++ == '-';
          stage = ExponentDigit;
          break;
        case ExponentDigit:  // at least one is needed
          stage = IsDigit(*s) ? ExponentDigits : Invalid;
          break;
        case ExponentDigits:
          for (; s < end && IsDigit(*s); ++s) {
            if (exponent < ExponentSaturation) exponent = exponent * 10 + (*s - '0');
          }
          if (s < end && *s > Separator) stage = Invalid;
          break;
        case Invalid:
          return SkipTokenRest(s, end);
      }
    }
    return s;
  }

  // After the whole token: false for what is no number (a sign alone, an
  // exponent letter without a digit, a stray character) and for a value beyond
  // the largest double.
  bool Finish(double& value) const {
    if (!Complete()) return false;
    // A whole digit left out stands for a power of ten; a fraction digit for none.
    const int64_t scale = (exponent_negative ? -exponent : exponent) - fraction_digits + dropped;
    return digits < 19 ? ScaleDigits(negative, leading, scale, value) : ScaleMantissa(negative, mantissa, scale, value);
  }

  // Of the grammar: something after the sign, and digits after an exponent letter.
  bool Complete() const {
    return stage == Fraction || stage == ExponentDigits || (stage == Whole && matched);
  }

  // For a judge, after the whole token: of the grammar, and below 10^308 by its
  // whole digits and exponent, with too few digits to leave the extended range.
  // A token of the grammar that this does not clear needs its value built.
  bool SurelyConverts() const {
    const int64_t power = whole_digits + (exponent_negative ? -exponent : exponent);
    return Complete() && whole_digits + fraction_digits <= SurelyConvertingDigits && power <= SurelyConvertingPower;
  }

  // Why Finish said no.
  Verdict Refusal() const { return Complete() ? Verdict::BeyondDouble : Verdict::NotANumber; }
};

// The integer grammar over a token that may come in pieces: an optional sign
// and decimal digits, or "$", "x", "X", "0x", "0X" and hexadecimal digits. Once
// a token has left the grammar, the rest of it goes to a judge of the real
// grammar, which tells a real in the wrong mode from what is no number.
struct IntegerScan {
  enum Stage : uint8_t { Start, Zero, DecimalFirst, Decimal, HexFirst, Hex, Invalid };
  Stage stage = Start;
  bool negative = false;
  bool too_large = false;  // decimal digits past 2147483648
  bool too_wide = false;   // hexadecimal digits past 32 bits
  uint64_t magnitude = 0;  // never past 2147483648
  uint32_t bits = 0;
  RealScan real{true};     // once Invalid: the token as a real, from where the integer grammar left it

  // Leaves the integer grammar at a character that breaks it; what came
  // before (a sign, decimal digits) is where the real judge goes on from.
  void Leave(Stage from) {
    if (from == Hex || from == HexFirst) {
      real.stage = RealScan::Invalid;  // "$", "x" and "0x" begin no real
    } else if (from != Start) {
      real.stage = RealScan::Whole;
      real.matched = from == Decimal || from == Zero;
    }
    stage = Invalid;
  }

  // Takes token characters from `s` until a separator or `end`; returns where
  // it stopped.
  const unsigned char* Feed(const unsigned char* s, const unsigned char* end) {
    while (s < end && *s > Separator) {
      switch (stage) {
        case Start:
          if (*s == '$' || *s == 'x' || *s == 'X') {
            stage = HexFirst;
          } else if (*s == '+' || *s == '-') {
            negative = *s == '-';
            stage = DecimalFirst;
          } else if (*s == '0') {
            stage = Zero;  // "0x" may follow
          } else if (IsDigit(*s)) {
            stage = Decimal;
            continue;
          } else {
            Leave(Start);
            continue;
          }
          ++s;
          break;
        case Zero:
          if (*s == 'x' || *s == 'X') {
            stage = HexFirst;
            ++s;
          } else {
            stage = Decimal;
          }
          break;
        case DecimalFirst:
          if (IsDigit(*s)) {
            stage = Decimal;
          } else {
            Leave(DecimalFirst);
          }
          break;
        case Decimal:
          for (; s < end && IsDigit(*s); ++s) {
            if (too_large) continue;
            magnitude = magnitude * 10 + static_cast<unsigned>(*s - '0');
            too_large = magnitude > 2147483648u;
          }
          if (s < end && *s > Separator) Leave(Decimal);
          break;
        case HexFirst:
          if (HexDigit(*s) >= 0) {
            stage = Hex;
          } else {
            Leave(HexFirst);
          }
          break;
        case Hex:
          for (; s < end; ++s) {
            const int digit = HexDigit(*s);
            if (digit < 0) break;
            too_wide = too_wide || (bits >> 28) != 0;
            bits = bits << 4 | static_cast<uint32_t>(digit);
          }
          if (s < end && *s > Separator) Leave(Hex);
          break;
        case Invalid:
          return real.stage == RealScan::Invalid ? SkipTokenRest(s, end) : real.Feed(s, end);
      }
    }
    return s;
  }

  // After the whole token: whether it converts, and its value.
  bool Finish(int32_t& value) const {
    switch (stage) {
      case Zero:
        value = 0;
        return true;
      case Decimal:
        if (too_large || magnitude > (negative ? 2147483648u : 2147483647u)) return false;
        value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
        return true;
      case Hex:
        if (too_wide) return false;
        value = static_cast<int32_t>(bits);  // the pattern as two's complement
        return true;
      default:
        return false;
    }
  }

  // Why Finish said no.
  Verdict Refusal() const {
    switch (stage) {
      case Decimal: return Verdict::OutsideInt32;
      case Hex: return Verdict::Beyond32Bits;
      case Invalid: return real.Complete() ? Verdict::NotAnInteger : Verdict::NotANumber;
      default: return Verdict::NotANumber;
    }
  }
};

// The unit of the last written digit of a real of the grammar that begins at
// `s` and ends at a separator: 10^(its exponent less its fraction digits).
inline double UnitOfLastDigit(const unsigned char* s) {
  s += *s == '+' || *s == '-';
  while (IsDigit(*s)) ++s;
  int64_t fraction = 0;
  if (*s == '.') {
    for (++s; IsDigit(*s); ++s) ++fraction;
  }
  int64_t exponent = 0;
  if (*s == 'E' || *s == 'e') {
    ++s;
    const bool negative = *s == '-';
    s += *s == '+' || *s == '-';
    for (; IsDigit(*s) && exponent < ExponentSaturation; ++s) exponent = exponent * 10 + (*s - '0');
    if (negative) exponent = -exponent;
  }
  return std::pow(10.0, static_cast<double>(exponent - fraction));
}

// The significant digits of a real, for its correct rounding to a float or a
// double: the first Kept of them, and whether any after them is not 0. The
// halfway points between doubles have at most 767 significant digits, so a
// decimal rounds as its first 768 with a digit 1 for any rest not 0 do.
struct SignificantDigits {
  static constexpr int Kept = 800;
  char digits[Kept + 2];  // and the digit for the rest, and room for nothing more
  int count = 0;
  int64_t after = 0;      // digits after the kept ones, each a power of ten
  bool rest_not_zero = false;

  void Take(unsigned char c) {
    if (count == 0 && c == '0') return;  // leading zeros change nothing
    if (count < Kept) {
      digits[count++] = static_cast<char>(c);
    } else {
      ++after;
      rest_not_zero = rest_not_zero || c != '0';
    }
  }
};

// The reals of IEEE float samples (tolvane-cli float-to-wav --native
// --float): the tokens of the real grammar, whose value is rounded from its
// digits to the nearest `Float`, as strtof and strtod round, and "nan",
// "inf" and "infinity" in any case after an optional sign, as strtof reads
// them. A finite real that rounds past the largest `Float` does not convert;
// one below the smallest rounds to a zero of its sign.
template <typename Float>
struct FloatScan {
  RealScan grammar{true};  // the judge: whether the token is a real of the grammar
  SignificantDigits digits;
  bool in_exponent = false;
  uint64_t length = 0;
  char head[10] = {};  // the first characters, lower case: a word for NaN or infinity

  const unsigned char* Feed(const unsigned char* s, const unsigned char* end) {
    const unsigned char* const stop = grammar.Feed(s, end);
    for (; s < stop; ++s) {
      const unsigned char c = *s;
      if (length < sizeof head - 1) head[length] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++length;
      if (in_exponent) continue;
      if (IsDigit(c)) {
        digits.Take(c);
      } else if (c == 'e' || c == 'E') {
        in_exponent = true;
      }
    }
    return stop;
  }

  bool Finish(Float& value) const {
    const std::string_view token(head, length < sizeof head ? length : sizeof head);
    const bool signed_word = !token.empty() && (token[0] == '-' || token[0] == '+');
    const std::string_view word = token.substr(signed_word ? 1 : 0);
    const bool negative = !token.empty() && token[0] == '-';
    if (length < sizeof head && (word == "nan" || word == "inf" || word == "infinity")) {
      value = word == "nan" ? std::numeric_limits<Float>::quiet_NaN() : std::numeric_limits<Float>::infinity();
      if (negative) value = -value;
      return true;
    }
    if (!grammar.Complete()) return false;
    const Float zero = negative ? -Float{0} : Float{0};
    if (digits.count == 0) {
      value = zero;
      return true;
    }
    // digits × 10^scale; its leading digit stands at 10^(scale + count - 1).
    int64_t scale = (grammar.exponent_negative ? -grammar.exponent : grammar.exponent) - grammar.fraction_digits +
                    digits.after;
    const int64_t leading = scale + digits.count - 1;
    if (leading > 400) return false;  // past every double
    if (leading < -400) {
      value = zero;  // below half the least double
      return true;
    }
    char text[SignificantDigits::Kept + 32];
    char* p = text;
    if (negative) *p++ = '-';
    std::memcpy(p, digits.digits, static_cast<size_t>(digits.count));
    p += digits.count;
    if (digits.rest_not_zero) {
      *p++ = '1';
      --scale;
    }
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, scale).ptr;
    const std::from_chars_result read = std::from_chars(text, p, value);
    if (read.ec == std::errc::result_out_of_range) {
      if (leading > 0) return false;  // rounded past the largest
      value = zero;                   // below half the least
    }
    return true;
  }

  Verdict Refusal() const {
    if (!grammar.Complete()) return Verdict::NotANumber;
    return sizeof(Float) == sizeof(float) ? Verdict::BeyondFloat : Verdict::BeyondDouble;
  }
};

// --- Whole tokens: the same grammars over a token given at once.

struct IntegerReading {
  bool converts = false;
  int32_t value = 0;
  Verdict verdict = Verdict::NotANumber;  // when it does not convert
};
struct RealReading {
  bool converts = false;
  double value = 0;
  Verdict verdict = Verdict::NotANumber;
};

IntegerReading ReadInteger(std::string_view token);
RealReading ReadReal(std::string_view token);

}  // namespace engine
