// The two grammars of the sample text on plain tokens: what converts, to what,
// and for a token that does not, the reason the scanner that refused it gives.
// Fed whole and a character at a time, which must agree: a scan carries its
// state, the judge of a real in the integer mode included, from piece to piece.
#include <gtest/gtest.h>

#include <limits>
#include <string>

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
