// The two grammars of the sample text on plain tokens: what converts, to what,
// and for a token that does not, the reason the scanner that refused it gives.
// Fed whole and a character at a time, which must agree: a scan carries its
// state, the judge of a real in the integer mode included, from piece to piece.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/text/NumberGrammar.h"

namespace {

using engine::Verdict;
using enum engine::Verdict;

// Feeds `token` one character at a time.
template <typename Scan, typename Value>
bool FeedPieces(const std::string& token, Value& value, Verdict& verdict) {
  Scan scan;
  for (size_t i = 0; i < token.size(); ++i) {
    const auto* c = reinterpret_cast<const unsigned char*>(token.data() + i);
    scan.Feed(c, c + 1);
  }
  if (scan.Finish(value)) return true;
  verdict = scan.Refusal();
  return false;
}

struct IntegerRow {
  const char* token;
  bool converts;
  int32_t value;     // when it converts
  Verdict verdict;   // when it does not
};

// Both ends of the 32-bit range and one past them, decimal and hexadecimal;
// every prefix alone; reals of each form in the integer mode; and what is no
// number in either grammar.
const IntegerRow IntegerRows[] = {
    {"12", true, 12, NotANumber},
    {"+7", true, 7, NotANumber},
    {"-0", true, 0, NotANumber},
    {"2147483647", true, 2147483647, NotANumber},
    {"-2147483648", true, std::numeric_limits<int32_t>::min(), NotANumber},
    {"2147483648", false, 0, OutsideInt32},
    {"-2147483649", false, 0, OutsideInt32},
    {"000000000000000000002147483647", true, 2147483647, NotANumber},
    {"99999999999999999999999", false, 0, OutsideInt32},
    {"$FFFFFFFF", true, -1, NotANumber},
    {"0x7fffffff", true, 2147483647, NotANumber},
    {"X1", true, 1, NotANumber},
    {"0x100000000", false, 0, Beyond32Bits},
    {"$123456789abc", false, 0, Beyond32Bits},
    {"0x", false, 0, NotANumber},
    {"$", false, 0, NotANumber},
    {"-", false, 0, NotANumber},
    {"1.5", false, 0, NotAnInteger},
    {"1e5", false, 0, NotAnInteger},
    {".5", false, 0, NotAnInteger},
    {"-2.", false, 0, NotAnInteger},
    {"99999999999.5", false, 0, NotAnInteger},
    {"1e400", false, 0, NotAnInteger},
    {"1,5", false, 0, NotANumber},
    {"12abc", false, 0, NotANumber},
    {"abc", false, 0, NotANumber},
    {"0x1.5", false, 0, NotANumber},
    {"$1.5", false, 0, NotANumber},
    {"1e", false, 0, NotANumber},
    {"--1", false, 0, NotANumber},
    {"0xFFFFFFFFG", false, 0, NotANumber},
};

TEST(NumberGrammarTest, IntegerVerdicts) {
  for (const IntegerRow& row : IntegerRows) {
    const engine::IntegerReading whole = engine::ReadInteger(row.token);
    EXPECT_EQ(whole.converts, row.converts) << row.token;
    if (row.converts) {
      EXPECT_EQ(whole.value, row.value) << row.token;
    } else {
      EXPECT_EQ(whole.verdict, row.verdict) << row.token;
    }
    int32_t value = 0;
    Verdict verdict = NotANumber;
    EXPECT_EQ((FeedPieces<engine::IntegerScan>(row.token, value, verdict)), row.converts) << row.token;
    EXPECT_EQ(row.converts ? value : 0, row.converts ? row.value : 0) << row.token << " in pieces";
    if (!row.converts) {
      EXPECT_EQ(verdict, row.verdict) << row.token << " in pieces";
    }
  }
}

struct RealRow {
  const char* token;
  bool converts;
  double value;
  Verdict verdict;
};

// The largest double and the first token past it, an exponent far out either
// way, and the forms that are no number.
const RealRow RealRows[] = {
    {"1.5", true, 1.5, NotANumber},
    {"-0.25e1", true, -2.5, NotANumber},
    {"5.", true, 5.0, NotANumber},
    {".", true, 0.0, NotANumber},
    {"1e-400", true, 0.0, NotANumber},
    {"1.7976931348623157e308", true, std::numeric_limits<double>::max(), NotANumber},
    {"1.8e308", false, 0, BeyondDouble},
    {"-1e99999", false, 0, BeyondDouble},
    {"1,5", false, 0, NotANumber},
    {"1e", false, 0, NotANumber},
    {"1e+", false, 0, NotANumber},
    {"e5", true, 0.0, NotANumber},  // no digits before the exponent: 0, as "." is
    {"+", false, 0, NotANumber},
    {"0x10", false, 0, NotANumber},
    {"1.2.3", false, 0, NotANumber},
    {"nan", false, 0, NotANumber},
    {"inf", false, 0, NotANumber},
};

TEST(NumberGrammarTest, RealVerdicts) {
  for (const RealRow& row : RealRows) {
    const engine::RealReading whole = engine::ReadReal(row.token);
    EXPECT_EQ(whole.converts, row.converts) << row.token;
    if (row.converts) {
      EXPECT_EQ(whole.value, row.value) << row.token;
    } else {
      EXPECT_EQ(whole.verdict, row.verdict) << row.token;
    }
    double value = 0;
    Verdict verdict = NotANumber;
    EXPECT_EQ((FeedPieces<engine::RealScan>(row.token, value, verdict)), row.converts) << row.token;
    if (row.converts) {
      EXPECT_EQ(value, row.value) << row.token << " in pieces";
    }
    if (!row.converts) {
      EXPECT_EQ(verdict, row.verdict) << row.token << " in pieces";
    }
  }
}

// A judge of the real grammar clears only what surely converts, and never what
// is no number; what it leaves undecided is read in full.
TEST(NumberGrammarTest, TheJudgeClearsOnlyWhatConverts) {
  const char* tokens[] = {"1.5", "-0.00000000000000E+0000", "9e307", "9e308", "1e-99999", "1e", "x", "+",
                          "1.7976931348623157e308", "123456789012345678901234567890"};
  for (const char* token : tokens) {
    const std::string text = token;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    engine::RealScan judge(true);
    judge.Feed(s, s + text.size());
    if (judge.SurelyConverts()) {
      EXPECT_TRUE(engine::ReadReal(text).converts) << token;
    }
    if (!judge.Complete()) {
      EXPECT_FALSE(engine::ReadReal(text).converts) << token;
    }
  }
}

}  // namespace

namespace {

// A token read whole by FloatScan, and fed a character at a time: the bits it
// gives (the same both ways), or false with its verdict.
template <typename Float>
bool ScanFloat(const std::string& token, Float& value, Verdict& verdict) {
  engine::FloatScan<Float> whole;
  const auto* s = reinterpret_cast<const unsigned char*>(token.data());
  whole.Feed(s, s + token.size());
  Float in_pieces{};
  Verdict pieces_verdict = NotANumber;
  const bool pieces = FeedPieces<engine::FloatScan<Float>>(token, in_pieces, pieces_verdict);
  const bool converts = whole.Finish(value);
  EXPECT_EQ(pieces, converts) << token;
  if (converts) {
    EXPECT_EQ(std::memcmp(&in_pieces, &value, sizeof value), 0) << token;
  } else {
    verdict = whole.Refusal();
    EXPECT_EQ(pieces_verdict, verdict) << token;
  }
  return converts;
}

template <typename Float>
uint64_t Bits(Float value) {
  if constexpr (sizeof(Float) == 4) return std::bit_cast<uint32_t>(value);
  else return std::bit_cast<uint64_t>(value);
}

}  // namespace

// Reals for IEEE float samples: each token's value correctly rounded to the
// float or double nearest its exact decimal, as strtof and strtod round it
// (the C library is the reference here), halfway cases and the edges of the
// range among them, and tokens of hundreds of digits whose rounding is
// decided only far down; nan and the infinities as strtof reads them.
TEST(NumberGrammarTest, RealsRoundToTheNearestFloat) {
  const std::string long_one = "1" + std::string(1000, '0') + "e-1000";
  const std::string halfway_up = "0.5" + std::string(900, '0') + "1e-45";  // just past half the least subnormal
  const std::string almost_one = "0." + std::string(850, '9');
  const std::string tiny_tail = "1.00000005960464477539062" + std::string(700, '0') + "1";  // past a float halfway
  const std::vector<std::string> tokens = {
      "0.1", "-0.1", "1", "3.14159265358979323846", "16777217", "1.00000005960464477539062", tiny_tail,
      "1e-45", "7.006492321624085e-46", "7.0064923216240854e-46", "1.4e-45", "1.17549435e-38",
      "3.4028235e38", "3.40282356e38", "340282356779733661637539395458142568447", "2.2250738585072011e-308",
      "4.9406564584124654e-324", "2.4703282292062328e-324", "1.7976931348623157e308", "123456789012345678901234567890",
      long_one, halfway_up, almost_one, "-0", "+0.0e99999999999", "1e-99999999999", "-1e-99999", "5.", "+.5e1",
      "0000012.5000000", "9007199254740993", "0.30000000000000004"};
  for (const std::string& token : tokens) {
    float f = 0;
    double d = 0;
    Verdict verdict = NotANumber;
    // Where the C library overflows to infinity, the token does not convert.
    const float by_strtof = std::strtof(token.c_str(), nullptr);
    EXPECT_EQ(ScanFloat(token, f, verdict), !std::isinf(by_strtof)) << token;
    if (std::isinf(by_strtof)) {
      EXPECT_EQ(verdict, BeyondFloat) << token;
    } else {
      EXPECT_EQ(Bits(f), Bits(by_strtof)) << token;
    }
    ASSERT_TRUE(ScanFloat(token, d, verdict)) << token;
    EXPECT_EQ(Bits(d), Bits(std::strtod(token.c_str(), nullptr))) << token;
  }
  // The words: their sign kept, a NaN the quiet one.
  const std::pair<std::string, uint32_t> words[] = {
      {"nan", 0x7FC00000}, {"NaN", 0x7FC00000}, {"-nan", 0xFFC00000}, {"inf", 0x7F800000},
      {"-inf", 0xFF800000}, {"+Infinity", 0x7F800000}, {"-INFINITY", 0xFF800000}};
  for (const auto& [token, bits] : words) {
    float f = 0;
    Verdict verdict = NotANumber;
    ASSERT_TRUE(ScanFloat(token, f, verdict)) << token;
    EXPECT_EQ(Bits(f), bits) << token;
  }
  // The real grammar's own forms that the C library reads otherwise: a zero.
  for (const std::string token : {".", "E5", "-.e2"}) {
    double d = 1;
    Verdict verdict = NotANumber;
    ASSERT_TRUE(ScanFloat(token, d, verdict)) << token;
    EXPECT_EQ(d, 0) << token;
    EXPECT_EQ(std::signbit(d), token[0] == '-') << token;
  }
  // What does not convert, and why.
  const std::tuple<std::string, bool, Verdict> refused[] = {
      {"3.40282357e38", true, BeyondFloat}, {"-1e39", true, BeyondFloat}, {"1e309", false, BeyondDouble},
      {"1e99999999999", false, BeyondDouble}, {"na", true, NotANumber}, {"infinit", true, NotANumber},
      {"nan1", true, NotANumber}, {"1e", true, NotANumber}, {"-", true, NotANumber}, {"1,5", false, NotANumber},
      {"$10", true, NotANumber}, {"0x1p3", false, NotANumber}};
  for (const auto& [token, as_float, why] : refused) {
    Verdict verdict = NotANumber;
    if (as_float) {
      float f = 0;
      EXPECT_FALSE(ScanFloat(token, f, verdict)) << token;
    } else {
      double d = 0;
      EXPECT_FALSE(ScanFloat(token, d, verdict)) << token;
    }
    EXPECT_EQ(verdict, why) << token;
  }
}
