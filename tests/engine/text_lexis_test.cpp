// The byte tricks of the text reader against their plain meaning, a loop over
// the characters: every byte value in every lane, every run length, so that
// a trick which is right for the texts we write but wrong for some byte is
// caught here rather than in a differential test that never meets that byte.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "engine/text/Lexis.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/ShortForms.h"
#include "engine/text/Swar.h"

namespace {

using namespace engine;

// 16 characters: `filler` everywhere but `value` at `lane`.
std::array<unsigned char, 16> Lanes(unsigned char filler, int lane, unsigned char value) {
  std::array<unsigned char, 16> s;
  s.fill(filler);
  s[static_cast<size_t>(lane)] = value;
  return s;
}

template <typename Is>
uint32_t PlainMarks(const std::array<unsigned char, 16>& s, Is is) {
  uint32_t marks = 0;
  for (int i = 0; i < 16; ++i) marks |= uint32_t{is(s[static_cast<size_t>(i)])} << i;
  return marks;
}

// The separator rule is said once: the table of the grammar's characters.
TEST(TextLexisTest, TheCharacterRules) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(IsSeparator(c), c <= 32 && c != 26);
    EXPECT_EQ(IsDigit(static_cast<unsigned char>(c)), c >= '0' && c <= '9');
    EXPECT_EQ(IsBlank(static_cast<unsigned char>(c)), c == ' ' || c == '\t');
    EXPECT_EQ(BeginsLineEnd(static_cast<unsigned char>(c)), c == '\n' || c == '\r');
  }
  const unsigned char crlf[] = "\r\n", cr[] = "\rx", lf[] = "\n\n";
  EXPECT_EQ(LineEndLength(crlf), 2u);
  EXPECT_EQ(LineEndLength(cr), 1u);
  EXPECT_EQ(LineEndLength(lf), 1u);
}

// Each class of CharacterClasses, and each 16-character mark, for every byte
// in every lane, among fillers of every class.
TEST(TextLexisTest, MarksOfSixteenCharacters) {
  for (const int filler : {int{'5'}, int{' '}, int{'x'}, int{'\n'}, int{'-'}, 26, 0, 255}) {
    for (int lane = 0; lane < 16; ++lane) {
      for (int value = 0; value < 256; ++value) {
        const auto s = Lanes(static_cast<unsigned char>(filler), lane, static_cast<unsigned char>(value));
        SCOPED_TRACE("byte " + std::to_string(value) + " in lane " + std::to_string(lane) + " among " +
                     std::to_string(filler));
        const CharacterClasses marks(s.data());
        ASSERT_EQ(marks.digits, PlainMarks(s, [](unsigned char c) { return IsDigit(c); }));
        ASSERT_EQ(marks.blanks, PlainMarks(s, [](unsigned char c) { return IsBlank(c); }));
        ASSERT_EQ(marks.minus, PlainMarks(s, [](unsigned char c) { return c == '-'; }));
        ASSERT_EQ(marks.line_feeds, PlainMarks(s, [](unsigned char c) { return c == '\n'; }));
        ASSERT_EQ(BlankMarks(Load16(s.data())), marks.blanks);
        ASSERT_EQ(DigitMarks(Load16(s.data())), marks.digits);
        // NonDigits on either half: a high bit where no digit is.
        for (const int half : {0, 8}) {
          uint64_t plain = 0;
          for (int i = 0; i < 8; ++i) plain |= uint64_t{!IsDigit(s[static_cast<size_t>(half + i)])} << (8 * i + 7);
          ASSERT_EQ(NonDigits(Load8(s.data() + half)), plain);
        }
      }
    }
  }
}

// Within bounds each character by its own least and most.
TEST(TextLexisTest, WithinBoundsEachCharacter) {
  std::array<unsigned char, 16> least, most;
  for (int i = 0; i < 16; ++i) {
    least[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 13);
    most[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 13 + 40);
  }
  for (int lane = 0; lane < 16; ++lane) {
    for (int value = 0; value < 256; ++value) {
      auto s = least;
      s[static_cast<size_t>(lane)] = static_cast<unsigned char>(value);
      const bool plain = value >= least[static_cast<size_t>(lane)] && value <= most[static_cast<size_t>(lane)];
      ASSERT_EQ(Within(s.data(), least.data(), most.data()), plain) << value << " in lane " << lane;
    }
  }
}

uint32_t PlainValue(const unsigned char* s, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = value * 10 + static_cast<uint32_t>(s[i] - '0');
  return value;
}

// Every run of 1 to 7 digits, whatever follows it in the word, and runs of 8
// at random; two at once as one at a time. Runs of 8 by their aligned digits.
TEST(TextLexisTest, DigitsOfEveryRunLength) {
  std::mt19937_64 random(5);
  unsigned char s[8];
  uint32_t limit = 1;
  for (int n = 1; n <= 7; ++n) {
    limit *= 10;
    for (uint32_t value = 0; value < limit; ++value) {
      uint32_t rest = value;
      for (int i = n - 1; i >= 0; --i, rest /= 10) s[i] = static_cast<unsigned char>('0' + rest % 10);
      for (int i = n; i < 8; ++i) s[i] = static_cast<unsigned char>(random());
      ASSERT_EQ(DigitsValue(Load8(s), n), value) << n << " digits";
    }
  }
  for (int round = 0; round < 100000; ++round) {
    for (int i = 0; i < 8; ++i) s[i] = static_cast<unsigned char>('0' + random() % 10);
    ASSERT_EQ(DigitsValue(Load8(s), 8), PlainValue(s, 8));
  }
  for (int round = 0; round < 100000; ++round) {
    unsigned char a[8], b[8];
    const int n = 1 + static_cast<int>(random() % 8);
    const int m = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < 8; ++i) {
      a[i] = static_cast<unsigned char>('0' + random() % 10);
      b[i] = static_cast<unsigned char>(i < m ? '0' + random() % 10 : random());
    }
    uint32_t two[2];
    TwoDigitsValues(AlignedDigits(Load8(a), n), AlignedDigits(Load8(b), m), two);
    ASSERT_EQ(two[0], PlainValue(a, n));
    ASSERT_EQ(two[1], PlainValue(b, m));
  }
}

// 1 to 19 digits with a point after each of them but the last, and any
// characters after them, as the digits alone.
TEST(TextLexisTest, DigitsJoinedAcrossAPoint) {
  std::mt19937_64 random(7);
  unsigned char s[28];
  for (int round = 0; round < 100000; ++round) {
    const int n = 1 + static_cast<int>(random() % 19);
    const int whole = 1 + static_cast<int>(random() % static_cast<unsigned>(n));
    uint64_t value = 0;
    for (int i = 0, at = 0; i < n; ++i, ++at) {
      if (i == whole) s[at++] = '.';
      const auto digit = static_cast<unsigned>(random() % 10);
      s[at] = static_cast<unsigned char>('0' + digit);
      value = value * 10 + digit;
    }
    for (int at = n + (whole < n ? 1 : 0); at < 28; ++at) s[at] = static_cast<unsigned char>(random());
    ASSERT_EQ(JoinedDigitsValue(s, whole, n), value) << n << " digits, " << whole << " before the point";
  }
}

// Past the digits: for a first non-digit of every value at every place, and
// never past the end given.
TEST(TextLexisTest, SkipDigitsStopsAtTheFirstNonDigit) {
  for (int length = 0; length <= 20; ++length) {
    for (int value = 0; value < 256; ++value) {
      if (IsDigit(static_cast<unsigned char>(value))) continue;
      std::string text(static_cast<size_t>(length), '7');
      text += static_cast<char>(value);
      text += "123456789";
      const auto* s = reinterpret_cast<const unsigned char*>(text.data());
      ASSERT_EQ(SkipDigits(s, s + text.size()), s + length) << length << " digits, then " << value;
      ASSERT_EQ(SkipDigits(s, s + length / 2), s + length / 2);
    }
  }
}

// Extended reals rounded without libm, as llrint rounds them: ties to even,
// both signs, at every binade up to the limit.
TEST(TextLexisTest, ExtendedRealsRoundAsLlrint) {
  std::mt19937_64 random(3);
  for (int round = 0; round < 200000; ++round) {
    const int binade = static_cast<int>(random() % 63);
    long double value = std::ldexp(1.0L + static_cast<long double>(random() >> 11) / 0x1p53L, binade);
    if (round % 3 == 0) value = std::floor(value) + 0.5L;  // a tie
    if (round % 2 == 0) value = -value;
    ASSERT_EQ(RoundedExtendedWhole(value), std::llrint(value)) << static_cast<double>(value);
  }
  for (const long double tie : {0.5L, 1.5L, 2.5L, -0.5L, -2.5L, 0x1p62L - 0.5L, 0x1p62L + 0.5L, -0x1p62L - 0.5L}) {
    EXPECT_EQ(RoundedExtendedWhole(tie), std::llrint(tie)) << static_cast<double>(tie);
  }
}

TEST(TextLexisTest, WithSignSetsOnlyTheSign) {
  for (const double value : {0.0, 1.5, 32767.0, 1e300, 5e-324}) {
    EXPECT_EQ(std::bit_cast<uint64_t>(WithSign(value, true)), std::bit_cast<uint64_t>(-value));
    EXPECT_EQ(std::bit_cast<uint64_t>(WithSign(value, false)), std::bit_cast<uint64_t>(value));
  }
}

// A time field's value built from its digits is the grammar's value of the
// whole token, bit for bit, for both writers' shapes and every exponent the
// shortcut takes; a token it does not take, it leaves to the grammar.
TEST(TextLexisTest, TimeFieldShortcutIsTheGrammarsValue) {
  std::mt19937_64 random(9);
  char token[40];
  int taken = 0;
  for (int round = 0; round < 200000; ++round) {
    const int digits = 1 + static_cast<int>(random() % 4);
    const int exponent = static_cast<int>(random() % (round % 2 ? 10000 : 100));
    const char sign = random() % 2 ? '-' : '+';
    const uint64_t mantissa = random() % 1000000000000000;
    std::snprintf(token, sizeof token, "%llu.%014lluE%c%0*d", static_cast<unsigned long long>(mantissa / 100000000000000),
                  static_cast<unsigned long long>(mantissa % 100000000000000), sign, digits, exponent);
    std::string text = token;
    text += "\t1 2 3 4 5 6 7 8 9\n";
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const RealReading grammar = ReadReal(token);
    const int length = WrittenTimeFieldLength(s);
    SCOPED_TRACE(token);
    if (length == 0) {
      // Left out: more exponent digits than the number has, or over 307.
      ASSERT_TRUE((exponent > 307 && sign == '+') || std::to_string(exponent).size() > static_cast<size_t>(digits));
      continue;
    }
    ++taken;
    ASSERT_EQ(static_cast<size_t>(length), std::strlen(token));
    ASSERT_TRUE(grammar.converts);
    ASSERT_EQ(std::bit_cast<uint64_t>(WrittenTimeFieldValue(s, length)), std::bit_cast<uint64_t>(grammar.value));
  }
  EXPECT_GT(taken, 100000);
}

}  // namespace
