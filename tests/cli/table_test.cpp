// --table end to end: each form read to the same WAV file as its classic
// text, the form said on stderr, and the refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"

using namespace testing_support;

namespace {

// A run's result together with the bytes it wrote. wav stays empty when the run left no output
// file, so two refused runs without output compare equal on it; tests that need a real conversion
// must check run.status as well.
struct Converted {
  CliResult run;
  Bytes wav;
};

// Adds the input and output paths after the caller's arguments, so args holds the mode and options
// only. It is taken by value, which lets a caller reuse its own vector for a second run without
// the first run's paths in it. The counter is static and grows with every call, so no run meets
// the output of an earlier one.
Converted Convert(const TempDir& dir, const std::string& text, std::vector<std::string> args) {
  static int made = 0;
  const std::string in = dir / ("in" + std::to_string(made) + ".txt");
  // The increment belongs to this second name: the first call makes in0.txt and out0.wav, the next
  // in1.txt and out1.wav.
  const std::string out = dir / ("out" + std::to_string(made++) + ".wav");
  WriteText(in, text);
  args.push_back(in);
  args.push_back(out);
  Converted converted{RunCli(args), {}};
  if (Exists(out)) converted.wav = ReadBytes(out);
  return converted;
}

}  // namespace

// Each row: a table, the classic text of the same values, the mode and
// options, and the line that says the form.
TEST(TableTest, EachFormReadsAsItsClassicText) {
  // form is searched for as a part of stderr, so a row may leave out the start of the line.
  struct Row {
    std::string table;
    std::string classic;
    std::vector<std::string> args;
    std::string form;
  };
  // Kept apart from the text that follows it: in a single literal, the 5 of "5\n6\n" would be
  // taken as one more hex digit of the last escape.
  const std::string bom8 = "\xEF\xBB\xBF";
  // The same text may stand here twice with other options: "1,5" is two channels with --separator
  // comma and the one value 1.5 with --decimal-comma. In the .dat row the classic text holds the
  // values already scaled, 0.5 x 32768 = 16384 and -0.25 x 32768 = -8192, and its time step of
  // 0.000125 s is that of 8000 Hz. The substr(2) rows cut off the two bytes of the byte-order
  // mark.
  const Row rows[] = {
      {"1,2,3\n4,5,6\n", "1 2 3\n4 5 6\n", {"int-to-wav"}, "read as a table: ','-separated, 2 channels"},
      {"left,right\n1,2\n-3,4\n", "1 2\n-3 4\n", {"int-to-wav"},
       "read as a table: ','-separated, 1 header row passed over, 2 channels"},
      {"\"a\",\"b\"\n\"1\",\"2\"\n\"3\",\"4\"\n", "1 2\n3 4\n", {"int-to-wav"},
       "read as a table: ','-separated, quoted values, 1 header row passed over, 2 channels"},
      {"0,5;-1,25\n2,5;3\n", "0.5 -1.25\n2.5 3\n", {"float-to-wav"},
       "read as a table: ';'-separated, decimal comma, 2 channels"},
      {"0,5\t-1,25\n2,5\t3\n", "0.5 -1.25\n2.5 3\n", {"float-to-wav"},
       "read as a table: tab-separated, decimal comma, 2 channels"},
      {"0,5  -1,25\n2,5 3\n", "0.5 -1.25\n2.5 3\n", {"float-to-wav"},
       "read as a table: blank-separated, decimal comma, 2 channels"},
      {"# made by a logger\n1 2\n# again\n3 4\n", "1 2\n3 4\n", {"int-to-wav"},
       "read as a table: blank-separated, 2 comment lines passed over, 2 channels"},
      // Read with a decimal comma, '-5,-3' is no number, but it is no header row either.
      {"-5,-3\n1000,2000\n-5,3\n", "-5 -3\n1000 2000\n-5 3\n", {"int-to-wav"},
       "read as a table: ','-separated, 2 channels"},
      {"-0,5;1\n2;3\n", "-0.5 1\n2 3\n", {"float-to-wav"}, "read as a table: ';'-separated, decimal comma, 2 channels"},
      {"Zeit;Kanal ä\n1;2\n", "1 2\n", {"int-to-wav"}, "';'-separated, 1 header row passed over, 2 channels"},
      {"1;2;\n3;4;\n", "1 2\n3 4\n", {"int-to-wav"}, "read as a table: ';'-separated, 2 channels"},
      {" 1 , 2 \r\n 3 , 4 \r\n", "1 2\n3 4\n", {"int-to-wav"}, "read as a table: ','-separated, 2 channels"},
      {bom8 + "5\n6\n", "5\n6\n", {"int-to-wav"}, "read as a table: UTF-8 with a byte-order mark, blank-separated"},
      {Utf16("a,b\r\n1,2\r\n", true), "1 2\n", {"int-to-wav"},
       "read as a table: UTF-16 LE, ','-separated, 1 header row passed over, 2 channels"},
      {Utf16("1;2,5\n", false), "1 2.5\n", {"float-to-wav"},
       "read as a table: UTF-16 BE, ';'-separated, decimal comma, 2 channels"},
      // Without a byte-order mark, as Python's utf-16-le and utf-16-be write.
      {Utf16("-1\t2\n3\t-4\n", true).substr(2), "-1 2\n3 -4\n", {"int-to-wav"},
       "read as a table: UTF-16 LE without a byte-order mark, tab-separated, 2 channels"},
      {Utf16("0,5\t-1,25\n2,5\t3\n", false).substr(2), "0.5 -1.25\n2.5 3\n", {"float-to-wav"},
       "read as a table: UTF-16 BE without a byte-order mark, tab-separated, decimal comma, 2 channels"},
      {"t,v\n0,1\n1,2\n", "0 1\n1 2\n", {"int-to-wav", "--ignore-first-column"},
       "read as a table: ','-separated, 1 header row passed over, 1 channel"},
      {"; Sample Rate 8000\n; Channels 1\n 0 0.5\n 0.000125 -0.25\n", "16384\n-8192\n",
       {"float-to-wav"}, "read as a table: sox's .dat at 8000 Hz, its time column set aside, blank-separated, "
                         "2 comment lines passed over, values x32768, 1 channel"},
      {"1,5\n2,5\n", "1 5\n2 5\n", {"int-to-wav", "--separator", "comma"}, "','-separated, 2 channels"},
      {"1,5\n2,5\n", "1.5\n2.5\n", {"float-to-wav", "--decimal-comma"}, "decimal comma, 1 channel"},
      {"\"1,5\",\"2\"\n", "1.5 2\n", {"float-to-wav", "--separator", "comma", "--decimal-comma"},
       "','-separated, decimal comma, quoted values, 2 channels"},
  };
  TempDir dir;
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // Goes in right behind the mode, ahead of the row's options, so each row's args must hold at
    // least the mode.
    args.insert(args.begin() + 1, "--table");
    const Converted table = Convert(dir, row.table, args);
    EXPECT_EQ(table.run.status, 0) << row.table << table.run.err;
    EXPECT_NE(table.run.err.find(row.form), std::string::npos) << row.table << table.run.err;
    // The classic run starts from the mode alone. --separator and --decimal-comma are not carried
    // over, since the classic text already has blanks and decimal points.
    std::vector<std::string> plain = {row.args[0]};
    // The classic text of the .dat row has no comment lines to tell a rate, so the rate is given
    // here; the comparison below covers the whole file, header included.
    if (row.form.find("sox") != std::string::npos) plain.insert(plain.end(), {"--rate", "8000"});
    for (const std::string& arg : row.args) {
      // This row's classic text still has its first column, which has to be passed over in both
      // runs.
      if (arg == "--ignore-first-column") plain.push_back(arg);
    }
    const Converted classic = Convert(dir, row.classic, plain);
    // Stops the test here, because a failed classic run gives nothing to compare the table with.
    ASSERT_EQ(classic.run.status, 0) << row.classic << classic.run.err;
    EXPECT_EQ(table.wav, classic.wav) << row.table;
  }
}

// A text the rules read is the same WAV file with --table as without.
TEST(TableTest, ClassicTextsAreTheSame) {
  // Not every text has to convert in both modes: the loop compares the two runs with each other,
  // not with status 0. The last text ends without a newline.
  const std::vector<std::string> texts = {
      "1 2\n3 4\n",
      "0.000000\t1\t2\n0.000023\t3\t4\n",
      "  -32768 \n 32767\n0x7F\n",
      "1e3 -2.5e2\n7 8",
  };
  TempDir dir;
  for (const std::string& text : texts) {
    for (const char* mode : {"float-to-wav", "int-to-wav"}) {
      for (const bool ignore : {false, true}) {
        std::vector<std::string> args = {mode, "--quiet"};
        if (ignore) args.push_back("--ignore-first-column");
        const Converted plain = Convert(dir, text, args);
        // Added only after the plain run, so the two runs differ in this one option.
        args.push_back("--table");
        const Converted table = Convert(dir, text, args);
        EXPECT_EQ(table.run.status, plain.run.status) << text << mode;
        EXPECT_EQ(table.wav, plain.wav) << text << mode;
      }
    }
  }
}

// Each row: a table refused, and what stderr says.
TEST(TableTest, RefusalsNameTheLineAndTheReadings) {
  // said is a part of stderr. A message with the input's path in the middle is checked by two rows
  // with the same table, one for the words on each side of the path.
  struct Row {
    std::string table;
    std::vector<std::string> args;
    std::string said;
  };
  const Row rows[] = {
      {"1,5\n2,5\n", {"float-to-wav"},
       "reads as a table two ways: as 2 values separated by commas (1 and 5), or as 1 value with a decimal comma "
       "(1.5); give --separator comma or --decimal-comma (--separator comma|semicolon|tab|blank, --decimal-comma)"},
      {"a,b\n1,2\n3,4,5\n", {"int-to-wav"},
       "line 3 of ", },
      {"a,b\n1,2\n3,4,5\n", {"int-to-wav"},
       " has 3 values ('3,4,5'), where line 2, the first line of values, has 2: a table has as many values on every "
       "line"},
      {"1,,2\n", {"int-to-wav"}, "has nothing in cell 2 ('1,,2')"},
      {"h\n1\n2\nx\n", {"int-to-wav"}, "'x' is not a number"},
      {"h\n1\n2\nx\n", {"int-to-wav"}, "line 4"},
  };
  TempDir dir;
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.push_back("--table");
    const Converted run = Convert(dir, row.table, args);
    EXPECT_EQ(run.run.status, 1) << row.table;
    EXPECT_NE(run.run.err.find(row.said), std::string::npos) << row.table << run.run.err;
    EXPECT_NE(run.run.err.find("Disk error\n"), std::string::npos) << run.run.err;
  }
}

// The lines that told the rate are those of the file, past its header row
// and comments.
TEST(TableTest, TheToldRatesLinesAreTheFilesLines) {
  TempDir dir;
  const Converted run = Convert(dir, "# take 3\ntime,left\n0,1\n0.000125,2\n0.00025,3\n",
                                {"int-to-wav", "--table", "--ignore-first-column", "--rate", "from-text"});
  EXPECT_EQ(run.run.status, 0) << run.run.err;
  // The path stands between this part and the next one, so the line is checked in two pieces.
  EXPECT_NE(run.run.err.find("rate 8000 Hz, told by the first column of "), std::string::npos) << run.run.err;
  EXPECT_NE(run.run.err.find(" (3 lines from line 3)\n"), std::string::npos) << run.run.err;
}

// sox's .dat tells the rate of the WAV file written into a pipe, whose first
// header is its last, in every form.
TEST(TableTest, ADatsRateReachesAPipe) {
  TempDir dir;
  const std::string in = dir / "t.dat";
  WriteText(in, "; Sample Rate 8000\n; Channels 1\n 0 0.5\n 0.000125 -0.25\n");
  // The empty form runs with the default output; the other adds --native with 24 bits.
  for (const std::vector<std::string>& form : {std::vector<std::string>{}, {"--native", "--bits", "24"}}) {
    std::string command = std::string(TOLVANE_CLI) + " float-to-wav --table --quiet";
    for (const std::string& word : form) command += " " + word;
    // Sending "-" through cat makes the output a pipe, where the writer cannot go back to correct
    // a header it has already sent.
    command += " " + in + " - | cat >" + (dir / "p.wav");
    // The shell gives the status of cat, the last command of the pipe. A conversion that wrote
    // nothing shows up in the size check below.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes wav = ReadBytes(dir / "p.wav");
    // The sample rate is the four bytes at offset 24 of the WAV header, so 28 bytes must be there
    // before it is read.
    ASSERT_GE(wav.size(), 28u);
    EXPECT_EQ(Le32At(wav, 24), 8000u) << form.size();
  }
}

TEST(TableTest, QuietSaysNoForm) {
  TempDir dir;
  const Converted run = Convert(dir, "1,2,3\n", {"int-to-wav", "--table", "--quiet"});
  EXPECT_EQ(run.run.status, 0);
  EXPECT_EQ(run.run.err, "");
}

// Without --table, a table's refusal gives the command that reads it with the
// run's other options, those that change what is written: each row's command
// converts the text.
TEST(TableTest, ARefusalsCommandKeepsTheRunsOptions) {
  TempDir dir;
  const std::string text = "time,left,right\n0,1000,-2000\n0.000125,1500,-2500\n0.00025,-3,4\n";
  // options is the exact text expected, in the order the command prints them, which need not be
  // the order given: --float --bits 64 comes back as --bits 64 --float. --threads and --quiet are
  // left out of it.
  struct Row {
    std::vector<std::string> args;
    std::string options;  // after --table
  };
  const Row rows[] = {
      {{"float-to-wav", "--rate", "22050", "--scale", "0.5", "--clip", "--threads", "2", "--quiet"},
       " --rate 22050 --scale 0.5 --clip"},
      {{"int-to-wav", "--native", "--bits", "24", "--ignore-first-column", "--rate", "from-text"},
       " --rate from-text --ignore-first-column --native --bits 24"},
      {{"float-to-wav", "--native", "--float", "--bits", "64"}, " --native --bits 64 --float"},
      {{"float-to-wav", "--rate", "44100"}, " --rate 44100"},
  };
  for (const Row& row : rows) {
    const Converted refused = Convert(dir, text, row.args);
    EXPECT_EQ(refused.run.status, 1);
    const size_t at = refused.run.err.find("; tolvane-cli ");
    ASSERT_NE(at, std::string::npos) << refused.run.err;
    // Takes what lies between "; " and " reads it": at + 2 steps over the semicolon and blank, and
    // the same 2 comes off the length.
    const std::string command = refused.run.err.substr(at + 2, refused.run.err.find(" reads it\n") - at - 2);
    // Cuts the command at its first absolute path, as the temporary names differ from run to run.
    // This needs the input path to begin with a slash.
    EXPECT_EQ(command.substr(0, command.find(" /")), "tolvane-cli " + row.args[0] + " --table" + row.options);
    // The comparison above checks only the wording; running the command shows that its options are
    // accepted together and that the text converts.
    EXPECT_EQ(RunSaidCommand(command), 0) << command;
  }
}
