// Reading the sample text format: line 1 and its column count, the integer and
// real token grammars, token cuts, separators, character 26 and line skips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/SampleText.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tolvane;
using testing_support::TempDir;

class SampleTextReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetConverterState(); }
  void TearDown() override {
    Text().SetBufferSize(rtl::TextFile::DefaultBufferSize);
    testing_support::ResetConverterState();
  }

  static rtl::TextFile& Text() { return ConverterState.SampleTextFile; }

  // Opens `content` as the text input, read through a buffer of `buffer` bytes.
  void Open(const std::string& content, size_t buffer = rtl::TextFile::DefaultBufferSize) {
    const std::string path = dir / ("input" + std::to_string(files++) + ".txt");
    testing_support::WriteText(path, content);
    Text().SetBufferSize(buffer);
    Text().Assign(path);
    Text().OpenForReading();
    ASSERT_EQ(TakeIoError(), 0);
  }

  TempDir dir;
  int files = 0;
};

// Line 1 as read and judged. Boundaries: 127/128 characters and the 255 kept;
// empty lines (empty file, line end first, CRs only, character 26 first); lone
// CRs dropped; the first column set aside step by step; the column rule (a tab
// anywhere, a blank from position 2 on).
TEST_F(SampleTextReaderTest, FirstLineIsReadAndJudged) {
  struct Row {
    const char* name;
    std::string text;
    bool ignore_first_column;
    int columns;           // 0: rejected
    std::string result;    // the message, or LineText after the analysis
  };
  const std::string too_long = "Too long line no.1";
  const std::string too_short = "Too short line no.1";
  const std::string invalid = "Invalid line 1 format - try processing with the first column!";
  const std::vector<Row> rows = {
      {"127 characters pass", std::string(127, '7') + "\r\n", false, 1, std::string(127, '7')},
      {"128 characters", std::string(128, '7') + "\r\n", false, 0, too_long},
      {"300 characters", std::string(300, '7') + "\n1\n", false, 0, too_long},
      {"empty file", "", false, 0, too_short},
      {"line end first", "\r\n100\r\n", false, 0, too_short},
      {"only CRs before LF", "\r\r\r\n100\n", false, 0, too_short},
      {"character 26 first", "\x1a" "100\r\n", false, 0, too_short},
      {"character 26 later is kept", "1\x1a" "2\n", false, 1, "1\x1a" "2"},
      {"lone CR dropped", "12\r34\r\n", false, 1, "1234"},
      {"no line end", "5 6", false, 2, "5 6"},
      {"length before emptiness before column", std::string(200, ' ') + "\n", true, 0, too_long},
      {"written line", " 0.00000000000000E+0000\t-12\t7\r\n", true, 2, "-12\t7"},
      {"first column alone", "0.5\r\n", true, 0, invalid},
      {"tab first, then the column", "\t100\r\n", true, 0, invalid},
      {"nothing after the blanks", "0.5   \r\n", true, 0, invalid},
      {"leading blank is the column", "  0.5\t100\r\n", true, 2, "0.5\t100"},
      {"blanks removed, tab kept", "0.5  \t3\r\n", true, 2, "\t3"},
      {"blank first does not count", " 100\r\n", false, 1, " 100"},
      {"two blanks first", "  100\r\n", false, 2, "  100"},
      {"trailing blank", "100 \r\n", false, 2, "100 "},
      {"tab", "100\t5\r\n", false, 2, "100\t5"},
      {"sign", "-5\r\n", false, 1, "-5"},
      {"other control characters do not separate", "1\x0b" "2\r\n", false, 1, "1\x0b" "2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Open(row.text);
    ReadFirstLine();
    std::string message;
    const int columns = AnalyseFirstLine(ConverterState.LineText, row.ignore_first_column, message);
    EXPECT_EQ(columns, row.columns);
    EXPECT_EQ(columns == 0 ? message : ConverterState.LineText, row.result);
    Text().Close();
  }
}

TEST_F(SampleTextReaderTest, FirstLineKeeps255CharactersAndSkipsTheRest) {
  Open(std::string(254, 'a') + "\rbcd\r\n42\r\n");
  ReadFirstLine();
  EXPECT_EQ(ConverterState.LineText, std::string(254, 'a') + "b");
  EXPECT_EQ(ReadIntegerField(), 42);
  EXPECT_EQ(TakeIoError(), 0);
}

// The integer grammar: signs, leading zeros, the 32-bit range, the hexadecimal
// forms as 32-bit patterns and what does not convert. Each row is read through
// buffers of 1, 3 and 65536 bytes, so tokens straddle refills.
TEST_F(SampleTextReaderTest, IntegerTokens) {
  struct Row {
    const char* token;
    bool converts;
    int32_t value;
  };
  const std::vector<Row> rows = {
      {"0", true, 0},
      {"+5", true, 5},
      {"-5", true, -5},
      {"007", true, 7},
      {"40000", true, 40000},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"00000000000000000000000000000042", true, 42},
      {"$7FFF", true, 32767},
      {"$ffff8000", true, -32768},
      {"$FFFFFFFF", true, -1},
      {"$000000000001", true, 1},
      {"x10", true, 16},
      {"X1f", true, 31},
      {"0x10", true, 16},
      {"0XaB", true, 171},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"-$10", false, 0},
      {"+0x10", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"x", false, 0},
      {"$1G", false, 0},
      {"00x10", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"1,5", false, 0},
      {"12abc", false, 0},
      {"\xb5" "5", false, 0},
  };
  for (size_t buffer : {size_t{1}, size_t{3}, rtl::TextFile::DefaultBufferSize}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.token) + " with a buffer of " + std::to_string(buffer));
      const std::string token = row.token;
      Open(token + "\r\n9\r\n", buffer);
      const int32_t value = ReadIntegerField();
      EXPECT_EQ(TakeIoError(), row.converts ? 0 : rtl::InvalidNumber);
      if (row.converts) {
        EXPECT_EQ(value, row.value);
      }
      EXPECT_EQ(Text().Consumed(), token.size());  // just after the token, converted or not
      EXPECT_EQ(ReadIntegerField(), 9);
      Text().Close();
    }
  }
}

// The real grammar: optional parts, empty mantissas, exponents, what does not
// convert, the double range, and the value built digit by digit in extended
// precision and scaled once (the last two rows differ from a correctly rounded
// conversion in their last bit).
TEST_F(SampleTextReaderTest, RealTokens) {
  struct Row {
    const char* token;
    bool converts;
    double value;
  };
  const std::vector<Row> rows = {
      {"1.5e3", true, 1500},
      {"-.5", true, -0.5},
      {".", true, 0},
      {"5.", true, 5},
      {"E5", true, 0},
      {"-.e2", true, 0},
      {"+7", true, 7},
      {"2.5E-1", true, 0.25},
      {"1e+2", true, 100},
      {"007.50", true, 7.5},
      {"-32768", true, -32768},
      {"2.26757369614512E-0005", true, 2.26757369614512e-05},
      {"1e308", true, 1e308},
      {"1.7976931348623158e308", true, 1.7976931348623157e308},
      {"1e-400", true, 0},
      {"1e-99999999999999999999", true, 0},
      {"0e99999999999999999999", true, 0},
      {"9.42217077983945106e-1", true, 0x1.e26a46df58f2ap-1},
      {"7.23153966511709500e-25", true, 0x1.bf9c51e91c8b2p-81},
      {"1.7976931348623159e308", false, 0},
      {"1e309", false, 0},
      {"-1e99999999999999999999", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"e", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1ex", false, 0},
      {"1,5", false, 0},
      {"1.2.3", false, 0},
      {"$10", false, 0},
      {"0x10", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
  };
  for (size_t buffer : {size_t{1}, size_t{3}, rtl::TextFile::DefaultBufferSize}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.token) + " with a buffer of " + std::to_string(buffer));
      const std::string token = row.token;
      Open(token + "\t9\r\n", buffer);
      const double value = ReadRealField();
      EXPECT_EQ(TakeIoError(), row.converts ? 0 : rtl::InvalidNumber);
      if (row.converts) {
        EXPECT_EQ(value, row.value);
      }
      EXPECT_EQ(Text().Consumed(), token.size());
      EXPECT_EQ(ReadRealField(), 9);
      Text().Close();
    }
  }
}

// Floating-point values as samples: ties to even, the low 32 bits, and the
// magnitude of 2^63 from which nothing converts.
TEST_F(SampleTextReaderTest, RealsRoundToSamples) {
  struct Row {
    double value;
    bool converts;
    int32_t result;
  };
  const std::vector<Row> rows = {
      {0.5, true, 0},          {1.5, true, 2},        {2.5, true, 2},
      {3.5, true, 4},          {-2.5, true, -2},      {-0.5, true, 0},
      {32767.4, true, 32767},  {32768, true, 32768},  {4294967301.0, true, 5},
      {-4294967297.0, true, -1},
      {9223372036854774784.0, true, -1024},  // the largest double below 2^63
      {9223372036854775808.0, false, 0},
      {-9223372036854775808.0, false, 0},
      {1e300, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const int32_t result = RoundRealToInt32(row.value);
    EXPECT_EQ(TakeIoError(), row.converts ? 0 : rtl::InvalidNumber);
    if (row.converts) {
      EXPECT_EQ(result, row.result);
    }
  }
}

// Tokens longer than 32 (integer) or 64 (real) characters are cut, and the rest
// is the next token.
TEST_F(SampleTextReaderTest, LongTokensAreCut) {
  Open(std::string(32, '0') + "1\r\n");
  EXPECT_EQ(ReadIntegerField(), 0);
  EXPECT_EQ(ReadIntegerField(), 1);
  EXPECT_EQ(TakeIoError(), 0);
  Text().Close();

  Open(std::string(33, '1') + "\n", 5);
  ReadIntegerField();
  EXPECT_EQ(TakeIoError(), rtl::InvalidNumber);  // 32 ones are out of range
  EXPECT_EQ(Text().Consumed(), 32u);
  EXPECT_EQ(ReadIntegerField(), 1);
  Text().Close();

  Open("0." + std::string(62, '0') + "25\n");
  EXPECT_EQ(ReadRealField(), 0.0);  // "0." and 62 zeros
  EXPECT_EQ(ReadRealField(), 25.0);
  EXPECT_EQ(TakeIoError(), 0);
}

// A value that does not convert is noted with its token and the characters
// consumed through it, whatever the reader's buffer cuts; a real too large for a
// sample is noted with its value.
TEST_F(SampleTextReaderTest, ABadValueIsNotedWhereItEnds) {
  struct Row {
    const char* name;
    std::string text;
    bool integer;
    int good_values;  // read before the bad one
    std::string token;
    uint64_t end;
  };
  const Row rows[] = {
      {"comma", "1\n2\n1,5\n", false, 2, "1,5", 7},
      {"header row", "time,left,right\r\n1\r\n", true, 0, "time,left,right", 15},
      {"real in the integer mode", "7 8\r\n1.5 2\r\n", true, 2, "1.5", 8},
      {"after blank lines and a lone CR", "1\r\n\n\n2\rabc 4\n", true, 2, "abc", 10},
  };
  for (const auto& row : rows) {
    for (size_t buffer : {size_t{1}, size_t{3}, rtl::TextFile::DefaultBufferSize}) {
      Open(row.text, buffer);
      for (int i = 0; i < row.good_values; ++i) row.integer ? ReadIntegerField() : ReadRealField();
      EXPECT_EQ(TakeIoError(), 0) << row.name;
      row.integer ? ReadIntegerField() : ReadRealField();
      EXPECT_EQ(TakeIoError(), rtl::InvalidNumber) << row.name;
      EXPECT_EQ(ConverterState.BadValue.Token, row.token) << row.name << ", buffer " << buffer;
      EXPECT_EQ(ConverterState.BadValue.End, row.end) << row.name << ", buffer " << buffer;
      EXPECT_FALSE(ConverterState.BadValue.TooLarge) << row.name;
      Text().Close();
    }
  }

  Open("1e300\n");
  RoundRealToInt32(ReadRealField());
  EXPECT_EQ(TakeIoError(), rtl::InvalidNumber);
  EXPECT_TRUE(ConverterState.BadValue.TooLarge);
  EXPECT_EQ(ConverterState.BadValue.Value, 1e300);
  EXPECT_EQ(ConverterState.BadValue.End, 5u);
}

// Separators are the codes 0..32 (CR and NUL included); 127..255 belong to
// tokens; character 26 ends the data for the number readers, the line skip and
// the end test.
TEST_F(SampleTextReaderTest, SeparatorsLineEndsAndEndOfData) {
  Open(std::string("1\r2\x00\x1f" "3\x7f\n", 8) + " \t\r\n\n-4");
  EXPECT_EQ(ReadIntegerField(), 1);
  EXPECT_EQ(ReadIntegerField(), 2);
  ReadIntegerField();  // "3" and character 127 are one token
  EXPECT_EQ(TakeIoError(), rtl::InvalidNumber);
  EXPECT_FALSE(AtEndOfText());
  EXPECT_EQ(ReadIntegerField(), -4);
  EXPECT_TRUE(AtEndOfText());
  EXPECT_EQ(ReadIntegerField(), 0);  // the end of the data: 0 and no error
  EXPECT_EQ(ReadRealField(), 0.0);
  SkipToNextLine();
  EXPECT_EQ(TakeIoError(), 0);
  Text().Close();

  Open("5 \x1a 6\n7\n");
  EXPECT_EQ(ReadIntegerField(), 5);
  EXPECT_FALSE(AtEndOfText());  // a blank is next
  EXPECT_EQ(ReadIntegerField(), 0);
  EXPECT_TRUE(AtEndOfText());
  SkipToNextLine();  // stops at character 26
  EXPECT_TRUE(AtEndOfText());
  EXPECT_EQ(TakeIoError(), 0);
  Text().Close();

  Open("1 2 3\r\n4\r\n", 2);
  EXPECT_EQ(ReadIntegerField(), 1);
  SkipToNextLine();
  EXPECT_EQ(Text().Consumed(), 7u);  // through the LF
  EXPECT_EQ(ReadIntegerField(), 4);
  SkipToNextLine();
  EXPECT_TRUE(AtEndOfText());
  SkipToNextLine();  // at the end it stays there
  EXPECT_EQ(Text().Consumed(), 10u);
}

TEST_F(SampleTextReaderTest, ReadingAClosedFileFails) {
  EXPECT_EQ(ReadIntegerField(), 0);
  EXPECT_EQ(TakeIoError(), rtl::NotOpenForInput);
  EXPECT_TRUE(AtEndOfText());
}

}  // namespace
