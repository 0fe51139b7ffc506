// tolvane-cli wav-to-ascii --table csv|csv-semicolon on real files of sox:
// the lines are the window's lines in the table's characters under a header
// row, the same on any number of threads and from a pipe, and --table reads
// them back to the samples they came from, byte for byte.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"

using namespace testing_support;

namespace {

// The data chunk's bytes, by the chunks (sox writes WAVE_FORMAT_EXTENSIBLE,
// with a fact chunk, for more than 16 bits or 2 channels).
Bytes DataChunk(const Bytes& wav) {
  const size_t at = DataChunkAt(wav);
  if (at + 8 > wav.size()) return {};
  const uint32_t size = Le32At(wav, at + 4);
  return Bytes(wav.begin() + static_cast<long>(at) + 8, wav.begin() + static_cast<long>(at + 8 + size));
}

// The window's lines in a table's form: the time without its sign blank, the
// separator for each tab, LF for CR LF, and a decimal comma for each point.
std::string AsTable(const std::string& lines, char separator, bool decimal_comma) {
  std::string table;
  bool line_begins = true;
  for (const char c : lines) {
    if (line_begins && c == ' ') {
      line_begins = false;
      continue;
    }
    line_begins = c == '\n';
    if (c == '\r') continue;
    table += c == '\t' ? separator : c == '.' && decimal_comma ? ',' : c;
  }
  return table;
}

// `args` and then `more`.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

}  // namespace

// Each sound in both forms. The ones the window reads come back by the plain
// way back's rules, and must make the WAV file that the window's own text
// makes; the ones --native reads come back at their own width, their data
// chunk byte for byte. Half a second of stereo is more than one chunk, so the
// lines of several parts and of a remainder meet.
TEST(TableWritingTest, EachFormIsTheWindowsLinesAndReadsBack) {
  if (!HasTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Row {
    const char* name;
    std::string sox;              // the sound's format, for sox -n
    std::vector<std::string> native;  // wav-to-ascii's options
    std::vector<std::string> back;    // the way back's mode and options
    std::string header;           // with ',' between the names
  };
  const Row rows[] = {
      {"16-bit stereo", "-r 44100 -b 16 -c 2", {}, {"int-to-wav"}, "time,left,right"},
      {"8-bit mono", "-r 8000 -b 8 -c 1", {}, {"int-to-wav"}, "time,ch1"},
      {"16-bit stereo, native", "-r 48000 -b 16 -c 2", {"--native"}, {"int-to-wav", "--native"}, "time,left,right"},
      {"24-bit stereo", "-r 48000 -b 24 -c 2", {"--native"}, {"int-to-wav", "--native", "--bits", "24"},
       "time,left,right"},
      {"32-bit float stereo", "-r 44100 -e float -b 32 -c 2", {"--native"},
       {"float-to-wav", "--native", "--float"}, "time,left,right"},
      {"64-bit float mono", "-r 22050 -e float -b 64 -c 1", {"--native"},
       {"float-to-wav", "--native", "--float", "--bits", "64"}, "time,ch1"},
      {"32-bit three channels", "-r 96000 -b 32 -c 3", {"--native"}, {"int-to-wav", "--native", "--bits", "32"},
       "time,ch1,ch2,ch3"},
  };
  struct Form {
    std::string name;
    char separator;
    bool decimal_comma;
    std::string said;  // --table's reading of it, after the header
  };
  const Form forms[] = {{"csv", ',', false, "','-separated, 1 header row passed over"},
                        {"csv-semicolon", ';', true, "';'-separated, decimal comma, 1 header row passed over"}};
  TempDir dir;
  for (const Row& row : rows) {
    const std::string wav = dir / "in.wav";
    const std::string make = "sox -D -n " + row.sox + " '" + wav + "' synth 0.5 sine 440 pinknoise vol 0.9";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    std::vector<std::string> plain_args = {"wav-to-ascii"};
    plain_args.insert(plain_args.end(), row.native.begin(), row.native.end());
    ASSERT_EQ(RunCli(With(plain_args, {wav, dir / "plain.txt"})).status, 0) << row.name;
    const std::string plain = ReadText(dir / "plain.txt");
    std::vector<std::string> plain_back = row.back;
    plain_back.insert(plain_back.end(), {"--quiet", "--ignore-first-column", "--rate", "from-text"});
    ASSERT_EQ(RunCli(With(plain_back, {dir / "plain.txt", dir / "plain.wav"})).status, 0);
    const Bytes expected = row.native.empty() ? ReadBytes(dir / "plain.wav") : DataChunk(ReadBytes(wav));
    ASSERT_FALSE(expected.empty()) << row.name;

    for (const Form& form : forms) {
      const std::string label = std::string(row.name) + ", " + form.name;
      std::vector<std::string> args = plain_args;
      args.insert(args.end(), {"--table", form.name});
      const CliResult run = RunCli(With(args, {wav, dir / "t.csv"}));
      EXPECT_EQ(run.status, 0) << label << run.err;
      EXPECT_EQ(run.err + run.out, "") << label;
      const std::string table = ReadText(dir / "t.csv");
      std::string header = row.header;
      for (char& c : header) c = c == ',' ? form.separator : c;
      EXPECT_TRUE(table == header + "\n" + AsTable(plain, form.separator, form.decimal_comma))
          << label << ": " << table.substr(0, 200);

      // The lines alike whoever formats them: the run's thread alone, or
      // the samples as they come from a pipe.
      ASSERT_EQ(RunCli(With(args, {"--threads", "1", wav, dir / "one.csv"})).status, 0);
      EXPECT_TRUE(ReadText(dir / "one.csv") == table) << label;
      const CliResult piped = RunCli(With(args, {"-", dir / "piped.csv"}), "cat '" + wav + "' |");
      EXPECT_EQ(piped.status, 0) << label << piped.err;
      EXPECT_TRUE(ReadText(dir / "piped.csv") == table) << label;

      std::vector<std::string> back = row.back;
      back.insert(back.end(), {"--table", "--ignore-first-column", "--rate", "from-text", dir / "t.csv",
                               dir / "back.wav"});
      const CliResult read = RunCli(back);
      EXPECT_EQ(read.status, 0) << label << read.err;
      EXPECT_NE(read.err.find("read as a table: " + form.said), std::string::npos) << label << read.err;
      const Bytes wav_back = ReadBytes(dir / "back.wav");
      EXPECT_TRUE((row.native.empty() ? wav_back : DataChunk(wav_back)) == expected) << label;
    }
  }
}

// --table names a form in wav-to-ascii, and stands alone in the text modes,
// where what follows it may be a path.
TEST(TableWritingTest, ArgumentContract) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string said;
  };
  const Row rows[] = {
      {{"wav-to-ascii", "a", "b", "--table"}, 2, "--table needs a form: csv or csv-semicolon"},
      {{"wav-to-ascii", "--table", "tsv", "a", "b"}, 2, "unsupported table form 'tsv': give csv or csv-semicolon"},
      {{"wav-to-ascii", "--table=csv;", "a", "b"}, 2, "unsupported table form 'csv;'"},
      {{"--table", "a", "wav-to-ascii", "b", "c"}, 2, "unknown mode 'a'"},
      {{"--table", "wav-to-ascii", "b", "c"}, 2, "--table needs a form: csv or csv-semicolon"},
      {{"wav-to-ascii", "--table", "csv", "--table=csv", "a", "b"}, 2, "--table is given twice"},
      {{"wav-to-ascii", "--table", "csv", "--separator", "comma", "a", "b"}, 2,
       "--separator is for int-to-wav and float-to-wav"},
      {{"wav-to-ascii", "--decimal-comma", "--table", "csv", "a", "b"}, 2,
       "--decimal-comma is for int-to-wav and float-to-wav"},
      {{"--table", "csv", "int-to-wav", "a", "b"}, 2,
       "--table csv is for wav-to-ascii: int-to-wav takes --table alone and finds the form in the text"},
      {{"float-to-wav", "--table=csv-semicolon", "a", "b"}, 2, "--table csv-semicolon is for wav-to-ascii"},
      // After a text mode, a file named like a form is the input.
      {{"int-to-wav", "--table", "csv", "b"}, 1, "cannot open the input csv"},
      {{"--table", "csv", "wav-to-ascii", "a", "b"}, 1, "cannot open the input a"},
      {{"wav-to-ascii", "--table=csv-semicolon", "--native", "a", "b"}, 1, "cannot open the input a"},
  };
  for (const Row& row : rows) {
    const CliResult result = RunCli(row.args);
    std::string name;
    for (const auto& arg : row.args) name += arg + " ";
    EXPECT_EQ(result.status, row.status) << name << result.err;
    EXPECT_NE(result.err.find(row.said), std::string::npos) << name << "\n" << result.err;
  }
}
