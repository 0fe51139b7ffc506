// Reading the sample text format: line 1 and its column count, the integer and
// real token grammars, token cuts, separators, character 26 and line skips.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/text/FirstLine.h"
#include "engine/ColumnRate.h"
#include "engine/text/FrameReader.h"
#include "engine/text/ShortForms.h"
#include "engine/text/TokenReader.h"
#include "rtl/MemoryFiles.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

class SampleTextReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetConverterState(); }
  void TearDown() override {
    Text().SetBufferSize(rtl::TextFile::DefaultBufferSize);
    testing_support::ResetConverterState();
    rtl::memory_files::ForgetAll();
  }

  static rtl::TextFile& Text() { return ConverterState.SampleTextFile; }

  // Opens `content` as the text input, a regular file held in memory, read
  // through a buffer of `buffer` bytes.
  void Open(const std::string& content, size_t buffer = rtl::TextFile::DefaultBufferSize) {
    const std::string path = "input" + std::to_string(files++) + ".txt";
    rtl::memory_files::Hold(path, content);
    Text().SetBufferSize(buffer);
    Text().Assign(path);
    Text().OpenForReading();
    ASSERT_EQ(TakeIoError(), 0);
  }

  // Line 1 of `row.text` read and judged: its column count, and the message
  // or what is left of the line.
  struct FirstLineRow {
    const char* name;
    std::string text;
    bool ignore_first_column;
    int columns;         // 0: rejected
    std::string result;  // the message, or LineText after the analysis
  };
  void ExpectFirstLine(const FirstLineRow& row) {
    SCOPED_TRACE(row.name);
    Open(row.text);
    ReadFirstLine();
    std::string message;
    engine::RefusedFirstLine::Why why{};
    const int columns = AnalyseFirstLine(ConverterState.LineText, row.ignore_first_column, message, why);
    EXPECT_EQ(columns, row.columns);
    EXPECT_EQ(columns == 0 ? message : ConverterState.LineText, row.result);
    Text().Close();
  }

  int files = 0;
};

// Line 1 as read and judged. Boundaries: 127/128 characters and the 255 kept;
// empty lines (empty file, line end first, CRs only, character 26 first); a
// lone CR as a line end. Its columns are its values, runs of characters other
// than blank and tab: right-aligned columns (printf "%8d"), a leading tab and
// trailing blanks add none. With the first column set aside, its leading
// blanks and tabs go with it, and so do the blanks and tabs after it. A line
// of blanks and tabs only is judged as it always was.
TEST_F(SampleTextReaderTest, FirstLineIsReadAndJudged) {
  const std::string too_long = "Too long line no.1";
  const std::string too_short = "Too short line no.1";
  const std::string invalid = "Invalid line 1 format - try processing with the first column!";
  const std::vector<FirstLineRow> rows = {
      {"127 characters pass", std::string(127, '7') + "\r\n", false, 1, std::string(127, '7')},
      {"128 characters", std::string(128, '7') + "\r\n", false, 0, too_long},
      {"300 characters", std::string(300, '7') + "\n1\n", false, 0, too_long},
      {"empty file", "", false, 0, too_short},
      {"line end first", "\r\n100\r\n", false, 0, too_short},
      {"only CRs before LF", "\r\r\r\n100\n", false, 0, too_short},
      {"character 26 first", "\x1a" "100\r\n", false, 0, too_short},
      {"character 26 later is kept", "1\x1a" "2\n", false, 1, "1\x1a" "2"},
      {"lone CR ends the line", "12\r34\r\n", false, 1, "12"},
      {"no line end", "5 6", false, 2, "5 6"},
      {"length before emptiness before column", std::string(200, ' ') + "\n", true, 0, too_long},
      {"right-aligned mono", "     100\n", false, 1, "     100"},
      {"right-aligned stereo", "     100    -200\n", false, 2, "     100    -200"},
      {"two blanks, then a value", "  100\r\n", false, 1, "  100"},
      {"one blank, then a value", " 100\r\n", false, 1, " 100"},
      {"a tab, then a value", "\t100\r\n", false, 1, "\t100"},
      {"a trailing blank", "100 \r\n", false, 1, "100 "},
      {"blanks and tabs at both ends", " \t 100\t \r\n", false, 1, " \t 100\t "},
      {"two values and a tab", "100\t5\r\n", false, 2, "100\t5"},
      {"sign", "-5\r\n", false, 1, "-5"},
      {"three values", "5 6 7\r\n", false, 2, "5 6 7"},
      {"a control character is part of a value", "1\x0b" "2\r\n", false, 1, "1\x0b" "2"},
      {"blanks only, one", " \r\n", false, 1, " "},
      {"blanks only, two", "  \r\n", false, 2, "  "},
      {"tab only", "\t\r\n", false, 2, "\t"},
      {"set aside: first column alone", "0.5\r\n", true, 0, invalid},
      {"set aside: nothing after the blanks", "0.5   \r\n", true, 0, invalid},
      {"set aside: right-aligned mono", "    0.000000     100\n", true, 1, "100"},
      {"set aside: right-aligned stereo", "    0.000000     100    -200\n", true, 2, "100    -200"},
      {"set aside: two blanks first", "  0.5\t100\r\n", true, 1, "100"},
      {"set aside: blanks then a tab after it", "0.5  \t3\r\n", true, 1, "3"},
      {"set aside: trailing blanks", "0.5 3  \r\n", true, 1, "3  "},
      {"set aside: written mono line", " 0.00000000000000E+0000\t-12\r\n", true, 1, "-12"},
      {"set aside: written stereo line", " 0.00000000000000E+0000\t-12\t7\r\n", true, 2, "-12\t7"},
      {"set aside: a tab, then the column alone", "\t100\r\n", true, 0, invalid},
      {"set aside: the column and blanks alone", "  0.5 \t \r\n", true, 0, invalid},
      {"set aside: blanks and tabs only, as ever", " \t\t\r\n", true, 2, "\t"},
      {"set aside: a blank and a tab only, as ever", " \t\r\n", true, 0, invalid},
  };
  for (const FirstLineRow& row : rows) ExpectFirstLine(row);
}

// A CR that no LF follows ends a line, as LF and CR LF do, for line 1 and for
// the line skip: old Mac texts read one frame per line. Each row reads line 1,
// then from the start one value and skips the line; then the next value. Read
// through buffers of 1, 2 and 65536 bytes, so that CR and LF meet a refill.
TEST_F(SampleTextReaderTest, LoneCrEndsALine) {
  struct Row {
    const char* name;
    std::string text;
    std::string line1;
    uint64_t after_skip;  // characters consumed after the first value and the skip
    int32_t next;
    bool at_end;  // after the next value
  };
  const std::vector<Row> rows = {
      {"CR LF", "1 2\r\n3\r\n", "1 2", 5, 3, true},
      {"LF", "1 2\n3", "1 2", 4, 3, true},
      {"lone CRs", "1 2\r3\r4\r", "1 2", 4, 3, false},
      {"CR, then CR LF", "1 2\r\r\n3", "1 2", 4, 3, true},
      {"LF, then CR", "1 2\n\r3", "1 2", 4, 3, true},
      {"CR last in the file", "1 2\r", "1 2", 4, 0, true},
      {"CR before character 26", "1 2\r\x1a" "3", "1 2", 4, 0, true},
      {"character 26 before the line end", "1 2\x1a\r3", "1 2\x1a", 3, 0, true},
      {"no line end", "1 2", "1 2", 3, 0, true},
  };
  for (size_t buffer : {size_t{1}, size_t{2}, rtl::TextFile::DefaultBufferSize}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " with a buffer of " + std::to_string(buffer));
      Open(row.text, buffer);
      ReadFirstLine();
      EXPECT_EQ(ConverterState.LineText, row.line1);
      Text().OpenForReading();
      EXPECT_EQ(ReadIntegerField(), 1);
      SkipToNextLine();
      EXPECT_EQ(Text().Consumed(), row.after_skip);
      EXPECT_EQ(ReadIntegerField(), row.next);
      EXPECT_EQ(AtEndOfText(), row.at_end);
      EXPECT_EQ(TakeIoError(), 0);
      Text().Close();
    }
  }
}

TEST_F(SampleTextReaderTest, FirstLineKeeps255CharactersAndSkipsTheRest) {
  for (const char* line_end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(line_end)));
    Open(std::string(254, 'a') + "bcd" + line_end + "42\r\n", 100);
    ReadFirstLine();
    EXPECT_EQ(ConverterState.LineText, std::string(254, 'a') + "b");
    EXPECT_EQ(ReadIntegerField(), 42);
    EXPECT_EQ(TakeIoError(), 0);
    Text().Close();
  }
}

// The integer grammar: signs, leading zeros, the 32-bit range, the hexadecimal
// forms as 32-bit patterns and what does not convert.
struct IntegerRow {
  const char* token;
  bool converts;
  int32_t value;
};

const std::vector<IntegerRow>& IntegerRows() {
  static const std::vector<IntegerRow> rows = {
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
  return rows;
}

// The real grammar: optional parts, empty mantissas, exponents, what does not
// convert, the double range, and the value built digit by digit in extended
// precision and scaled once (the last two rows that convert differ from a
// correctly rounded conversion in their last bit).
struct RealRow {
  const char* token;
  bool converts;
  double value;
};

const std::vector<RealRow>& RealRows() {
  static const std::vector<RealRow> rows = {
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
  return rows;
}

// Tokens longer than the former cuts at 32 and 64 characters. Long runs of
// zeros put the value, the sign, a stray character or an out-of-range digit
// past the cuts; the exponent and the fraction digits of a long real offset
// each other exactly; digits past what the extended range holds only move the
// decimal point, so a real of thousands of digits converts by its leading ones.
enum Reader { Integer, Real };
struct LongRow {
  const char* name;
  Reader reader;
  std::string token;
  bool converts;
  double value;
};

const std::vector<LongRow>& LongRows() {
  const std::string z60(60, '0');
  static const std::vector<LongRow> rows = {
      {"32 zeros then 1", Integer, std::string(32, '0') + "1", true, 1},
      {"1000 zeros then 42", Integer, std::string(1000, '0') + "42", true, 42},
      {"sign, zeros, the lowest value", Integer, "-" + z60 + "2147483648", true, INT32_MIN},
      {"sign, zeros, the highest value", Integer, "+" + z60 + "2147483647", true, INT32_MAX},
      {"zeros, then out of range", Integer, z60 + "2147483648", false, 0},
      {"33 ones", Integer, std::string(33, '1'), false, 0},
      {"hex with 60 zeros", Integer, "$" + z60 + "FFFF8000", true, -32768},
      {"0x with 60 zeros", Integer, "0x" + z60 + "1", true, 1},
      {"hex past 32 bits after zeros", Integer, "$" + z60 + "100000000", false, 0},
      {"stray letter after 70 zeros", Integer, std::string(70, '0') + "a", false, 0},
      {"x after 40 zeros", Integer, std::string(40, '0') + "x1", false, 0},
      {"3 MB of zeros then 7", Integer, std::string(3 << 20, '0') + "7", true, 7},
      {"1000 and 60 zeros of fraction then 123", Real, "1000." + z60 + "123", true, 1000},
      {"zeros before the point", Real, std::string(100, '0') + "1.5", true, 1.5},
      {"sign and zeros", Real, "-" + std::string(70, '0') + ".5e1", true, -5},
      {"zeros in the exponent", Real, "1.5e" + std::string(100, '0') + "2", true, 150},
      {"tiny after exponent zeros", Real, "1e-" + std::string(100, '0') + "400", true, 0},
      {"saturated exponent", Real, "1e" + std::string(30, '9'), false, 0},
      {"zero with a saturated exponent", Real, "0e" + std::string(30, '9'), true, 0},
      {"5000 fraction digits and exponent 5000", Real, "0." + std::string(5000, '0') + "1e5000", true, 0.1},
      {"2000001 fraction digits and exponent 2000000", Real,
       "0." + std::string(2000000, '0') + "1e2000000", true, 0.1},
      {"5001 digits scaled back", Real, "1" + std::string(5000, '0') + "e-5000", true, 1},
      {"4941 digits scaled back", Real, "1" + std::string(4940, '0') + "e-4940", true, 1},
      {"5003 digits, a fraction of them", Real, "123" + std::string(5000, '0') + "e-5002", true, 1.23},
      {"5001 digits scaled below one", Real, "1" + std::string(5000, '0') + "e-5010", true, 1e-10},
      {"5000 nines", Real, std::string(5000, '9'), false, 0},
      {"a million nines of fraction", Real, "0." + std::string(1000000, '9'), true, 1},
      {"4000 nines scaled back", Real, std::string(4000, '9') + "e-4000", true, 1},
      {"stray character after 100 fraction digits", Real, "1." + std::string(100, '0') + "x", false, 0},
      {"3 MB of fraction digits", Real, "0." + std::string(3 << 20, '0'), true, 0},
  };
  return rows;
}

// Each row through buffers of 1, 3 and 65536 bytes, so tokens straddle refills.
TEST_F(SampleTextReaderTest, IntegerTokens) {
  for (size_t buffer : {size_t{1}, size_t{3}, rtl::TextFile::DefaultBufferSize}) {
    for (const IntegerRow& row : IntegerRows()) {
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

// Each row through buffers of 1, 3 and 65536 bytes, so tokens straddle refills.
TEST_F(SampleTextReaderTest, RealTokens) {
  for (size_t buffer : {size_t{1}, size_t{3}, rtl::TextFile::DefaultBufferSize}) {
    for (const RealRow& row : RealRows()) {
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

// Tokens are read whole, however long, by the same grammar and arithmetic as
// a short token, the position just after them, converted or not.
TEST_F(SampleTextReaderTest, LongTokensAreReadWhole) {
  for (const LongRow& row : LongRows()) {
    // Each row also through buffers that end inside the token; the megabyte
    // rows only through larger ones (a 1-byte buffer is a read per character).
    std::vector<size_t> buffers = {4096, rtl::TextFile::DefaultBufferSize};
    if (row.token.size() < 10000) buffers.insert(buffers.end(), {1, 7, 64});
    for (size_t buffer : buffers) {
      SCOPED_TRACE(std::string(row.name) + " with a buffer of " + std::to_string(buffer));
      Open(row.token + "\t9\r\n", buffer);
      const double value = row.reader == Integer ? ReadIntegerField() : ReadRealField();
      EXPECT_EQ(TakeIoError(), row.converts ? 0 : rtl::InvalidNumber);
      if (row.converts) {
        EXPECT_EQ(value, row.value);
      }
      EXPECT_EQ(Text().Consumed(), row.token.size());  // the whole token, converted or not
      EXPECT_EQ(ReadIntegerField(), 9);
      Text().Close();
    }
  }
}

// How a read ended: the error it set, where it left the position, the value
// (unused when the token does not convert), and the next value.
struct Outcome {
  int32_t error;
  uint64_t consumed;
  double value;
  int32_t next;
  uint64_t bits = 0;  // of a float read
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "{error " << o.error << ", consumed " << o.consumed << ", value " << o.value << ", next " << o.next
       << ", bits " << o.bits << "}";
}

// Every token of the tables above, and time fields as "wav to ascii" writes
// them and near their form (sign, letter case, digit counts, the largest
// exponents, stray characters).
std::vector<std::string> AllTokens(bool long_ones) {
  std::vector<std::string> tokens = {
      "0.00000000000000E+0000", "2.26757369614512E-0005", "1.23456789012345E+0307", "9.99999999999999E+0307",
      "1.00000000000000E+0308", "1.79769313486231E+0308", "1.79769313486232E+0308", "9.99999999999999E+0308",
      "1.00000000000000E-9999", "1.00000000000000E+9999", "-1.50000000000000E+0000", "1.00000000000000e+0000",
      "1.0000000000000E+0000",  "1.000000000000000E+0000", "1.00000000000000E+00000", "1.00000000000000E+000",
      "1.00000000000000E+0000x", "1.00000000000000E*0000", "1,00000000000000E+0000", "1.00000000000000E+000a",
      "12.0000000000000E+0000", ".00000000000000E+0000", "1.00000000000000E+0000\x1a", "1.5", "-12345.25",
      "1.000000x0000000E+0000", "1.00000000000000E+00x0", "1.00000000000000E-0x00", "1234567.1234567",
      "12345678.5", "1.12345678", "5.", "-0", "0.5e1", "1e-", "2.5E-", "$10",
      // Other programs' reals (numpy's %.14E, printf's %e), and the bounds of
      // what is judged at a glance: the exponent's digits and the power of ten.
      "2.26757369614512E-05", "-2.26757369614512E-05", "+1.5e+3", "1.234560e+02", "4.94065645841247E-324",
      "1.79769313486232E+308", "9.99999999999999E+307", "1.0E+309", "12E306", "123E306", "99E306", "1e-9999",
      "1e-99999", "1e+00000", "1.e5", "1.", "10e", "1e+", "1e5x", "1.5.5", "1e5.5", "1e5e5", "-", "+.", "e5",
      "1E+\x1a", "7e1\x1a", "0." + std::string(3999, '0'), "0." + std::string(4000, '0'),
      "1" + std::string(3999, '0') + "e-4000", "1.00000000000000E+307", "1.00000000000000E+308", "1.00000000000000E-5",
      "1.00000000000000E+3x", "1.00000000000000E+", "1.00000000000000E-00001", "1.00000000000000E,0001",
      "2.26757369614512E,05", "1.00000000000000E+0099", "1.00000000000000E+0100", "1.00000000000000E-0100",
      // sox's .dat and numpy's %.18e: up to 19 digits, and just past them.
      "0.0018005371094", "-0.12606811523", "2.2675737e-05", "-0.094177246094", "1234567890123456789",
      "12345678901234567890", "0.000000000000000001", "0.0000000000000000001", "9999999999999999999e-4",
      "-1.234567890123456789e+300", "1.234567890123456789e+308", "9.99999999999999999e+307", "-0.0000",
      "1.000000000000000000e-9999", "5.5e-", "1.5e+0400", "0.5e-0324", "+.5", "1.e-5",
      // Integers of 24 and 32 bits and just past them; floats as wav-to-ascii
      // --native writes them (the shortest forms, 9 and 17 digits), halfway
      // between two floats or doubles, near the ends of their ranges, words.
      "8388607", "-8388608", "8388608", "2147483647", "-2147483648", "2147483648", "-2147483649", "4294967295",
      "0000000012", "-0000000012", "+1234567890", "12345678901", "0.0018246174", "-7.0631504e-05", "0.113153756",
      "0.27139934012666345", "-4.0632206946611404e-05", "0.0018245922401547432", "16777217", "-16777219",
      "9007199254740993", "9007199254740993e-22", "1e22", "1e23", "1.5e-22", "1.5e-23", "1.4e-45",
      "1.17549435e-38", "3.4028235e38", "3.4028236e38", "4.9406564584124654e-324", "1.7976931348623157e308",
      "nan", "-inf", "Infinity", "0e0", "-0.0", "1234567890123456789e-27", "1234567890123456789e-28",
  };
  for (const IntegerRow& row : IntegerRows()) tokens.push_back(row.token);
  for (const RealRow& row : RealRows()) tokens.push_back(row.token);
  for (const LongRow& row : LongRows()) {
    if ((row.token.size() > 10000) == long_ones) tokens.push_back(row.token);
  }
  return tokens;
}

// More text after a token, so that the buffer holds more than the token.
const std::string Padding = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

// "1", `blanks` blanks, the token, then "\t9", a line end and the padding.
std::string TextAround(const std::string& token, int blanks) {
  std::string text = "1";
  text.append(static_cast<size_t>(blanks), ' ');
  text += token;
  text += "\t9\r\n";
  text += Padding;
  return text;
}

// Reads the value "1" at the start of the open file, which fills the buffer,
// then the token after it with `read`, then the next value.
template <typename Read>
Outcome ReadOutcome(Read read) {
  EXPECT_EQ(ReadIntegerField(), 1);
  Outcome o{};
  if constexpr (std::is_same_v<decltype(read()), int64_t>) {
    o.bits = static_cast<uint64_t>(read());
  } else {
    o.value = read();
  }
  o.error = TakeIoError();
  o.consumed = ConverterState.SampleTextFile.Consumed();
  o.next = ReadIntegerField();
  return o;
}

// The fast paths take a token only where it lies whole in the buffer, and must
// end exactly as the general way: each token after "1" and 1 to 47 blanks, so
// that the end of a 48-byte buffer falls at every point of it, against the
// same text read through a 1-byte buffer, where no fast path applies.
TEST_F(SampleTextReaderTest, FastPathsEndAsTheGeneralWay) {
  for (const std::string& token : AllTokens(false)) {
    for (int blanks = 1; blanks <= 47; ++blanks) {
      SCOPED_TRACE(testing::PrintToString(token) + " after " + std::to_string(blanks) + " blanks");
      const std::string text = TextAround(token, blanks);
      Open(text, 1);
      const Outcome general_integer = ReadOutcome([] { return ReadIntegerField(); });
      Text().OpenForReading();
      const Outcome general_real = ReadOutcome([] { return ReadRealField(); });
      TokenReader tokens(Text());
      Outcome general_floats[2];
      for (const int bits : {32, 64}) {
        Text().OpenForReading();
        general_floats[bits / 64] = ReadOutcome([&] { return tokens.ReadFloatBits(bits); });
      }
      for (size_t buffer : {size_t{48}, rtl::TextFile::DefaultBufferSize}) {
        Text().SetBufferSize(buffer);
        Text().OpenForReading();
        EXPECT_EQ(ReadOutcome([] { return ReadIntegerField(); }), general_integer) << "buffer " << buffer;
        Text().OpenForReading();
        EXPECT_EQ(ReadOutcome([] { return ReadRealField(); }), general_real) << "buffer " << buffer;
        for (const int bits : {32, 64}) {
          Text().OpenForReading();
          EXPECT_EQ(ReadOutcome([&] { return tokens.ReadFloatBits(bits); }), general_floats[bits / 64])
              << "buffer " << buffer << ", " << bits << "-bit floats";
        }
      }
      Text().Close();
    }
  }
}

// Where ShortFloat gives a float or a double, it is from_chars' correctly
// rounded value of the token, bit for bit, and ends where the token ends.
// Random floats and doubles, subnormals among them, in their shortest forms
// (as wav-to-ascii --native writes them) and at 9, 17 and 19 digits; the
// points halfway between two floats or two doubles, at 17 to 20 digits and
// exactly (which one rounding in the wider type lands on, and which the
// shortcut must leave to FloatScan); digit strings of 1 to 19 digits scaled
// by 10^-30 .. 10^30. The shortest forms of samples within -1..1 are taken.
TEST_F(SampleTextReaderTest, ShortFloatsAreTheNearest) {
  std::mt19937_64 random(33);
  std::vector<std::string> tokens;
  std::vector<std::string> samples;  // the shortest forms of samples within -1..1
  char text[80];
  const auto printed = [&](const char* format, auto... values) {
    return std::string(text, static_cast<size_t>(std::snprintf(text, sizeof text, format, values...)));
  };
  const auto shortest = [&](auto value) { return std::string(text, std::to_chars(text, text + 80, value).ptr); };
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 20000; ++i) {
    const auto f = std::bit_cast<float>(static_cast<uint32_t>(random()) & 0xFF7FFFFF);  // finite, either sign
    const auto d = std::bit_cast<double>(random() & 0xFFEFFFFFFFFFFFFF);
    tokens.insert(tokens.end(), {shortest(f), printed("%.9g", f), printed("%.8e", f), shortest(d),
                                 printed("%.17g", d), printed("%.18e", d)});
    const auto sample = static_cast<float>(unit(random) * (i % 4 == 0 ? 1e-4 : 1));
    samples.insert(samples.end(), {shortest(sample), shortest(static_cast<double>(unit(random)))});
    // Halfway between a float and the next, and between a double and the next.
    const float up = std::nextafter(std::fabs(f), std::numeric_limits<float>::infinity());
    const double half = (static_cast<double>(std::fabs(f)) + up) / 2;
    tokens.insert(tokens.end(), {shortest(half), printed("%.17g", half), printed("%.19g", half)});
    const long double half_double =
        (static_cast<long double>(std::fabs(d)) + std::nextafter(std::fabs(d), HUGE_VAL)) / 2;
    tokens.insert(tokens.end(), {printed("%.17Lg", half_double), printed("%.19Lg", half_double),
                                 printed("%.20Lg", half_double)});
    // Digits, a point among them, an exponent.
    const std::string digits = std::to_string(random() % 10000000000000000000u);
    const size_t length = 1 + random() % digits.size();
    const size_t point = random() % 2 != 0 ? 1 + random() % length : length;
    tokens.push_back(digits.substr(0, point) + (point < length ? "." + digits.substr(point, length - point) : "") +
                     "e" + std::to_string(static_cast<int>(random() % 61) - 30));
  }
  // Exactly halfway: whole numbers between floats and between doubles.
  for (uint64_t k = 1; k < 2000; k += 2) {
    tokens.push_back(std::to_string((uint64_t{1} << 24) + k));
    tokens.push_back(std::to_string(((uint64_t{1} << 24) + k) << (k % 30)));
    tokens.push_back(std::to_string((uint64_t{1} << 53) + k));
    tokens.push_back(std::to_string(((uint64_t{1} << 53) + k) << (k % 11)) + "e-" + std::to_string(k % 20));
  }
  tokens.insert(tokens.end(), samples.begin(), samples.end());
  int taken = 0;
  int samples_taken = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const std::string held = token + "\n" + std::string(16, ' ');
    const auto* s = reinterpret_cast<const unsigned char*>(held.data());
    float f = 0;
    double d = 0;
    const unsigned char* const stop_float = ShortFloat(s, s + held.size(), f);
    const unsigned char* const stop_double = ShortFloat(s, s + held.size(), d);
    const char* const first = token.data() + (token[0] == '+');
    float f_read = 0;
    double d_read = 0;
    const bool f_converts = std::from_chars(first, token.data() + token.size(), f_read).ec == std::errc();
    const bool d_converts = std::from_chars(first, token.data() + token.size(), d_read).ec == std::errc();
    if (stop_float != nullptr) {
      ++taken;
      EXPECT_EQ(stop_float, s + token.size()) << token;
      EXPECT_TRUE(f_converts) << token;
      EXPECT_EQ(std::bit_cast<uint32_t>(f), std::bit_cast<uint32_t>(f_read)) << token << " as a float";
    }
    if (stop_double != nullptr) {
      ++taken;
      EXPECT_EQ(stop_double, s + token.size()) << token;
      EXPECT_TRUE(d_converts) << token;
      EXPECT_EQ(std::bit_cast<uint64_t>(d), std::bit_cast<uint64_t>(d_read)) << token << " as a double";
    }
    if (i >= tokens.size() - samples.size()) samples_taken += (i % 2 == 0 ? stop_float : stop_double) != nullptr;
  }
  EXPECT_GT(taken, 100000);
  EXPECT_GT(samples_taken, static_cast<int>(samples.size() * 9 / 10));

  // The same tokens two to a frame, as wav-to-ascii --native writes them,
  // those of floats' samples alternating with those of doubles': a frame read
  // at once has the nearest floats too. A frame not read at once is read by
  // the tokens, which only move on to the next.
  for (const int bits : {32, 64}) {
    FrameForm form{2, true, false, false};
    form.bits = bits;
    form.floats = true;
    form.line_values = 3;
    std::string text;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
      const bool finite = std::isfinite(std::strtod(tokens[i].c_str(), nullptr)) &&
                          std::isfinite(std::strtod(tokens[i + 1].c_str(), nullptr)) &&
                          (bits == 64 || (std::fabs(std::strtod(tokens[i].c_str(), nullptr)) < 1e38 &&
                                          std::fabs(std::strtod(tokens[i + 1].c_str(), nullptr)) < 1e38));
      if (!finite) continue;
      pairs.emplace_back(tokens[i], tokens[i + 1]);
      text += " 2.26757369614512E-0005\t" + tokens[i] + "\t" + tokens[i + 1] + "\n";
    }
    Open(text + Padding);
    FrameReader reader(Text(), form);
    TokenReader plain(Text());
    int frames_at_once = 0;
    for (const auto& [first, second] : pairs) {
      SCOPED_TRACE(first + " " + second + ", " + std::to_string(bits) + " bits");
      int64_t values[2] = {0, 0};
      if (!reader.ReadWide(values)) {
        FrameNotes notes;
        ASSERT_FALSE(plain.ReadFrameByTokens(form, values, notes).has_value());
        continue;
      }
      ++frames_at_once;
      int channel = 0;
      for (const std::string& token : {first, second}) {
        const char* const start = token.data() + (token[0] == '+');
        if (bits == 32) {
          float read = 0;
          std::from_chars(start, token.data() + token.size(), read);
          EXPECT_EQ(values[channel], std::bit_cast<uint32_t>(read)) << token;
        } else {
          double read = 0;
          std::from_chars(start, token.data() + token.size(), read);
          EXPECT_EQ(values[channel], static_cast<int64_t>(std::bit_cast<uint64_t>(read))) << token;
        }
        ++channel;
      }
    }
    EXPECT_GT(frames_at_once, 20000);
    Text().Close();
  }
}

// The discarded first column is checked, not computed, where that decides the
// outcome: it must end exactly as the token read in full, converted or not,
// wherever the buffer ends. The same tokens and blanks as above.
TEST_F(SampleTextReaderTest, FirstColumnSkippedEndsAsReadInFull) {
  for (const bool long_ones : {false, true}) {
    for (const std::string& token : AllTokens(long_ones)) {
      for (int blanks = 1; blanks <= (long_ones ? 1 : 47); ++blanks) {
        SCOPED_TRACE(testing::PrintToString(token.substr(0, 40)) + " after " + std::to_string(blanks) + " blanks");
        const std::string text = TextAround(token, blanks);
        for (size_t buffer : {size_t{48}, rtl::TextFile::DefaultBufferSize}) {
          if (long_ones && buffer < 4096) continue;
          Open(text, buffer);
          Outcome computed = ReadOutcome([] { return ReadRealField(); });
          Text().OpenForReading();
          Outcome skipped = ReadOutcome([] {
            SkipFirstColumnField();
            return 0.0;
          });
          computed.value = 0;  // the skipped value is never computed
          EXPECT_EQ(skipped, computed) << "buffer " << buffer;
          Text().Close();
        }
      }
    }
  }
}

// Every form a frame may have: one or two channels, a first column set aside
// or not (its time kept or not), integers or reals, line 1 with more values
// than those; and those of --native:
// 24 and 32 bits of integers and of reals, 32- and 64-bit floats, 3 channels
// and 8 of 16 bits, 1 and 2 of 8 bits (on the 16-bit scale), 1 of 32 bits.
std::vector<FrameForm> AllFrameForms() {
  struct Width {
    int channels;
    bool integers;
    int bits;
    bool floats;
  };
  const Width widths[] = {{1, false, 16, false}, {1, true, 16, false},  {2, false, 16, false}, {2, true, 16, false},
                          {2, true, 24, false},  {2, false, 24, false}, {2, true, 32, false},  {2, false, 32, false},
                          {2, false, 32, true},  {2, false, 64, true},  {3, true, 16, false},  {1, false, 8, false},
                          {2, true, 8, false},   {1, true, 32, false},  {8, true, 16, false}};
  std::vector<FrameForm> forms;
  for (const Width& width : widths) {
    for (const bool first_column : {false, true}) {
      for (const bool kept : {false, true}) {
        if (kept && !first_column) continue;
        FrameForm form{width.channels, first_column, width.integers, kept};
        form.bits = width.bits;
        form.floats = width.floats;
        form.line_values = width.channels + (first_column ? 1 : 0);  // as line 1 has them
        forms.push_back(form);
        if (width.channels == 2 && width.integers) {
          ++form.line_values;  // line 1 has one more, which every line should have
          forms.push_back(form);
        }
      }
    }
  }
  return forms;
}

std::string Name(const FrameForm& form) {
  return std::to_string(form.channels) + " channels" + (form.first_column_set_aside ? ", first column" : "") +
         (form.time_kept ? " kept" : "") + (form.floats ? ", floats" : form.integers ? ", integers" : ", reals") +
         ", " + std::to_string(form.bits) + " bits" +
         (form.ExtraValues() > 0 ? ", " + std::to_string(form.ExtraValues()) + " more on line 1" : "");
}

// A frame read at once by `reader`, as its form is read: false when it read none.
bool ReadAtOnce(FrameReader& reader, const FrameForm& form, int64_t* values) {
  if (!form.Short()) return reader.ReadWide(values);
  int32_t short_values[2] = {0, 0};
  const bool read = reader.Read(short_values);
  values[0] = short_values[0];
  values[1] = short_values[1];
  return read;
}

// A frame as the plain path reads it, from the read position of the open text.
struct PlainFrame {
  bool failed = false;
  int64_t values[8] = {};
  double time = 0;         // of the first column, when the form keeps it
  uint64_t time_line = 0;  // the line that holds it
  bool noted = false;      // a value that wraps, or a line of another count of values, which no shortcut notes
};

PlainFrame ReadPlainFrame(const FrameForm& form) {
  auto& text = ConverterState.SampleTextFile;
  PlainFrame frame;
  ColumnRate rate;
  FrameNotes notes;
  notes.rate = &rate;
  TokenReader tokens(text);
  if (form.time_kept) {
    // The time as the plain path reads it, from a second reading of the frame.
    const uint64_t start = text.Consumed();
    frame.time = tokens.ReadReal();
    frame.time_line = text.LineOfLastConsumed();
    text.OpenForReading();
    text.Peek();
    text.Consume(start);
  }
  frame.failed = tokens.ReadFrameByTokens(form, frame.values, notes).has_value();
  frame.noted = notes.wraps.count + notes.clips.count + notes.line_counts.count > 0;
  return frame;
}

// A frame read at once must end exactly as the same frame read token by token
// (the first column if set aside, the values, SkipToNextLine): the same values
// and position, no error; or it reads nothing and leaves the frame to them.
// Frames of our text and numpy's, short reals, values across line ends, CR,
// LF and CR LF, extra columns, character 26 (also right before a token), the
// end of the file, values outside 16 bits, time fields that are not quite (a
// comma, two points, none and too large), values of leading zeros and no
// digits, more than one separator, forms only the general way reads,
// each after "1" and 1 to 47 blanks, so that the end of a 48-byte buffer falls
// at every point of it.
TEST_F(SampleTextReaderTest, FrameReadAtOnceEndsAsReadByTokens) {
  const std::vector<std::string> frames = {
      "0.00000000000000E+0000\t60\t1914\r\n", "-2.26757369614512E-0005\t-1825\t5435\r\n",
      "2.26757369614512E-05 1825 -5435\n", "1.79769313486231E+0308 1 2\n", "1.00000000000000E+0308 1 2\n",
      "1.79769313486231E+0307 1 2\n", "1.79769313486231E+308 1 2\n", "9.99999999999999E+307 1 2\n",
      "1.00000000000000E+1000 1 2\n", "1.00000000000000E+99 1 2\n",
      "-1.5e3 -12 +7\r3 4\n", "5 6\r\n", "5\t6\n", "5\n6\n7\n", "5\r\n\r\n6 7\r\n", "1.5 2.25 3\n", "1. -0.5 +3.\n",
      "1 40000 2\n", "1 -32769 2\n", "1 32767 -32768\n", "1 2 3 4 5\n", "1 2\x1a\n", "1 2 \x1a", "1 2\x1a",
      "12 34", "12 34 56", "1 0x10 2\n", "9999999 1 1\n", "1 12345678 1\n", "1e5 1 2\n", "x 1 2\n", "1 2 3\r",
      "5\x1a" "6 7\n", "5 6\x1a" "7\n", "1234567890123456E+0300 1 2\n", "1.2.345678901234E-0005 1 2\n",
      "1,23456789012345E-0005 1 2\n", "+5 -0\n", "00012 -00007\n", "123456 1\n", "1\t\t2\n", "1 2 \n", "1 -2\r\n",
      "1 x2\n", "1 -+2\n", "1\x1a" "2\n", "2.26757369614512E-0005\x1a" "1 2\n", "2.26757369614512E-0005  1 2\n",
      // The widths of --native, as wav-to-ascii --native writes them, and just past them.
      "0.00000000000000E+0000\t15306\t1102037\r\n", "1 8388607 -8388608\n", "1 8388608 2\n", "1 -8388609 2\n",
      "1 2147483647 -2147483648\n", "1 2147483648 1\n", "1 0.0018246174 -7.0631504e-05\n",
      "1 0.27139934012666345 -4.0632206946611404e-05\n", "1 16777217 9007199254740993\n", "1 nan -inf\n",
      "1 1e-50 2\n", "1 -0.0 1e30\n", "1 8388607.5 -8388608.5\n", "1 9e18 1\n", "1 4294967296.5 1\n",
      // Long enough for the common wide frame, and just not of it.
      "-12 8388607\r3 4\n" + Padding, "1234567 -1234567\n", "12345678 1\n", "1 -12345678\r\n",
      "2.26757369614512E-0005\t-8388608\t8388607\r\n", "2.26757369614512E-0005\t-8388608\t8388607\r" + Padding,
      "2.26757369614512E-0005\t-290300304\t119557864\r\n", "2147483647 -2147483648\n", "2147483648 -1\n",
      "1 -2147483649\r\n", "-99999999 100000000\n", "0000000012 -0000000001\n", "12345678901 1\n", "1 -00000000001\n",
      "4294967301 -4294967301\n",
      // Of other channel counts: to the end of the 64 characters that hold them, and past it.
      "2.26757369614512E-0005\t-2147483648\t2147483647\t-1234567890\r\n", "8388607\r\n" + Padding,
      "-2147483648\r\n" + Padding + Padding, "1234567890\n" + Padding + Padding, "2147483648\n" + Padding + Padding,
      "-0000000012\n" + Padding + Padding,
      "2.26757369614512E-0005\t-32768\t32767\t0\t-1\t12345\t-12345\t99\t7\r\n",
      "-1234567 -1234567 -1234567 -1234567 -1234567 -1234567 -123456 -2\n",
      "-1234567 -1234567 -1234567 -1234567 -1234567 -1234567 -123456 -12\n",
      "-1234567 -1234567 -1234567 -1234567 -1234567 -1234567 -1234567 -1\n", "1 2 3 4 5 6 7 8 9\n",
      // Long enough for the common float frame, and just not of it: 19 digits
      // and 20, halfway between floats and between doubles, no digit before
      // or after the point, an exponent, a CR alone, a blank more.
      "4.53514739229025E-0005\t0.0018246174\t-0.053884506\n", "0.113153756 -0.22938645\r\n",
      "-0.0 0.0\n" + Padding, "-1234567890.123456789 0.000000000000000001\n", "1234567890.1234567890 1.5\n",
      "0.5 -0.12345678901234567890123456789012345678901234567890\n", "16777217.0 0.5\n", "0.5 9007199254740993.0\n",
      "0.27139934012666345 -0.000040632206946611404\r\n", ".5 0.5\n", "0.5 5.\n", "0.5 1.5e-5\n", "0.5 0.25\r" + Padding,
      "0.5 0.25 \n", "0.5  0.25\n", "-0.5 --0.5\n", "+0.5 0.5\n", "2.26757369614512E-0005 0.5 0.25\n" + Padding,
  };
  int at_once = 0;
  int wide_at_once = 0;
  for (const std::string& frame : frames) {
    for (int blanks = 1; blanks <= 47; ++blanks) {
      const std::string text = "1" + std::string(static_cast<size_t>(blanks), ' ') + frame + Padding;
      for (const FrameForm& form : AllFrameForms()) {
        SCOPED_TRACE(testing::PrintToString(frame) + " after " + std::to_string(blanks) + " blanks, " + Name(form));
        for (const size_t buffer : {size_t{48}, rtl::TextFile::DefaultBufferSize}) {
          Open(text, buffer);
          ASSERT_EQ(ReadIntegerField(), 1);
          const uint64_t before = Text().Consumed();
          FrameReader reader(Text(), form);
          int64_t quick[8] = {};
          if (!ReadAtOnce(reader, form, quick)) {
            EXPECT_EQ(Text().Consumed(), before);
            EXPECT_EQ(TakeIoError(), 0);
            Text().Close();
            continue;
          }
          ++at_once;
          wide_at_once += !form.Short();
          const uint64_t quick_end = Text().Consumed();
          const uint64_t time_line = Text().LineAt(reader.TimeAt());
          Text().OpenForReading();
          ASSERT_EQ(ReadIntegerField(), 1);
          const PlainFrame slow = ReadPlainFrame(form);
          EXPECT_FALSE(slow.failed);
          EXPECT_FALSE(slow.noted);
          EXPECT_EQ(quick_end, Text().Consumed()) << "buffer " << buffer;
          for (int channel = 0; channel < form.channels; ++channel) {
            EXPECT_EQ(quick[channel], slow.values[channel]) << "buffer " << buffer << ", channel " << channel;
          }
          if (form.time_kept) {
            EXPECT_EQ(std::bit_cast<uint64_t>(reader.Time()), std::bit_cast<uint64_t>(slow.time)) << buffer;
            EXPECT_EQ(time_line, slow.time_line) << "buffer " << buffer;
          }
          Text().Close();
        }
      }
    }
  }
  EXPECT_GT(at_once, 1000);  // the common frames are read at once
  EXPECT_GT(wide_at_once, 1000);  // and those of --native
}

// The workers' search over a piece of text and nothing after it:
// every frame found is what reading the piece as the file, from that frame's
// start, gives token by token (the same values and end, no error), and
// `follows` says whether it starts right after the frame before and its
// separators. The pieces are cut at every length, so that a frame's end, its
// LF, the CR before it and the separator after a value each fall on the
// piece's end; the frames of both writers' texts and of the reader's test.
TEST_F(SampleTextReaderTest, FramesFoundAreWhatReadingGives) {
  const std::vector<std::string> texts = {
      " 0.00000000000000E+0000\t60\t-1914\r\n 2.26757369614512E-0005\t-32768\t5\r\n"
      " 4.53514739229025E-0005\t+7\t00012\r\n",
      "2.26757369614512E-05 1825 -5435\n4.53514739229025E-05 0 -0\n6.80272108843537E-05 12 34 56\n",
      "5 6\r\n7\t8\n\n  9 10\r11 12\n40000 1\n000000000012 -0000007\n1 2\x1a",
      "1.5 2.25 3\n1. -0.5 +3.\n-1.5e3 -12 +7\r3 4\n1\n2\n",
      " 0.00000000000000E+0000\t15306\t1102037\t-2147483648\r\n 2.26757369614512E-0005\t8388608\t-8388608\t7\r\n"
      "4.5e-5 0.27139934012666345 -4.0632206946611404e-05 1\n5e-5 0.0018246174 16777217 2\n6e-5 nan 1 2\n",
      " 0.00000000000000E+0000\t15306\t1102037\r\n 2.26757369614512E-0005\t467023\t-458460\r"
      " 4.53514739229025E-0005\t949202\t-1627883\n 6.80272108843537E-0005\t-8388608\t8388607\r\n"
      " 9.07029478458050E-0005\t8388608\t1\r\n 1.13378684807256E-0004\t-12345678\t1234567\r\n"
      " 1.36054421768707E-0004\t1\t2\r\n 1.58730158730158E-0004\t3\t4\r\n",
      " 0.00000000000000E+0000\t3918282\t-290300304\r\n 2.26757369614512E-0005\t2147483647\t-2147483648\n"
      " 4.53514739229025E-0005\t2147483648\t1\n 6.80272108843537E-0005\t-99999999\t0000000012\r\n"
      " 9.07029478458050E-0005\t12345678901\t1\n 1.13378684807256E-0004\t-2147483649\t100000000\r\n",
      " 0.00000000000000E+0000\t59\t-1331\t59\t-1330\t60\t-1330\t1\t2\r\n"
      " 2.26757369614512E-0005\t1824\t-4626\t1825\t-4626\t1825\t-4626\t-32768\t32767\n"
      " 4.53514739229025E-0005\t3708\t-4090\t3708\t-4089\t3707\t-4089\t40000\t0\n"
      " 6.80272108843537E-0005\t1\t2\t3\r 9.07029478458050E-0005\t8388607\t-8388608\t-2147483648\n",
      " 0.00000000000000E+0000\t0.0018246174\t-0.053884506\r\n 2.26757369614512E-0005\t0.05567348\t-0.22700214\n"
      " 4.53514739229025E-0005\t0.113153756\t5.1915646e-05\n 6.80272108843537E-0005\t-0.0\t1.\r"
      " 9.07029478458050E-0005\t16777217.0\t0.27139934012666345\n 1.13378684807256E-0004\t0.5\t-0.25\n"
      " 1.36054421768707E-0004\t-0.5\t0.25\r 1.58730158730158E-0004\t0.75\t-0.0000012345678\r\n",
  };
  for (const std::string& text : texts) {
    for (const FrameForm& form : AllFrameForms()) {
      const ShortFrameFinder find = ShortFrameFinderFor(form);
      for (size_t cut = 1; cut <= text.size(); ++cut) {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, cut)) + ", " + Name(form));
        // Exactly the piece, so that the sanitizer sees a read past its end.
        const std::vector<unsigned char> piece(text.begin(), text.begin() + static_cast<long>(cut));
        FoundFrames found;
        find(piece.data(), cut, form, found);
        const std::vector<ShortFrame>& frames = found.frames;
        uint32_t last_end = ~0u;
        for (const ShortFrame& frame : frames) {
          Open(text.substr(0, cut), cut);
          Text().Peek();  // the whole piece in the buffer
          Text().Consume(last_end != ~0u ? last_end : 0);
          // After the frame before, its separators lead to this one or it does not follow.
          const bool follows = last_end != ~0u && !AtEndOfText() && Text().Consumed() == frame.start;
          EXPECT_EQ(frame.follows, follows) << "frame at " << frame.start;
          Text().Close();
          Open(text.substr(0, cut), cut);
          Text().Peek();
          Text().Consume(frame.start);
          const PlainFrame slow = ReadPlainFrame(form);
          EXPECT_FALSE(slow.failed) << "frame at " << frame.start;
          EXPECT_FALSE(slow.noted) << "frame at " << frame.start;
          EXPECT_EQ(Text().Consumed(), frame.end) << "frame at " << frame.start;
          for (int channel = 0; channel < form.channels; ++channel) {
            const int64_t found_value = form.Short() ? frame.values[channel]
                                                     : found.values[static_cast<size_t>(
                                                           (&frame - frames.data()) * form.channels + channel)];
            EXPECT_EQ(found_value, slow.values[channel]) << "frame at " << frame.start << ", channel " << channel;
          }
          if (form.time_kept) {
            EXPECT_EQ(std::bit_cast<uint64_t>(frame.time), std::bit_cast<uint64_t>(slow.time)) << frame.start;
          }
          Text().Close();
          last_end = frame.end;
        }
      }
    }
  }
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
    uint64_t line;  // physical
    engine::Verdict verdict;
  };
  using enum engine::Verdict;
  const Row rows[] = {
      {"comma", "1\n2\n1,5\n", false, 2, "1,5", 7, 3, NotANumber},
      {"header row", "time,left,right\r\n1\r\n", true, 0, "time,left,right", 15, 1, NotANumber},
      {"real in the integer mode", "7 8\r\n1.5 2\r\n", true, 2, "1.5", 8, 2, NotAnInteger},
      {"after blank lines and a lone CR", "1\r\n\n\n2\rabc 4\n", true, 2, "abc", 10, 5, NotANumber},
  };
  for (const auto& row : rows) {
    for (size_t buffer : {size_t{1}, size_t{3}, rtl::TextFile::DefaultBufferSize}) {
      Open(row.text, buffer);
      for (int i = 0; i < row.good_values; ++i) row.integer ? ReadIntegerField() : ReadRealField();
      EXPECT_EQ(TakeIoError(), 0) << row.name;
      row.integer ? ReadIntegerField() : ReadRealField();
      EXPECT_EQ(TakeIoError(), rtl::InvalidNumber) << row.name;
      const engine::BadValue bad = engine::TakeBadValue();
      EXPECT_EQ(bad.head, row.token) << row.name << ", buffer " << buffer;
      EXPECT_EQ(bad.end, row.end) << row.name << ", buffer " << buffer;
      EXPECT_EQ(bad.line, row.line) << row.name << ", buffer " << buffer;
      EXPECT_EQ(bad.length, row.token.size()) << row.name;
      EXPECT_EQ(bad.verdict, row.verdict) << row.name;
      Text().Close();
    }
  }

  // A token longer than what is kept: its start, and its whole length.
  const std::string long_token = "1" + std::string(99, 'x');
  Open("5\r\n" + long_token + "\r\n", 7);
  ReadIntegerField();
  ReadIntegerField();
  EXPECT_EQ(TakeIoError(), rtl::InvalidNumber);
  const engine::BadValue long_one = engine::TakeBadValue();
  EXPECT_EQ(long_one.head, long_token.substr(0, engine::BadTokenHeadLength));
  EXPECT_EQ(long_one.length, long_token.size());
  EXPECT_EQ(long_one.end, 103u);
  EXPECT_EQ(long_one.line, 2u);
  Text().Close();

  Open("1e300\n");
  RoundRealToInt32(ReadRealField());
  EXPECT_EQ(TakeIoError(), rtl::InvalidNumber);
  const engine::BadValue too_large = engine::TakeBadValue();
  EXPECT_EQ(too_large.verdict, engine::Verdict::TooLargeForSample);
  EXPECT_EQ(too_large.value, 1e300);
  EXPECT_EQ(too_large.end, 5u);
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
  EXPECT_TRUE(AtEndOfText());  // only a blank before character 26
  EXPECT_EQ(ReadIntegerField(), 0);
  EXPECT_TRUE(AtEndOfText());
  SkipToNextLine();  // stops at character 26
  EXPECT_TRUE(AtEndOfText());
  EXPECT_EQ(TakeIoError(), 0);
  Text().Close();

  Open("5\x1a" "6 7\n" + Padding);  // a token right after character 26 is past the end
  EXPECT_EQ(ReadIntegerField(), 5);
  EXPECT_EQ(ReadIntegerField(), 0);
  EXPECT_EQ(ReadRealField(), 0.0);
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

// The text has ended when nothing but separators (codes 0 to 32) is left
// before the end of the file or the first character 26; a value, or any
// character above 32, still to come means it has not. Each row follows a first
// value "1", through buffers of 1, 3 and 65536 bytes.
TEST_F(SampleTextReaderTest, OnlySeparatorsLeftEndTheText) {
  struct Row {
    const char* name;
    std::string rest;
    bool at_end;
  };
  const std::vector<Row> rows = {
      {"nothing", "", true},
      {"CR LF", "\r\n", true},
      {"empty lines", "\r\n\r\n\r\n", true},
      {"lone CRs", "\r\r", true},
      {"blanks and tabs", "\r\n \t \r\n\t", true},
      {"other control characters", std::string("\n\x00\x01\x1f\x0b", 5), true},
      {"blanks, then character 26", "\n \x1a 2\n", true},
      {"a value after empty lines", "\n\n\n2", false},
      {"a value after a blank", "\n 2\n", false},
      {"character 127", "\n\x7f", false},
      {"character 160", "\n\xa0", false},
      {"a token that does not convert", "\n x", false},
  };
  for (size_t buffer : {size_t{1}, size_t{3}, rtl::TextFile::DefaultBufferSize}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " with a buffer of " + std::to_string(buffer));
      Open("1" + row.rest, buffer);
      EXPECT_EQ(ReadIntegerField(), 1);
      EXPECT_EQ(AtEndOfText(), row.at_end);
      if (row.at_end) {
        EXPECT_EQ(ReadIntegerField(), 0);  // still the end: 0, no error
        EXPECT_TRUE(AtEndOfText());
      }
      EXPECT_EQ(TakeIoError(), 0);
      Text().Close();
    }
  }
}

TEST_F(SampleTextReaderTest, ReadingAClosedFileFails) {
  EXPECT_EQ(ReadIntegerField(), 0);
  EXPECT_EQ(TakeIoError(), rtl::NotOpenForInput);
  EXPECT_TRUE(AtEndOfText());
}

}  // namespace
