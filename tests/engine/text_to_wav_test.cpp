// "ascii (integer) to wav" and "ascii (floating point) to wav" end to end: the
// samples written, the messages and what each failure leaves on disk, the
// progress bar, the size limit, buffered output on failing devices, the CLI, and
// round trips of WAV files made by other programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/TextToWav.h"
#include "rtl/FaultInjection.h"
#include "rtl/MemoryFiles.h"
#include "rtl/OsFile.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace testing_support;
using engine::ConverterState;
using engine::FloatTextToWav;
using engine::IntTextToWav;
using engine::WavToText;

constexpr const char* Junk = "an older file of the output's name";

Bytes Placeholder(const Bytes& frames) {
  Bytes bytes(44 + frames.size(), 0);
  std::copy(frames.begin(), frames.end(), bytes.begin() + 44);
  return bytes;
}

Bytes Samples(const std::vector<int>& values) {
  Bytes bytes;
  for (int value : values) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(static_cast<unsigned>(value) >> 8));
  }
  return bytes;
}

class TextToWavTest : public EngineTest {
 protected:
  // Converts `text` in `mode`; the output path already holds Junk.
  void Convert(int mode, bool ignore, const std::string& text) {
    WriteText(input, text);
    WriteText(output, Junk);
    SetIgnoreFirstColumn(ignore);
    Choose(mode, input, output);
    Run();
  }

  // A conversion and what it must leave: the message (none for a success), and
  // the output file: a whole WAV file, the zero placeholder with the frames
  // before the failure, or the older file left as it was (line 1 rejected).
  enum Output { Wav, Partial, Untouched };
  struct Row {
    const char* name;
    int mode;
    bool ignore;
    std::string text;
    std::string message;
    Output output;
    int channels;
    Bytes frames;
  };

  void ExpectConversion(const Row& row) {
    SCOPED_TRACE(row.name);
    Convert(row.mode, row.ignore, row.text);
    EXPECT_EQ(MessageTexts(), row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message});
    switch (row.output) {
      case Wav: EXPECT_EQ(ReadBytes(output), MakeWav(row.channels, 16, 44100, row.frames)); break;
      case Partial: EXPECT_EQ(ReadBytes(output), Placeholder(row.frames)); break;
      case Untouched: EXPECT_EQ(ReadText(output), Junk); break;
    }
    EXPECT_FALSE(ConverterState.SampleTextFile.IsOpen());
    EXPECT_FALSE(ConverterState.WavFile.IsOpen());
    // The hourglass comes only once line 1 is accepted, and as a text mode's
    // (which leaves WriteButton alone); the run ends in its closing sequence.
    EXPECT_EQ(view().busy_mode, row.output == Untouched ? -1 : row.mode);
    EXPECT_EQ(IdleAfterRunProblems(), std::vector<std::string>{});
  }

  // The bar's positions after the opening sequence (which puts it at 0).
  std::vector<std::string> Positions() const {
    std::vector<std::string> values;
    for (const auto& entry : view().log) {
      if (entry == "opening") values.push_back(entry);
      if (entry.starts_with("Position=")) values.push_back(entry.substr(9));
    }
    return values;
  }

  TempDir dir;
  std::string input = dir / "input.txt";
  std::string output = dir / "output.wav";
};

// Covers both modes, one and two columns, the value grammar as samples, how
// lines become frames (empty lines, trailing line ends, missing and extra
// values, character 26, long tokens), the first column set aside, and every
// message of the frame loop.
TEST_F(TextToWavTest, ConvertsTextsToFrames) {
  const std::string written = " 0.00000000000000E+0000\t-12\t7\r\n 2.26757369614512E-0005\t0\t3\r\n";
  const std::vector<Row> rows = {
      {"integer mono", IntTextToWav, false, "100\r\n-1\r\n40000\r\n", "", Wav, 1, {0x64, 0x00, 0xFF, 0xFF, 0x40, 0x9C}},
      {"integer stereo", IntTextToWav, false, "100\t-200\r\n-1 70000\r\n", "", Wav, 2,
       {0x64, 0x00, 0x38, 0xFF, 0xFF, 0xFF, 0x70, 0x11}},
      {"hexadecimal", IntTextToWav, false, "$FFFF8000\r\nx10\r\n-32769\r\n", "", Wav, 1, Samples({-32768, 16, 32767})},
      {"float stereo", FloatTextToWav, false, "2.5\t-3.5\r\n", "", Wav, 2, {0x02, 0x00, 0xFC, 0xFF}},
      {"float rounding and wrap", FloatTextToWav, false, "3.5\n-0.5\n32767.4\n32768\n1.5e3\n", "", Wav, 1,
       Samples({4, 0, 32767, -32768, 1500})},
      {"one line mono", IntTextToWav, false, "7", "", Wav, 1, Samples({7})},
      {"one line stereo", IntTextToWav, false, "7 8\r\n", "", Wav, 2, Samples({7, 8})},
      {"empty line between", IntTextToWav, false, "100\r\n\r\n200\r\n", "", Wav, 1, Samples({100, 200})},
      {"line end after the last", IntTextToWav, false, "100\r\n\r\n200\r\n\r\n", "", Wav, 1, Samples({100, 200})},
      {"blanks after the last, column set aside", FloatTextToWav, true, "0 1\n0 2\n \t", "", Wav, 1,
       Samples({1, 2})},
      {"missing value from the next line", IntTextToWav, false, "1 2\n3\n4 5 6\n7 8\n", "", Wav, 2,
       Samples({1, 2, 3, 4, 7, 8})},
      {"extra values skipped", IntTextToWav, false, "5\n6 7 8\n9\n", "", Wav, 1, Samples({5, 6, 9})},
      {"character 26 after a first value", IntTextToWav, false, "1 2\n3\x1a 4\n5 6\n", "", Wav, 2,
       Samples({1, 2, 3, 0})},
      {"integer token of 33 characters", IntTextToWav, false, std::string(32, '0') + "1\n7\n", "", Wav, 1,
       Samples({1, 7})},
      {"written text, integer", IntTextToWav, true, written, "", Wav, 2, Samples({-12, 7, 0, 3})},
      {"written text, float", FloatTextToWav, true, written, "", Wav, 2, Samples({-12, 7, 0, 3})},
      {"written text, time as a value", FloatTextToWav, false, written, "", Wav, 2, Samples({0, -12, 0, 0})},
      {"written text, time not an integer", IntTextToWav, false, written, "Disk error", Partial, 2, {}},
      {"bad first column, integer", IntTextToWav, true, "0.0\t1\r\n0.1\t2\r\nabc\t5\r\n",
       "Invalid value in line 3, or disk error", Partial, 1, Samples({1, 2})},
      {"bad first column, float", FloatTextToWav, true, "0.0\t1\r\n0.1\t2\r\nabc\t5\r\n",
       "Invalid time value in line 3, or disk error", Partial, 1, Samples({1, 2})},
      {"first column beyond a double", FloatTextToWav, true, "0 1\n1e999 2\n",
       "Invalid time value in line 2, or disk error", Partial, 1, Samples({1})},
      {"bad value", IntTextToWav, false, "abc\r\n", "Disk error", Partial, 1, {}},
      {"bad second value", IntTextToWav, false, "1 2\n3 x\n4 5\n", "Disk error", Partial, 2, Samples({1, 2})},
      {"float beyond 2^63", FloatTextToWav, false, "1\n1e19\n", "Disk error", Partial, 1, Samples({1})},
      {"empty text", IntTextToWav, false, "", "Too short line no.1", Untouched, 0, {}},
      {"long line 1", FloatTextToWav, false, std::string(128, '1') + "\n", "Too long line no.1", Untouched, 0, {}},
      {"first column alone", IntTextToWav, true, "0.5\r\n",
       "Invalid line 1 format - try processing with the first column!", Untouched, 0, {}},
  };
  for (const Row& row : rows) ExpectConversion(row);
}

// Right-aligned columns (printf "%6d"), a leading tab or a trailing blank on
// line 1 keep the channel count of the values, with the first column read or
// set aside, in both modes.
TEST_F(TextToWavTest, RightAlignedColumnsKeepTheirCount) {
  const std::string mono = "   100\n  -200\n   300\n  -400\n";
  const std::string timed_mono = "  0.000000   100\n  0.000023  -200\n";
  const std::string timed_stereo = "  0.000000   100  -200\n  0.000023   300  -400\n";
  const std::vector<Row> rows = {
      {"%6d mono, integer", IntTextToWav, false, mono, "", Wav, 1, Samples({100, -200, 300, -400})},
      {"%6d mono, float", FloatTextToWav, false, mono, "", Wav, 1, Samples({100, -200, 300, -400})},
      {"%6d stereo", IntTextToWav, false, "   100  -200\n   300  -400\n", "", Wav, 2, Samples({100, -200, 300, -400})},
      {"a tab first", IntTextToWav, false, "\t100\n\t200\n", "", Wav, 1, Samples({100, 200})},
      {"a tab first, stereo", FloatTextToWav, false, "\t100\t1\n\t200\t2\n", "", Wav, 2, Samples({100, 1, 200, 2})},
      {"a trailing blank on line 1", IntTextToWav, false, "100 \n200\n", "", Wav, 1, Samples({100, 200})},
      {"set aside, mono, integer", IntTextToWav, true, timed_mono, "", Wav, 1, Samples({100, -200})},
      {"set aside, mono, float", FloatTextToWav, true, timed_mono, "", Wav, 1, Samples({100, -200})},
      {"set aside, stereo", FloatTextToWav, true, timed_stereo, "", Wav, 2, Samples({100, -200, 300, -400})},
      {"set aside, blanks and a tab after it", IntTextToWav, true, "0.5  \t3\n0.6  \t4\n", "", Wav, 1, Samples({3, 4})},
      {"set aside, two blanks first", FloatTextToWav, true, "  0.5\t100\n  0.6\t200\n", "", Wav, 1,
       Samples({100, 200})},
  };
  for (const Row& row : rows) ExpectConversion(row);
}

// A CR that no LF follows ends a line (old Mac texts): one frame per line, the
// rest of a line skipped up to it.
TEST_F(TextToWavTest, LoneCrEndsALine) {
  const std::vector<Row> rows = {
      {"mono, integer", IntTextToWav, false, "100\r200\r300\r400\r", "", Wav, 1, Samples({100, 200, 300, 400})},
      {"mono, float", FloatTextToWav, false, "100\r200\r300\r400\r", "", Wav, 1, Samples({100, 200, 300, 400})},
      {"stereo", IntTextToWav, false, "1 2\r3 4\r", "", Wav, 2, Samples({1, 2, 3, 4})},
      {"first column set aside", FloatTextToWav, true, "0 1\r0 2\r", "", Wav, 1, Samples({1, 2})},
      {"extra values skipped to the CR", IntTextToWav, false, "5\r6 7 8\r9\r", "", Wav, 1, Samples({5, 6, 9})},
      {"line ends mixed", IntTextToWav, false, "1\r\n2\r3\n4", "", Wav, 1, Samples({1, 2, 3, 4})},
      {"a CR before character 26", IntTextToWav, false, "1\r2\r\x1a" "3\r", "", Wav, 1, Samples({1, 2})},
  };
  for (const Row& row : rows) ExpectConversion(row);
}

// Empty lines, blanks and tabs after the last value make no frame; a last line
// with too few values still gets 0 for the missing ones.
TEST_F(TextToWavTest, TrailingSeparatorsMakeNoFrame) {
  const std::vector<Row> rows = {
      {"an empty line, integer", IntTextToWav, false, "1\r\n2\r\n\r\n", "", Wav, 1, Samples({1, 2})},
      {"an empty line, float", FloatTextToWav, false, "1\r\n2\r\n\r\n", "", Wav, 1, Samples({1, 2})},
      {"empty and blank lines, stereo", IntTextToWav, false, "1 2\r\n3 4\r\n\r\n  \t\r\n", "", Wav, 2,
       Samples({1, 2, 3, 4})},
      {"blanks before character 26", IntTextToWav, false, "1\n2\n \x1a junk", "", Wav, 1, Samples({1, 2})},
      {"set aside, empty lines", FloatTextToWav, true, "0 1\n0 2\n\n\n", "", Wav, 1, Samples({1, 2})},
      {"last line short", IntTextToWav, false, "1 2\n3\n", "", Wav, 2, Samples({1, 2, 3, 0})},
      {"last line short, then empty lines", FloatTextToWav, false, "1 2\n3\n\n\n", "", Wav, 2, Samples({1, 2, 3, 0})},
      {"a first column alone at the end", IntTextToWav, true, "0 1\n0 2\n0.5\n", "", Wav, 1, Samples({1, 2, 0})},
  };
  for (const Row& row : rows) ExpectConversion(row);
}

// Numbers are read whole however long, in both modes and as the first column.
TEST_F(TextToWavTest, LongTokensAreReadWhole) {
  const std::string z60(60, '0');
  const std::vector<Row> rows = {
      {"a long real, then the second column", FloatTextToWav, false, "1000." + z60 + "123\t100\n3\t4\n", "", Wav, 2,
       Samples({1000, 100, 3, 4})},
      {"32 zeros then 1", IntTextToWav, false, std::string(32, '0') + "1\n", "", Wav, 1, Samples({1})},
      {"a long integer in the second column", IntTextToWav, false, "1 " + std::string(40, '0') + "2\n3 4\n", "", Wav, 2,
       Samples({1, 2, 3, 4})},
      {"a long real with its exponent", FloatTextToWav, false, "0." + std::string(100, '0') + "25e102\n", "", Wav, 1,
       Samples({25})},
      {"a long first column", FloatTextToWav, true, "0." + std::string(80, '0') + "1\t5\n0\t6\n", "", Wav, 1,
       Samples({5, 6})},
      {"a long bad first column", IntTextToWav, true, "0 1\n0." + std::string(70, '0') + "x 2\n",
       "Invalid value in line 2, or disk error", Partial, 1, Samples({1})},
      {"40 ones", IntTextToWav, false, std::string(40, '1') + "\n", "Disk error", Partial, 1, {}},
  };
  for (const Row& row : rows) ExpectConversion(row);
}

// A UTF-8 byte-order mark at the very start (Excel's "CSV UTF-8", Notepad) is
// passed over in both modes, with the first column read or set aside; one
// anywhere else, or cut short, is still no number.
TEST_F(TextToWavTest, AByteOrderMarkIsNoNumber) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string written = " 0.00000000000000E+0000\t-12\t7\r\n 2.26757369614512E-0005\t0\t3\r\n";
  const std::vector<Row> rows = {
      {"integer mono", IntTextToWav, false, bom + "100\r\n-1\r\n", "", Wav, 1, Samples({100, -1})},
      {"float stereo", FloatTextToWav, false, bom + "2.5\t-3.5\r\n", "", Wav, 2, Samples({2, -4})},
      {"written text, integer", IntTextToWav, true, bom + written, "", Wav, 2, Samples({-12, 7, 0, 3})},
      {"written text, float", FloatTextToWav, true, bom + written, "", Wav, 2, Samples({-12, 7, 0, 3})},
      {"then a line end", IntTextToWav, false, bom + "\n5\n", "Too short line no.1", Untouched, 0, {}},
      {"then a bad value", IntTextToWav, false, bom + "1\nabc\n", "Disk error", Partial, 1, Samples({1})},
      {"on line 2", IntTextToWav, false, "1\n" + bom + "2\n", "Disk error", Partial, 1, Samples({1})},
      {"cut short", IntTextToWav, false, "\xEF\xBB" "1\n", "Disk error", Partial, 1, {}},
  };
  for (const Row& row : rows) ExpectConversion(row);
}

// A text from a stream that gives it a piece a read, as a pipe gives what
// has come, converts as the same text from a file, wherever the pieces cut
// its tokens, line ends and byte-order mark: the same messages and output.
TEST_F(TextToWavTest, AStreamInPiecesConvertsAsAFile) {
  struct Row {
    const char* name;
    int mode;
    bool ignore;
    std::string text;
  };
  std::string long_token(301, '0');  // 1e300 and a half, written out
  long_token[0] = '1';
  long_token += ".5e-300\n";
  const Row rows[] = {
      {"CR LF lines, time set aside", FloatTextToWav, true,
       " 0.00000000000000E+0000\t-12\t7\r\n 1.25000000000000E-0004\t0\t3\r\n 2.5E-0004\t9\t-9\r\n"},
      {"lone CRs", IntTextToWav, false, "1 2\r3 4\r5 6\r"},
      {"a byte-order mark", IntTextToWav, false, "\xEF\xBB\xBF" "100\n-1\n40000\n"},
      {"a byte-order mark before a line 1 of 126 characters", IntTextToWav, false,
       "\xEF\xBB\xBF" + std::string(125, ' ') + "7\n8\n"},
      {"a long token", FloatTextToWav, false, "7\n" + long_token + long_token},
      {"a bad value on line 3", IntTextToWav, false, "1\n2\nx\n4\n"},
      {"a bad first column", IntTextToWav, true, "0 1\n0.1 2\nt 3\n"},
      {"line 1 too long", IntTextToWav, false, std::string(200, '1') + "\n2\n"},
      {"empty", IntTextToWav, false, ""},
  };
  // The messages and the output's bytes (none when it was not created).
  auto convert = [&](const Row& row, const std::string& path) {
    ::unlink(output.c_str());
    SetIgnoreFirstColumn(row.ignore);
    Choose(row.mode, path, output);
    Run();
    EXPECT_FALSE(ConverterState.SampleTextFile.IsOpen()) << row.name;
    EXPECT_FALSE(ConverterState.WavFile.IsOpen()) << row.name;
    return std::make_pair(MessageTexts(), Exists(output) ? ReadBytes(output) : Bytes{});
  };
  for (const Row& row : rows) {
    WriteText(input, row.text);
    const auto from_file = convert(row, input);
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{5}, size_t{4095}}) {
      rtl::memory_files::Hold("held/text", row.text, rtl::memory_files::Kind::Stream, piece);
      EXPECT_EQ(convert(row, "held/text"), from_file) << row.name << ", pieces of " << piece;
      rtl::memory_files::ForgetAll();
    }
  }
}

// Texts as other programs write them, made by printf and python3 and
// converted in both modes.
TEST_F(TextToWavTest, TextsOfOtherProgramsReadRight) {
  struct Source {
    const char* name;
    std::string command;
    bool ignore;
    int channels;
    std::vector<int> samples;
  };
  const std::vector<Source> sources = {
      {"printf %8d", "printf '%8d\\n' 100 -200 300 -400", false, 1, {100, -200, 300, -400}},
      {"printf %8d%8d", "printf '%8d%8d\\n' 100 -200 300 -400", false, 2, {100, -200, 300, -400}},
      {"printf time and value", "printf '%12.6f%8d\\n' 0 100 0.000023 -200", true, 1, {100, -200}},
      {"printf CR line ends", "printf '100\\r200\\r300\\r400\\r'", false, 1, {100, 200, 300, 400}},
      {"printf an empty line at the end", "printf '1\\r\\n2\\r\\n\\r\\n'", false, 1, {1, 2}},
      {"python3 %8d with CR line ends",
       "python3 -c \"import sys; sys.stdout.write(''.join('%8d\\r' % v for v in (5, -6, 7)))\"", false, 1, {5, -6, 7}},
      {"python3 utf-8-sig, a byte-order mark first",
       "python3 -c \"import sys; sys.stdout.buffer.write('100\\r\\n-200\\r\\n'.encode('utf-8-sig'))\"", false, 1,
       {100, -200}},
  };
  const bool python = HasTool("python3");
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    if (!python && source.command.rfind("python3", 0) == 0) continue;
    ASSERT_EQ(std::system((source.command + " >'" + input + "'").c_str()), 0) << source.command;
    for (int mode : {IntTextToWav, FloatTextToWav}) {
      SCOPED_TRACE(mode == IntTextToWav ? "integer mode" : "floating-point mode");
      WriteText(output, Junk);
      SetIgnoreFirstColumn(source.ignore);
      Choose(mode, input, output);
      Run();
      EXPECT_TRUE(MessageTexts().empty());
      EXPECT_EQ(ReadBytes(output), MakeWav(source.channels, 16, 44100, Samples(source.samples)));
    }
  }
}

TEST_F(TextToWavTest, WritesTheRateOfTheFrequencyBox) {
  SetSampleRate(11025);
  Convert(IntTextToWav, false, "1 2\n");
  EXPECT_TRUE(MessageTexts().empty());
  const Bytes wav = ReadBytes(output);
  ASSERT_EQ(wav.size(), 48u);
  EXPECT_EQ(Bytes(wav.begin() + 24, wav.begin() + 32), Bytes({0x11, 0x2B, 0x00, 0x00, 0x44, 0xAC, 0x00, 0x00}));
}

// The bar moves after frames 129, 385, 641 and 897 only, by the share of whole
// 128-byte blocks fetched: 1000 lines of 6 bytes (46 whole blocks).
TEST_F(TextToWavTest, ProgressEvery256FramesInWholeBlocks) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "1234\r\n";
  Convert(IntTextToWav, false, text);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Positions(), std::vector<std::string>({"opening", "15", "41", "67", "93"}));

  // 129 lines of 4 bytes, then one line of 4614: blocks 5 of 40 give 12.5,
  // shown as 12 (ties to even).
  text.clear();
  for (int i = 0; i < 129; ++i) text += "100\n";
  text += std::string(4612, ' ') + "5\n";
  Convert(FloatTextToWav, false, text);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Positions(), std::vector<std::string>({"opening", "12"}));
}

// After a good "wav to ascii" run, a rejected line 1 touches nothing: the
// earlier files stay, no output is made, and the text input is free again.
TEST_F(TextToWavTest, RejectedFirstLineTouchesNothing) {
  const std::string wav = dir / "source.wav";
  const std::string text = dir / "source.txt";
  WriteBytes(wav, MakeWav(2, 16, 8000, Samples({1, -1, 300, -300})));
  Choose(WavToText, wav, text);
  Run();
  ASSERT_TRUE(MessageTexts().empty());
  const Bytes wav_before = ReadBytes(wav);
  const Bytes text_before = ReadBytes(text);

  const std::string empty = dir / "empty.txt";
  WriteText(empty, "");
  Choose(IntTextToWav, empty, output);
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Too short line no.1"}));
  EXPECT_EQ(ReadBytes(wav), wav_before);
  EXPECT_EQ(ReadBytes(text), text_before);
  EXPECT_FALSE(Exists(output));
  EXPECT_FALSE(ConverterState.SampleTextFile.IsOpen());
  rtl::OsFile writer;
  EXPECT_EQ(writer.Create(empty), 0);
  writer.Close();
}

TEST_F(TextToWavTest, OutputThatIsTheInputIsRefused) {
  WriteText(input, "1\r\n2\r\n");
  Choose(FloatTextToWav, input, input);
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Disk error"}));
  EXPECT_EQ(ReadText(input), "1\r\n2\r\n");
  EXPECT_FALSE(ConverterState.SampleTextFile.IsOpen());
}

// tolvane-cli --native: line 1 read whole, its values the channels (up to
// 32, the rest warned of), and samples of 8, 16, 24 or 32 bits, integers
// wrapping to the width and reals rounding to nearest, ties to even, the
// wraps counted; 8 bits take values on the 16-bit scale, the byte being the
// high byte plus 128. Each row: the data chunk, or the message.
TEST_F(TextToWavTest, NativeLineOneAndWidths) {
  struct NativeRow {
    const char* name;
    int mode;
    bool ignore;
    int bits;
    std::string text;
    std::string message;  // none for a success
    int channels;
    Bytes data;
    uint64_t wraps;
    int64_t first_wrap;
    int line_one_values;
  };
  std::string long_line(300, ' ');
  long_line.front() = '1';
  long_line.back() = '2';
  long_line += "\n3 4\n";
  std::string many;
  for (int i = 1; i <= 40; ++i) many += std::to_string(i) + " ";
  Bytes first_32;
  for (int i = 1; i <= 32; ++i) {
    first_32.push_back(static_cast<uint8_t>(i));
    first_32.push_back(0);
  }
  const NativeRow rows[] = {
      {"three values, three channels", IntTextToWav, false, 16, "1 2 3\n4 5 6\n", "", 3,
       Samples({1, 2, 3, 4, 5, 6}), 0, 0, 3},
      {"line 1 of 300 characters", IntTextToWav, false, 16, long_line, "", 2, Samples({1, 2, 3, 4}), 0, 0, 2},
      {"40 values: 32 channels", IntTextToWav, false, 16, many + "\n", "", 32, first_32, 0, 0, 40},
      {"six channels after the time", FloatTextToWav, true, 16, "0 1 2 3 4 5 6\n", "", 6, Samples({1, 2, 3, 4, 5, 6}),
       0, 0, 7},
      {"nothing after the first column", IntTextToWav, true, 24, "0\n1\n",
       "Invalid line 1 format - try processing with the first column!", 0, {}, 0, 0, 0},
      {"line 1 empty", IntTextToWav, false, 24, "\n1\n", "Too short line no.1", 0, {}, 0, 0, 0},
      {"24-bit integers wrap", IntTextToWav, false, 24, "8388607\n8388608\n-8388609\n-1\n", "", 1,
       {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, 2, 8388608, 1},
      {"24-bit reals round, ties to even", FloatTextToWav, false, 24, "2.5\n-3.5\n8388607.5\n", "", 1,
       {0x02, 0x00, 0x00, 0xFC, 0xFF, 0xFF, 0x00, 0x00, 0x80}, 1, 8388608, 1},
      {"32-bit integers, the whole range", IntTextToWav, false, 32, "-2147483648 2147483647\n", "", 2,
       {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}, 0, 0, 2},
      {"32-bit reals wrap", FloatTextToWav, false, 32, "2147483647.5\n-1e3\n", "", 1,
       {0x00, 0x00, 0x00, 0x80, 0x18, 0xFC, 0xFF, 0xFF}, 1, 2147483648, 1},
      {"8 bits on the 16-bit scale", IntTextToWav, false, 8, "-32768\n0\n255\n256\n-1\n32767\n40000\n", "", 1,
       {0x00, 0x80, 0x80, 0x81, 0x7F, 0xFF, 0x1C}, 1, 40000, 1},
  };
  for (const NativeRow& row : rows) {
    SCOPED_TRACE(row.name);
    engine::RunSettings.Native = true;
    engine::RunSettings.WavBits = row.bits;
    Convert(row.mode, row.ignore, row.text);
    EXPECT_EQ(MessageTexts(), row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message});
    EXPECT_EQ(IdleAfterRunProblems(), std::vector<std::string>{});
    if (!row.message.empty()) continue;
    const Bytes wav = ReadBytes(output);
    const size_t data = DataChunkAt(wav);
    ASSERT_LT(data, wav.size());
    EXPECT_EQ(Le16At(wav, 22), row.channels);
    EXPECT_EQ(Le16At(wav, 34), row.bits);
    const Bytes samples(wav.begin() + static_cast<long>(data) + 8,
                        wav.begin() + static_cast<long>(data + 8 + Le32At(wav, data + 4)));
    EXPECT_EQ(samples, row.data);
    EXPECT_EQ(view().notes.wraps.count, row.wraps);
    if (row.wraps > 0) {
      EXPECT_EQ(view().notes.wraps.first, row.first_wrap);
    }
    EXPECT_EQ(view().notes.line_one.values, row.line_one_values);
  }
}

// Where a text might hold more samples than 32-bit sizes describe, a JUNK
// chunk keeps room for RF64's ds64 chunk; a file that then passes them is
// RF64, its sizes in the ds64 chunk, which libsndfile and ffmpeg read. The
// limit is lowered here in place of 4 GiB.
TEST_F(TextToWavTest, PastThe32BitSizesTheFileIsRf64) {
  std::string text;
  Bytes samples;
  for (int i = 0; i < 200; ++i) {
    const int left = i * 40000 - 4000000;
    const int right = -i * 3;
    text += std::to_string(left) + " " + std::to_string(right) + "\n";
    for (int value : {left, right}) {
      for (int byte = 0; byte < 3; ++byte) samples.push_back(static_cast<uint8_t>(value >> (8 * byte)));
    }
  }
  for (const auto& [limit, tag] : {std::pair{int64_t{1000}, "RF64"}, std::pair{int64_t{2000}, "RIFF"}}) {
    SCOPED_TRACE(limit);
    engine::RunSettings.Native = true;
    engine::RunSettings.WavBits = 24;
    engine::RunSettings.MaxWavFileSize = limit;
    Convert(IntTextToWav, false, text);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    const Bytes wav = ReadBytes(output);
    ASSERT_EQ(wav.size(), 116 + samples.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), tag);
    const bool rf64 = std::string(tag) == "RF64";
    EXPECT_EQ(std::string(wav.begin() + 12, wav.begin() + 16), rf64 ? "ds64" : "JUNK");
    EXPECT_EQ(Le32At(wav, 4), rf64 ? 0xFFFFFFFF : wav.size() - 8);
    if (rf64) {
      EXPECT_EQ(Le32At(wav, 20), wav.size() - 8);       // the RIFF size, low half
      EXPECT_EQ(Le32At(wav, 28), samples.size());       // the data size
      EXPECT_EQ(Le32At(wav, 36), 200u);                 // the frames
      EXPECT_EQ(Le32At(wav, 108 - 12 + 8), 0xFFFFFFFFu);  // the fact chunk's frames are in the ds64 chunk
    }
    EXPECT_EQ(std::string(wav.begin() + 108, wav.begin() + 112), "data");
    EXPECT_EQ(Le32At(wav, 112), rf64 ? 0xFFFFFFFF : samples.size());
    EXPECT_EQ(Bytes(wav.begin() + 116, wav.end()), samples);
    if (HasTool("ffmpeg")) {
      const std::string raw = dir / "ffmpeg.raw";
      ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i '" + output + "' -c:a copy -f s24le '" + raw + "'").c_str()),
                0);
      EXPECT_EQ(ReadBytes(raw), samples);
    }
    if (HasPythonModules("soundfile")) {
      const std::string raw = dir / "soundfile.raw";
      const std::string read = "/usr/bin/python3 -c 'import numpy, soundfile, sys; data = soundfile.read(sys.argv[1], "
                               "dtype=\"int32\")[0]; open(sys.argv[2], \"wb\").write(numpy.frombuffer(data.tobytes(), "
                               "numpy.uint8).reshape(-1, 4)[:, 1:].tobytes())' '" + output + "' '" + raw + "'";
      ASSERT_EQ(std::system(read.c_str()), 0);
      EXPECT_EQ(ReadBytes(raw), samples);
    }
  }
}

// The window's runs write a WAV file only where they can go back to its
// header: a FIFO is refused before a byte reaches it, as ever (tolvane-cli
// writes into it with the sizes marked unknown).
TEST_F(TextToWavTest, TheWindowRefusesAWavOutputThatCannotGoBack) {
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteText(input, "1\n2\n");
  Choose(IntTextToWav, input, fifo);
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Disk error"});
  EXPECT_EQ(view().failure, (engine::Failure{engine::OutputCannotSeek{engine::OutputCannotSeek::NoWayBack, fifo}}));
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // the writer has come and gone without a byte
  ::close(reader);
  EXPECT_EQ(IdleAfterRunProblems(), std::vector<std::string>{});
}

TEST_F(TextToWavTest, FullDeviceIsADiskError) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WriteText(input, "1\r\n2\r\n");
  Choose(IntTextToWav, input, "/dev/full");
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Disk error"}));
  EXPECT_FALSE(ConverterState.SampleTextFile.IsOpen());
  EXPECT_FALSE(ConverterState.WavFile.IsOpen());
}

// Failures met while the output is written, by the file layer's fault hook.
TEST_F(TextToWavTest, WriteFailuresAreDiskErrors) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += std::to_string(i) + "\r\n";

  // A failing flush in the middle (2 frames per flush; write 1 is the
  // placeholder): the frames that went out before it stay.
  engine::RunSettings.WavOutputBufferSize = 4;
  rtl::faults::FailNth(rtl::faults::Op::Write, 3, ENOSPC);
  Convert(IntTextToWav, false, text);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Disk error"}));
  EXPECT_EQ(ReadBytes(output), Placeholder(Samples({1, 2})));

  // The frames before a bad line cannot go out: that is what is reported.
  engine::RunSettings.WavOutputBufferSize = engine::DefaultWavOutputBufferSize;
  rtl::faults::FailNth(rtl::faults::Op::Write, 2, ENOSPC);
  Convert(IntTextToWav, true, "0 1\n0 2\nx 3\n");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Disk error"}));
  EXPECT_EQ(ReadBytes(output), Placeholder({}));

  // The placeholder itself.
  rtl::faults::FailNth(rtl::faults::Op::Write, 1, EIO);
  Convert(IntTextToWav, false, text);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Disk error"}));
  EXPECT_EQ(ReadBytes(output), Bytes{});

  // The final header cannot be rewritten: no silent success.
  rtl::faults::FailNth(rtl::faults::Op::Seek, 1, EIO);
  Convert(FloatTextToWav, false, text);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Disk error"}));
  EXPECT_FALSE(ConverterState.WavFile.IsOpen());
  EXPECT_FALSE(ConverterState.SampleTextFile.IsOpen());
}

// A device that takes part of a frame (here a file size limit in mid-frame):
// the file is cut back to the placeholder and whole frames.
TEST_F(TextToWavTest, PartialFrameIsCutBack) {
  struct Row {
    const char* text;
    rlim_t limit;
    Bytes expected;
  };
  const std::vector<Row> rows = {
      {"1\n2\n3\n4\n5\n6\n7\n8\n", 44 + 2 * 5 + 1, Placeholder(Samples({1, 2, 3, 4, 5}))},
      {"1 2\n3 4\n5 6\n7 8\n", 44 + 4 * 2 + 3, Placeholder(Samples({1, 2, 3, 4}))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = row.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Convert(IntTextToWav, false, row.text);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Disk error"}));
    EXPECT_EQ(ReadBytes(output), row.expected);
  }
}

// The size limit, lowered to 50 bytes: 3 mono frames or 1 stereo frame fit.
TEST_F(TextToWavTest, StopsBeforeTheHeaderCannotDescribeTheFile) {
  engine::RunSettings.MaxWavFileSize = 50;
  Convert(IntTextToWav, false, "1\n2\n3\n");
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(ReadBytes(output), MakeWav(1, 16, 44100, Samples({1, 2, 3})));

  Convert(IntTextToWav, false, "1\n2\n3\n4\n");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Too many samples for one WAV file"}));
  EXPECT_EQ(ReadBytes(output), Placeholder(Samples({1, 2, 3})));
  EXPECT_FALSE(ConverterState.SampleTextFile.IsOpen());
  EXPECT_FALSE(ConverterState.WavFile.IsOpen());

  Convert(FloatTextToWav, false, "1 2\n3 4\n");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>({"Too many samples for one WAV file"}));
  EXPECT_EQ(ReadBytes(output), Placeholder(Samples({1, 2})));
}

// WAV files made by sox and espeak-ng go to text and back, in both modes, with
// the first column set aside: the samples come back (8-bit ones as their 16-bit
// values).
TEST_F(TextToWavTest, RoundTripsFilesOfOtherPrograms) {
  if (!HasTool("sox") || !HasTool("espeak-ng")) GTEST_SKIP() << "sox or espeak-ng missing";
  struct Source {
    const char* name;
    std::string command;
  };
  const std::vector<Source> sources = {
      {"8-bit mono", "sox -n -r 8000 -b 8 -c 1 {} synth 0.3 sine 440"},
      {"8-bit stereo", "sox -n -r 11025 -b 8 -c 2 {} synth 0.2 sine 300 whitenoise"},
      {"16-bit mono", "sox -n -r 44100 -b 16 -c 1 {} synth 0.1 whitenoise"},
      {"16-bit stereo", "sox -n -r 48000 -b 16 -c 2 {} synth 0.1 whitenoise sine 1000"},
      {"speech", "espeak-ng -w {} 'Tolvane converts exactly.'"},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const std::string wav = dir / "source.wav";
    const std::string text = dir / "source.txt";
    std::string command = source.command;
    command.replace(command.find("{}"), 2, "'" + wav + "'");
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    int channels = 0;
    const std::vector<int> expected = WavSamples(ReadBytes(wav), channels);
    ASSERT_FALSE(expected.empty());

    SetIgnoreFirstColumn(false);
    Choose(WavToText, wav, text);
    Run();
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    for (int mode : {IntTextToWav, FloatTextToWav}) {
      SetIgnoreFirstColumn(true);
      Choose(mode, text, output);
      Run();
      EXPECT_TRUE(MessageTexts().empty());
      int out_channels = 0;
      EXPECT_EQ(WavSamples(ReadBytes(output), out_channels), expected);
      EXPECT_EQ(out_channels, channels);
    }
  }
}

}  // namespace
