// The time field and the frame line, character for character.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/FrameLines.h"
#include "engine/TimeField.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::FormatTimeField;
using namespace testing_support;

struct FieldCase {
  const char* name;
  double seconds;
  const char* field;
};

// Known fields: the plain values, the rounding of the 16th digit below 10 (with
// a carry that reaches the first digit), the cut in [10, 16) (with the carry
// from d17 that still reaches d15), the largest and smallest exponents, and the
// sign.
TEST(FormatTimeField, KnownValues) {
  const std::vector<FieldCase> cases = {
      {"zero", 0.0, " 0.00000000000000E+0000"},
      {"negative zero", -0.0, " 0.00000000000000E+0000"},
      {"one and a half", 1.5, " 1.50000000000000E+0000"},
      {"half", 0.5, " 5.00000000000000E-0001"},
      {"1/44100", 1.0 / 44100, " 2.26757369614512E-0005"},
      {"ten", 10.0, " 1.00000000000000E+0001"},
      {"16th digit dropped in [10,16)", 12.345678901234567, " 1.23456789012345E+0001"},
      {"carry from d17 through a dropped 9", 12.345678901234596, " 1.23456789012346E+0001"},
      {"cut, no carry", 11.111111111111194, " 1.11111111111111E+0001"},
      {"rounded up below 10, carry to d1", 9.999999999999996, " 1.00000000000000E+0001"},
      {"16th digit 4 below 10", 9.999999999999995, " 9.99999999999999E+0000"},
      {"just below 16", 15.999999999999998, " 1.60000000000000E+0001"},
      {"smallest frame step", 1.0 / 2147483647, " 4.65661287524580E-0010"},
      {"largest frame time", 268435455.0 / 1, " 2.68435455000000E+0008"},
      {"negative", -3.25, "-3.25000000000000E+0000"},
      {"largest double", 1.7976931348623157e308, " 1.79769313486232E+0308"},
      {"smallest subnormal", 5e-324, " 4.94065645841247E-0324"},
      {"1e300", 1e300, " 1.00000000000000E+0300"},
      {"1e-300", 1e-300, " 1.00000000000000E-0300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimeField(c.seconds), c.field) << c.name;
  }
}

// Values whose exact 17th to 19th digits lie within a hair of the half that
// decides d17, so that every rounding of the 64-bit steps shows in the digits:
// each field differs from what one shortcut prints (named per row). Expected
// fields come from an exact rational model of the algorithm.
TEST(FormatTimeField, RoundingsOfTheExtendedSteps) {
  const std::vector<FieldCase> cases = {
      {"scaled by a rounded 1/10^k: ...91", 0x1.6786391b6ae67p+16, " 9.20382230746090E+0004"},
      {"scaled by a rounded 1/10^k: ...96", 0x1.0faceee7ed6c0p+13, " 8.69361665330397E+0003"},
      {"scaled by a rounded 1/10^k: ...30", 0x1.6e61fb4d35156p+6, " 9.15956852019929E+0001"},
      {"N not rounded to 64 bits first: ...51", 0x1.249f77d8e5b07p-7, " 8.93014289776552E-0003"},
      {"N not rounded to 64 bits first: ...52", 0x1.9d83e9488900dp-24, " 9.62790284238953E-0008"},
      {"N not rounded to 64 bits first: ...16", 0x1.37062a2ca9078p+16, " 7.96221647439617E+0004"},
      {"exact decimal digits: ...63", 0x1.dd2eadc1486c7p-21, " 8.88821368647864E-0007"},
      {"exact decimal digits: ...91", 0x1.5e1232be8b92dp+16, " 8.96181982199892E+0004"},
      {"exact decimal digits: ...18", 0x1.e45a87bb06f74p-31, " 8.81034127058617E-0010"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeField(c.seconds), c.field) << c.name;
}

// Times as the conversion makes them: additions of 1/rate within a chunk, a
// fresh quotient at the start of the next one.
TEST(FormatTimeField, ChunkBoundaryTimes) {
  auto sum_of_steps = [](int rate, int steps) {
    const double step = 1.0 / rate;
    double time = 0;
    for (int j = 0; j < steps; ++j) time += step;
    return time;
  };
  struct Case {
    const char* name;
    double seconds;
    const char* field;
  };
  const std::vector<Case> cases = {
      {"44100 Hz, frame 16383 (last of chunk 0)", sum_of_steps(44100, 16383), " 3.71496598639587E-0001"},
      {"44100 Hz, frame 16384 (first of chunk 1)", 16384.0 / 44100, " 3.71519274376417E-0001"},
      {"8000 Hz, frame 32767 (last of chunk 0)", sum_of_steps(8000, 32767), " 4.09587500000179E+0000"},
      {"8000 Hz, frame 32768 (first of chunk 1)", 32768.0 / 8000, " 4.09600000000000E+0000"},
      {"8000 Hz, frame 32768 (first of the remainder)", sum_of_steps(8000, 32768), " 4.09600000000179E+0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeField(c.seconds), c.field) << c.name;
}

// --- A slow exact reference: big integers for every value, a rounding to the
// 64-bit significand written out by hand, and the digits as a decimal string.

struct Big {
  std::vector<uint32_t> limbs;  // little-endian, no leading zero limbs

  static Big Of(uint64_t value) {
    Big big;
    for (; value != 0; value >>= 32) big.limbs.push_back(static_cast<uint32_t>(value));
    return big;
  }
  bool IsZero() const { return limbs.empty(); }
  int Bits() const {
    return limbs.empty() ? 0 : static_cast<int>(32 * (limbs.size() - 1)) + std::bit_width(limbs.back());
  }
  bool Bit(int i) const {
    size_t limb = static_cast<size_t>(i) / 32;
    return limb < limbs.size() && (limbs[limb] >> (i % 32) & 1) != 0;
  }
  void Trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  Big Shifted(int bits) const {  // left for bits > 0, right (dropping bits) for bits < 0
    Big out;
    int total = Bits() + bits;
    if (total <= 0) return out;
    out.limbs.assign(static_cast<size_t>(total + 31) / 32, 0);
    for (int i = 0; i < total; ++i) {
      if (i - bits >= 0 && Bit(i - bits)) out.limbs[i / 32] |= 1u << (i % 32);
    }
    out.Trim();
    return out;
  }
  Big Times(uint32_t factor) const {
    Big out = *this;
    uint64_t carry = 0;
    for (auto& limb : out.limbs) {
      uint64_t v = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    if (carry) out.limbs.push_back(static_cast<uint32_t>(carry));
    return out;
  }
  uint64_t Low64() const {
    uint64_t v = 0;
    for (size_t i = 0; i < limbs.size() && i < 2; ++i) v |= static_cast<uint64_t>(limbs[i]) << (32 * i);
    return v;
  }
};

int Cmp(const Big& a, const Big& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

Big Minus(const Big& a, const Big& b) {
  Big out = a;
  int64_t borrow = 0;
  for (size_t i = 0; i < out.limbs.size(); ++i) {
    int64_t v = static_cast<int64_t>(out.limbs[i]) - (i < b.limbs.size() ? b.limbs[i] : 0) - borrow;
    borrow = v < 0 ? 1 : 0;
    out.limbs[i] = static_cast<uint32_t>(v + borrow * (int64_t{1} << 32));
  }
  out.Trim();
  return out;
}

// Schoolbook long division, one bit at a time.
void DivMod(const Big& a, const Big& b, Big& quotient, Big& rest) {
  quotient = Big{};
  rest = Big{};
  for (int i = a.Bits() - 1; i >= 0; --i) {
    rest = rest.Shifted(1);
    if (a.Bit(i)) {
      if (rest.limbs.empty()) rest.limbs.push_back(0);
      rest.limbs[0] |= 1;
    }
    quotient = quotient.Shifted(1);
    if (Cmp(rest, b) >= 0) {
      rest = Minus(rest, b);
      if (quotient.limbs.empty()) quotient.limbs.push_back(0);
      quotient.limbs[0] |= 1;
    }
  }
}

// A positive rational num / den.
struct Ratio {
  Big num;
  Big den;
};

// The b with 2^b <= r < 2^(b+1).
int Log2Floor(const Ratio& r) {
  int b = r.num.Bits() - r.den.Bits();
  const bool below = b >= 0 ? Cmp(r.num, r.den.Shifted(b)) < 0 : Cmp(r.num.Shifted(-b), r.den) < 0;
  return below ? b - 1 : b;
}

Big PlusOne(const Big& a) {
  Big out = a;
  for (auto& limb : out.limbs) {
    if (++limb != 0) return out;
  }
  out.limbs.push_back(1);
  return out;
}

Big TimesPowerOfTen(const Big& a, int exponent) {
  Big out = a;
  for (int i = 0; i < exponent; ++i) out = out.Times(10);
  return out;
}

// Half-even rounding of num / den to an integer.
Big RoundHalfEven(const Big& num, const Big& den) {
  Big q, r;
  DivMod(num, den, q, r);
  const int against_half = Cmp(r.Shifted(1), den);
  return against_half > 0 || (against_half == 0 && q.Bit(0)) ? PlusOne(q) : q;
}

// r rounded to a 64-bit significand, ties to even, as an exact ratio.
Ratio RoundTo64Bits(const Ratio& r) {
  const int t = Log2Floor(r) - 63;  // r / 2^t lies in [2^63, 2^64)
  Big num = t < 0 ? r.num.Shifted(-t) : r.num;
  Big den = t > 0 ? r.den.Shifted(t) : r.den;
  Big m = RoundHalfEven(num, den);  // may reach 2^64: still exact as a value
  if (t >= 0) return {m.Shifted(t), Big::Of(1)};
  return {m, Big::Of(1).Shifted(-t)};
}

std::string ReferenceField(double seconds) {
  std::string field(1, seconds < 0 ? '-' : ' ');
  int mant_exp = 0;
  const double fraction = std::frexp(std::fabs(seconds), &mant_exp);
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));  // exact
  const int binary_exp = mant_exp - 53;
  Ratio m{Big::Of(mantissa), Big::Of(1)};
  if (binary_exp >= 0) m.num = m.num.Shifted(binary_exp);
  else m.den = m.den.Shifted(-binary_exp);

  int e = 0;
  if (!m.num.IsZero()) {
    for (;;) {
      const int b = Log2Floor(m);
      const int k = static_cast<int>(std::floor(b * 19728.0 / 65536.0));
      if (k == 0) break;
      // One rounding per step, of the exact product or quotient.
      m = k > 0 ? RoundTo64Bits({m.num, TimesPowerOfTen(m.den, k)})
                : RoundTo64Bits({TimesPowerOfTen(m.num, -k), m.den});
      e += k;
    }
  }
  // N: m × 10^17 to the 64-bit significand, then to an integer.
  Big n_value;
  if (!m.num.IsZero()) {
    Ratio scaled = RoundTo64Bits({TimesPowerOfTen(m.num, 17), m.den});
    n_value = RoundHalfEven(scaled.num, scaled.den);
  }
  EXPECT_LE(n_value.Bits(), 64) << seconds;
  const uint64_t n = n_value.Low64();
  // d1..d19 as characters d[0]..d[18].
  const bool big = n >= 1000000000000000000ULL;
  std::string d = std::to_string(big ? n - 1000000000000000000ULL : n);
  d = std::string(big ? "1" : "0") + std::string(18 - d.size(), '0') + d;
  if (d[16] >= '5') {
    int i = 15;
    for (++d[i]; d[i] > '9'; ++d[--i]) d[i] = '0';
  }
  std::string significant = d[0] == '0' ? d.substr(1, 15) : d.substr(0, 15);
  if (d[0] != '0') ++e;
  field += significant.substr(0, 1) + "." + significant.substr(1) + "E" + (e < 0 ? "-" : "+");
  std::string exponent = std::to_string(std::abs(e));
  return field + std::string(4 - exponent.size(), '0') + exponent;
}

// Thousands of values against the exact reference: random magnitudes over the
// exponents that frame times reach (about 2^-32 to 2^29), real frame times at
// the common rates, decimals whose 16th and 17th digits sit on the rounding
// edge, and a few extreme magnitudes that need the scaling beyond 10^27.
TEST(FormatTimeField, AgreesWithExactReference) {
  std::mt19937_64 random(20240611);
  std::vector<double> values;
  std::uniform_real_distribution<double> unit(1.0, 2.0);
  for (int exponent = -34; exponent <= 30; ++exponent) {
    for (int i = 0; i < 40; ++i) values.push_back(std::ldexp(unit(random), exponent));
  }
  const int rates[] = {8000, 11025, 22050, 44100, 48000, 96000, 7, 1};
  std::uniform_int_distribution<int64_t> frame(0, 268435455);
  for (int rate : rates) {
    for (int i = 0; i < 150; ++i) values.push_back(static_cast<double>(frame(random)) / rate);
  }
  std::uniform_int_distribution<int64_t> digits(100000000000000LL, 999999999999999LL);
  std::uniform_int_distribution<int> decimal_exponent(-10, 8);
  for (int i = 0; i < 600; ++i) {
    std::string text = std::to_string(digits(random)) + (i % 2 ? "5" : "49999") + "e" +
                       std::to_string(decimal_exponent(random) - 15);
    values.push_back(std::strtod(text.c_str(), nullptr));
  }
  for (double extreme : {1e-30, 3.3e-200, 2.5e-308, 1e28, 6.02e23 * 1e20, 1.234e307}) {
    values.push_back(extreme);
  }
  int differences = 0;
  for (double value : values) {
    const std::string expected = ReferenceField(value);
    char exact[engine::TimeFieldLength];
    engine::PutTimeFieldExact(value, exact);
    const std::string steps(exact, sizeof exact);
    if ((FormatTimeField(value) != expected || steps != expected) && ++differences <= 10) {
      ADD_FAILURE() << "value " << std::hexfloat << value << ": got " << FormatTimeField(value) << ", steps "
                    << steps << ", reference " << expected;
    }
  }
  EXPECT_EQ(differences, 0) << "of " << values.size() << " values";
}

// --- The shortcut against the extended-precision steps, on millions of
// doubles: PutTimeField (its shortcut, and the steps where the shortcut cannot
// decide) must give the 23 characters of PutTimeFieldExact, itself held to the
// slow reference above, for every one. Debug and sanitizer builds take every
// 64th value.

#ifdef NDEBUG
constexpr int64_t ValueStride = 1;
#else
constexpr int64_t ValueStride = 64;
#endif

using PutField = char* (*)(double, char*);

struct Disagreements {
  int64_t compared = 0;
  int64_t count = 0;
  std::string first;  // the first few, for the failure message

  void Check(double seconds, PutField put, const char* name) {
    char field[engine::TimeFieldLength];
    char exact[engine::TimeFieldLength];
    const bool whole = put(seconds, field) == field + engine::TimeFieldLength;
    engine::PutTimeFieldExact(seconds, exact);
    ++compared;
    if ((whole && std::memcmp(field, exact, sizeof field) == 0) || ++count > 5) return;
    char value[40];
    std::snprintf(value, sizeof value, "%a", seconds);
    first += std::string(name) + " " + value + ": \"" + std::string(field, sizeof field) + "\", steps \"" +
             std::string(exact, sizeof exact) + "\"\n";
  }
};

void ExpectNone(const Disagreements& seen) {
  EXPECT_EQ(seen.count, 0) << "of " << seen.compared << " fields\n" << seen.first;
}

// Random significands at every binary exponent that frame times reach (2^-32
// for the smallest step, up to 2^28 for the last frame at 1 Hz) and beyond the
// integer method's range on both sides; the doubles next to the points where
// the scaling or the field's exponent changes (powers of two; 10^k and
// 16 × 10^k, where a second step starts); and doubles next to decimals whose
// 17th digit is a 5 with nothing after it, where N + 500 lands on or next to
// a multiple of 1000 and the shortcut hands over to the steps.
TEST(PutTimeField, AgreesWithTheReferenceOnRandomDoubles) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<uint64_t> significand(0, (uint64_t{1} << 52) - 1);
  Disagreements fast;
  auto check = [&](double seconds) { fast.Check(seconds, engine::PutTimeField, "PutTimeField"); };
  for (int exponent = -70; exponent <= 70; ++exponent) {
    const auto biased = static_cast<uint64_t>(exponent + 1023) << 52;
    for (int64_t i = 0; i < 30000; i += ValueStride) check(std::bit_cast<double>(biased | significand(random)));
    for (uint64_t edge : {uint64_t{0}, uint64_t{1}, uint64_t{2}, (uint64_t{1} << 52) - 1, (uint64_t{1} << 52) - 2}) {
      check(std::bit_cast<double>(biased | edge));
    }
  }
  auto around = [&](double value, int steps) {
    for (int i = 0; i < steps; ++i) value = std::nextafter(value, 0.0);
    for (int i = 0; i < 2 * steps; ++i, value = std::nextafter(value, 1e300)) check(value);
  };
  for (int k = -22; k <= 22; ++k) {
    for (double base : {1.0, 1.6, 10.0, 16.0, 9.999999999999999, 1.5, 5.0}) around(base * std::pow(10.0, k), 40);
  }
  std::uniform_int_distribution<int64_t> digits(1000000000000000LL, 9999999999999999LL);
  std::uniform_int_distribution<int> decimal_exponent(-30, 25);
  for (int64_t i = 0; i < 100000; i += ValueStride) {
    const std::string text = std::to_string(digits(random)) + "5e" + std::to_string(decimal_exponent(random));
    around(std::strtod(text.c_str(), nullptr), 2);
  }
  ExpectNone(fast);
}

// Every frame time of an hour of sound at each common rate (chunks of 16-bit
// stereo), and of ten minutes with the longer chunks of the other layouts,
// made as the conversion makes them: a fresh quotient at the start of every
// full chunk, one addition of 1/rate per frame, the remainder going on from
// the last chunk's sum.
struct HourRow {
  const char* name;
  int rate;
  int frames_per_chunk;
  int seconds;
};

void PrintTo(const HourRow& row, std::ostream* out) { *out << row.name; }

class TimeFieldOfAnHour : public ::testing::TestWithParam<HourRow> {};

TEST_P(TimeFieldOfAnHour, AgreesWithTheReference) {
  const HourRow& row = GetParam();
  const int64_t frames = int64_t{row.rate} * row.seconds;
  const double step = 1.0 / row.rate;
  Disagreements seen;
  double time = 0;
  for (int64_t frame = 0; frame < frames; ++frame, time += step) {
    if (frame % row.frames_per_chunk == 0 && frame + row.frames_per_chunk <= frames) {
      time = static_cast<double>(frame) / row.rate;
    }
    if (frame % ValueStride == 0) seen.Check(time, engine::PutTimeField, "PutTimeField");
  }
  ExpectNone(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, TimeFieldOfAnHour,
    ::testing::Values(HourRow{"Stereo16_8000", 8000, 8192, 3600}, HourRow{"Stereo16_11025", 11025, 8192, 3600},
                      HourRow{"Stereo16_22050", 22050, 8192, 3600}, HourRow{"Stereo16_44100", 44100, 8192, 3600},
                      HourRow{"Stereo16_48000", 48000, 8192, 3600}, HourRow{"Stereo16_96000", 96000, 8192, 3600},
                      HourRow{"Mono8_8000", 8000, 32768, 600}, HourRow{"Mono16_44100", 44100, 16384, 600}),
    [](const ::testing::TestParamInfo<HourRow>& info) { return std::string(info.param.name); });

// Frame lines as they reach the file: one call, one line, CR LF, values without
// "+" or leading zeros.
TEST(WriteFrameLine, LinesAsWritten) {
  struct Case {
    const char* name;
    double seconds;
    int16_t first;
    int16_t second;
    int channels;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"mono zero", 0.0, 0, 0, 1, " 0.00000000000000E+0000\t0\r\n"},
      {"mono extremes low", 1.5, -32768, 0, 1, " 1.50000000000000E+0000\t-32768\r\n"},
      {"mono extremes high", 0.5, 32767, 0, 1, " 5.00000000000000E-0001\t32767\r\n"},
      {"stereo example, first frame", 0.0, -12, 7, 2, " 0.00000000000000E+0000\t-12\t7\r\n"},
      {"stereo example, second frame", 1.0 / 44100, 0, 3, 2, " 2.26757369614512E-0005\t0\t3\r\n"},
      {"stereo widths", 10.0, -1, 10000, 2, " 1.00000000000000E+0001\t-1\t10000\r\n"},
      {"stereo widths 2", 10.0, 100, -9999, 2, " 1.00000000000000E+0001\t100\t-9999\r\n"},
      {"8-bit extremes", 0.0, -32768, 32512, 2, " 0.00000000000000E+0000\t-32768\t32512\r\n"},
  };
  TempDir dir;
  auto& file = engine::ConverterState.SampleTextFile;
  std::string expected;
  file.Assign(dir / "lines.txt");
  file.Create();
  for (const auto& c : cases) {
    engine::WriteFrameLine(c.seconds, c.first, c.second, c.channels);
    expected += c.line;
  }
  file.Close();
  EXPECT_EQ(engine::TakeIoError(), 0);
  EXPECT_EQ(ReadText(dir / "lines.txt"), expected);
}

// Every 16-bit value in both columns of a line formatted in place, against
// the decimal text of the value; the line touches nothing past FrameLineRoom.
TEST(PutFrameLine, EveryValueAndNothingBeyondTheRoom) {
  const std::string time = FormatTimeField(1.0 / 44100);
  int differences = 0;
  for (int value = -32768; value <= 32767; ++value) {
    const auto first = static_cast<int16_t>(value);
    const auto second = static_cast<int16_t>(-1 - value);
    const std::string mono = time + "\t" + std::to_string(first) + "\r\n";
    const std::string stereo = time + "\t" + std::to_string(first) + "\t" + std::to_string(second) + "\r\n";
    for (int channels : {1, 2}) {
      char line[engine::FrameLineRoom + 8];
      std::memset(line, '#', sizeof line);
      const std::string written(line, engine::PutFrameLine(1.0 / 44100, first, second, channels, line));
      const std::string& expected = channels == 1 ? mono : stereo;
      if ((written != expected ||
           std::string(line + engine::FrameLineRoom, 8) != "########") && ++differences <= 5) {
        ADD_FAILURE() << channels << " channel(s), " << value << ": " << written;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace

// Lines of many frames at once against the same frames one line at a time:
// every sample value of each layout, as whole runs and as runs that end inside
// a batch of lines, from a first time of zero (the exact steps) and from one
// the shortcut settles. Nothing is stored past the room of the lines.
TEST(PutFrameLines, AsLineByLine) {
  struct Layout {
    const char* name;
    int channels;
    int bits;
  };
  const Layout layouts[] = {{"mono 8-bit", 1, 8}, {"stereo 8-bit", 2, 8}, {"mono 16-bit", 1, 16},
                            {"stereo 16-bit", 2, 16}};
  for (const Layout& layout : layouts) {
    const int values = 1 << layout.bits;
    const int bytes_per_sample = layout.bits / 8;
    // Every value once in each column, the second column running backwards.
    const int frames = values;
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * layout.channels * bytes_per_sample);
    for (int f = 0; f < frames; ++f) {
      for (int c = 0; c < layout.channels; ++c) {
        const int value = c == 0 ? f : values - 1 - f;
        uint8_t* sample = &bytes[(static_cast<size_t>(f) * layout.channels + c) * bytes_per_sample];
        sample[0] = static_cast<uint8_t>(value);
        if (bytes_per_sample == 2) sample[1] = static_cast<uint8_t>(value >> 8);
      }
    }
    const engine::SampleLayout sample_layout{layout.channels, layout.bits, 44100, 8192};
    const double step = 1.0 / 44100;
    for (const double first_time : {0.0, 13.0}) {
      for (const int count : {frames, 1, 63, 65, 200}) {
        std::string expected;
        double time = first_time;
        char line[engine::FrameLineRoom];
        for (int f = 0; f < count; ++f, time += step) {
          const uint8_t* frame = &bytes[static_cast<size_t>(f) * layout.channels * bytes_per_sample];
          auto sample = [&](int c) {
            const uint8_t* s = frame + c * bytes_per_sample;
            return static_cast<int16_t>(bytes_per_sample == 1 ? (s[0] - 128) * 256 : s[0] | s[1] << 8);
          };
          const int16_t second = layout.channels == 2 ? sample(1) : 0;
          expected.append(line, engine::PutFrameLine(time, sample(0), second, layout.channels, line));
        }
        const size_t room = static_cast<size_t>(count) * engine::FrameLineRoom;
        std::vector<char> text(room + 8, '#');
        double end_time = first_time;
        char* end = engine::PutFrameLines(sample_layout, bytes.data(), count, end_time, step, text.data());
        SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(count) + " frames from " +
                     std::to_string(first_time));
        EXPECT_EQ(std::string(text.data(), end), expected);
        EXPECT_EQ(end_time, time);
        EXPECT_EQ(std::string(text.data() + room, 8), "########");
      }
    }
  }
}

// Native lines of wider samples, their values against std::to_chars (every
// NaN "nan"): 24- and 32-bit PCM, and floats and doubles, 1, 2 and 8 channels.
// The reals: every k/32768, the samples of a 16-bit source, of either sign,
// alone (their texts come from a table) and among their neighbours, values a
// whole multiple of 1/32768 beyond 1, zeros, infinities, NaNs, subnormals and
// random values (which take the shortest digits, as the k/32768 among them
// do). Nothing is stored past the lines' room.
template <class Sample>
void CheckNativeLines(engine::SampleCoding coding, const std::vector<Sample>& values) {
  constexpr int Bits = 8 * sizeof(Sample) == 24 ? 24 : 8 * sizeof(Sample);
  for (const int channels : {1, 2, 8}) {
    const int frames = static_cast<int>(values.size()) / channels;
    std::vector<uint8_t> bytes(values.size() * sizeof(Sample));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    const engine::SampleLayout layout{channels, Bits, 44100, 32768 / (channels * Bits / 8), coding};
    const size_t room = static_cast<size_t>(frames) * engine::LineRoom(layout);
    std::vector<char> text(room + 8, '#');
    double time = 0;
    char* end = engine::PutFrameLines(layout, bytes.data(), frames, time, 1.0 / 44100, text.data());
    EXPECT_EQ(std::string(text.data() + room, 8), "########");
    const char* line = text.data();
    int wrong = 0;
    for (int f = 0; f < frames; ++f) {
      std::string expected;  // the line after its time field
      for (int c = 0; c < channels; ++c) {
        const Sample value = values[static_cast<size_t>(f) * channels + c];
        char digits[64];
        char* digits_end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        if constexpr (std::is_floating_point_v<Sample>) {
          if (std::isnan(value)) digits_end = std::copy_n("nan", 3, digits);
        }
        expected.append("\t").append(digits, digits_end);
      }
      expected.append("\r\n");
      const char* tab = std::find(line, static_cast<const char*>(end), '\t');
      const char* line_end = std::find(tab, static_cast<const char*>(end), '\n') + 1;
      if (std::string(tab, line_end) != expected && ++wrong <= 5) {
        ADD_FAILURE() << channels << " channels, frame " << f << ": \"" << std::string(tab, line_end)
                      << "\", not \"" << expected << "\"";
      }
      line = line_end;
    }
    EXPECT_EQ(line, end);
    EXPECT_EQ(wrong, 0);
  }
}

// Every k/32768 from k = `first` to `last`, and -0.
template <class Real>
std::vector<Real> MultiplesOfASixteenBitStep(int first, int last) {
  std::vector<Real> values = {-Real{0}};
  for (int k = first; k <= last; ++k) values.push_back(static_cast<Real>(k) / 32768);
  values.resize(values.size() / 8 * 8);
  return values;
}

template <class Real>
std::vector<Real> NativeReals() {
  std::vector<Real> values;
  for (int k = -32768; k <= 32768; ++k) {
    const Real value = static_cast<Real>(k) / 32768;
    values.insert(values.end(), {value, std::nextafter(value, Real{2}), std::nextafter(value, Real{-2})});
  }
  for (int k = 32769; k <= 70000; k += 7) values.insert(values.end(), {static_cast<Real>(k) / 32768, -static_cast<Real>(k) / 32768});
  using Limits = std::numeric_limits<Real>;
  values.insert(values.end(), {-Real{0}, Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
                               -Limits::quiet_NaN(), Limits::signaling_NaN(), Limits::denorm_min(), Limits::min(),
                               Limits::max(), Limits::lowest(), static_cast<Real>(1e-5), static_cast<Real>(123456789),
                               static_cast<Real>(1e20)});
  std::mt19937_64 random(5);
  for (int i = 0; i < 20000; ++i) values.push_back(std::uniform_real_distribution<Real>(-1, 1)(random));
  values.resize(values.size() / 8 * 8);
  return values;
}

TEST(PutFrameLines, NativeValuesAsToChars) {
  CheckNativeLines(engine::SampleCoding::Float, MultiplesOfASixteenBitStep<float>(-32768, 32768));
  CheckNativeLines(engine::SampleCoding::Float, MultiplesOfASixteenBitStep<double>(-32768, 32768));
  CheckNativeLines(engine::SampleCoding::Float, MultiplesOfASixteenBitStep<float>(32769, 65536));  // beyond 1
  CheckNativeLines(engine::SampleCoding::Float, MultiplesOfASixteenBitStep<double>(-65536, -32769));
  CheckNativeLines(engine::SampleCoding::Float, NativeReals<float>());
  CheckNativeLines(engine::SampleCoding::Float, NativeReals<double>());
  std::vector<int32_t> whole;
  std::mt19937 random(9);
  for (int i = 0; i < 40000; ++i) whole.push_back(static_cast<int32_t>(random()) >> (i % 32));
  whole.insert(whole.end(), {0, 1, -1, 9, 10, -10, 99999999, 100000000, -100000000, INT32_MIN, INT32_MAX, 0});
  CheckNativeLines(engine::SampleCoding::Pcm, whole);
}

// The jump over many additions of 1/rate against the additions themselves,
// bit for bit, after every count up to a few hundred and then at intervals:
// rates whose step is a power of two (no fraction of a unit), whose step has
// few bits (sums that tie), and every common and extreme rate; from zero, from
// chunk starts far into a file, and from times where a step changes nothing.
TEST(TimeAfterAdditions, AsTheAdditionsThemselves) {
  const int rates[] = {1,     2,     3,     5,      7,      10,     12,     40,     100,     640,
                       1000,  1023,  1024,  4096,   8000,   11025,  16000,  22050,  32000,   44100,
                       48000, 88200, 96000, 176400, 192000, 1 << 20, 999983, 2147483647};
  int wrong = 0;
  for (const int rate : rates) {
    const double step = 1.0 / rate;
    std::vector<double> starts = {0.0, 0.1, 12345.678, std::ldexp(1.0, 40), std::ldexp(1.0, 60)};
    for (const int64_t frames : {int64_t{32768} * 3, int64_t{8192} * 1000, int64_t{32768} * 65535}) {
      starts.push_back(static_cast<double>(frames) / rate);
    }
    for (const double start : starts) {
      double time = start;
      for (int64_t additions = 0; additions <= 40000; ++additions, time += step) {
        if (additions > 300 && additions % 97 != 0 && additions != 40000) continue;
        const double jumped = engine::TimeAfterAdditions(start, step, additions);
        if (std::bit_cast<uint64_t>(jumped) != std::bit_cast<uint64_t>(time) && ++wrong <= 5) {
          ADD_FAILURE() << "rate " << rate << ", from " << start << ", " << additions << " additions: " << jumped
                        << " against " << time;
        }
      }
    }
  }
  // Far runs, through many binades.
  for (const int rate : {3, 8000, 44100, 192000}) {
    const double step = 1.0 / rate;
    double time = 0;
    for (int64_t additions = 1; additions <= 20000000; ++additions) {
      time += step;
      if ((additions & (additions - 1)) == 0 || additions % 1000003 == 0) {
        const double jumped = engine::TimeAfterAdditions(0.0, step, additions);
        if (std::bit_cast<uint64_t>(jumped) != std::bit_cast<uint64_t>(time) && ++wrong <= 5) {
          ADD_FAILURE() << "rate " << rate << ", from 0, " << additions << " additions: " << jumped << " against "
                        << time;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}
