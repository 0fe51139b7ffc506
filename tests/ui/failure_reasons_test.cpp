// Why a run failed, told the same way by both front ends: every kind of
// failure the engine records, run once through tolvane-cli (its reason line,
// then the window's message) and once through the window (its box: the
// message, and under it the same reason in the window's words, which name a
// file by its name and point to no option of the CLI).
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "vcl/Application.h"

using namespace testing_support;

namespace {

class FailureReasonsTest : public FormTest {};

TEST_F(FailureReasonsTest, BothFrontEndsSayWhy) {
  TempDir dir;
  const std::string d = dir.path();
  WriteText(dir / "comma.txt", "1,2\n");
  WriteText(dir / "real.txt", "1\n1.5\n");
  WriteText(dir / "wide.txt", "1\n0x100000000\n");
  WriteText(dir / "huge.txt", "1\n1e300\n");
  WriteText(dir / "long-line.txt", std::string(200, '7') + "\n");
  WriteText(dir / "empty.txt", "");
  WriteText(dir / "timed.txt", " 0.0\t1\r\n x\t2\r\n");
  WriteText(dir / "good.txt", "1\n2\n");
  WriteText(dir / "own.txt", " 0.00000000000000E+0000\t-12\r\n 2.26757369614512E-0005\t7\r\n");
  Bytes six = MakeWav(1, 16, 8000, Bytes(12, 0));
  PutLe16(six, 22, 6);
  WriteBytes(dir / "six.wav", six);
  WriteBytes(dir / "short.wav", MakeWav(1, 16, 8000, Bytes(4, 1), 100000));
  WriteBytes(dir / "3gib.wav", MakeWav(1, 8, 8000, {1, 2}, 3221225472));
  WriteBytes(dir / "good.wav", MakeWav(1, 16, 8000, {1, 0}));

  struct Row {
    const char* name;
    int mode;
    bool ignore_first_column;
    std::string input, output;
    std::string message;
    std::string terminal;  // the CLI's reason line, without its "tolvane-cli: "
    std::string window;    // the box's reason
  };
  const char* modes[] = {"wav-to-ascii", "int-to-wav", "float-to-wav"};
  const Row rows[] = {
      {"a comma in a value", 2, false, d + "/comma.txt", d + "/o.wav", "Disk error",
       d + "/comma.txt line 1: '1,2' is not a number", "line 1: '1,2' is not a number"},
      {"a real in the integer mode", 1, false, d + "/real.txt", d + "/o.wav", "Disk error",
       d + "/real.txt line 2: '1.5' is not an integer (float-to-wav reads reals)",
       "line 2: '1.5' is not an integer (the floating point mode reads reals)"},
      {"a time column read as values in the integer mode", 1, false, d + "/own.txt", d + "/o.wav", "Disk error",
       d + "/own.txt line 1: '0.00000000000000E+0000' is a time, not a sample value: set the first column aside "
           "with --ignore-first-column",
       "line 1: '0.00000000000000E+0000' is a time, not a sample value: tick \"Ignore first column of text file\" to "
       "set the first column aside"},
      {"a hexadecimal of 33 bits", 1, false, d + "/wide.txt", d + "/o.wav", "Disk error",
       d + "/wide.txt line 2: '0x100000000' needs more than 32 bits", "line 2: '0x100000000' needs more than 32 bits"},
      {"a real too large for a sample", 2, false, d + "/huge.txt", d + "/o.wav", "Disk error",
       d + "/huge.txt line 2: 1e+300 is too large for a sample (2^63 or more once rounded)",
       "line 2: 1e+300 is too large for a sample (2^63 or more once rounded)"},
      {"a first column that does not convert", 1, true, d + "/timed.txt", d + "/o.wav",
       "Invalid value in line 2, or disk error", d + "/timed.txt line 2: 'x' is not a number",
       "line 2: 'x' is not a number"},
      {"line 1 too long", 1, false, d + "/long-line.txt", d + "/o.wav", "Too long line no.1",
       d + "/long-line.txt line 1 has 200 characters; 127 at most are taken",
       "long-line.txt line 1 has 200 characters; 127 at most are taken"},
      {"an empty text", 1, false, d + "/empty.txt", d + "/o.wav", "Too short line no.1", d + "/empty.txt is empty",
       "empty.txt is empty"},
      {"an output in a missing folder", 1, false, d + "/good.txt", d + "/none/o.wav", "Disk error",
       "cannot create the output " + d + "/none/o.wav: No such file or directory",
       "cannot create the output o.wav: No such file or directory"},
      {"a full device", 0, false, d + "/good.wav", "/dev/full", "Disk error",
       "cannot write the output /dev/full: No space left on device",
       "cannot write the output /dev/full: No space left on device"},
      {"six channels", 0, false, d + "/six.wav", d + "/o.txt", "Mono or stereo only, please",
       d + "/six.wav: PCM, 6 channels, 16 bits, 8000 Hz; tolvane-cli wav-to-ascii --native " + d + "/six.wav " + d +
           "/o.txt converts it exactly; or convert it with: sox " + d + "/six.wav -c 2 " + d +
           "/six-pcm.wav, which mixes its 6 channels into 2",
       "six.wav: PCM, 6 channels, 16 bits, 8000 Hz; tolvane-cli wav-to-ascii --native " + d + "/six.wav " + d +
           "/o.txt converts it exactly; or convert it with: sox " + d + "/six.wav -c 2 " + d +
           "/six-pcm.wav, which mixes its 6 channels into 2"},
      {"more than 256 MiB of samples", 0, false, d + "/3gib.wav", d + "/o.txt", "Invalid number of samples",
       d + "/3gib.wav: 3221225472 bytes of samples, more than 268435456 (256 MiB); --no-size-limit converts it",
       "3gib.wav: 3221225472 bytes of samples, more than 268435456 (256 MiB)"},
      {"samples cut short", 0, false, d + "/short.wav", d + "/o.txt", "Disk error reading input file 0 100",
       d + "/short.wav ends before the 100000 bytes of samples its header promises (the file is 48 bytes long)",
       "short.wav ends before the 100000 bytes of samples its header promises (the file is 48 bytes long)"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {modes[row.mode], row.input, row.output};
    if (row.ignore_first_column) args.push_back("--ignore-first-column");
    const CliResult cli = RunCli(args);
    EXPECT_EQ(cli.err, "tolvane-cli: " + row.terminal + "\n" + row.message + "\n") << row.name;

    Choose(row.mode, row.input, row.output);
    if (form().CheckBox1->Checked != row.ignore_first_column) form().CheckBox1->UserClick();
    ui().Clear();
    Run();
    ASSERT_EQ(ui().messages.size(), 1u) << row.name;
    EXPECT_EQ(ui().messages[0].text, row.message) << row.name;
    EXPECT_EQ(ui().messages[0].detail, row.window) << row.name;
  }
}

// Texts written by real tools in a form that tolvane-cli --table reads, refused
// by the plain reader: the window's message as ever, and under it, in both
// front ends, what the reader met and the --table command that reads the
// text, with the run's options and its paths, quoted for a shell. Each command
// given is run, and gives the samples the tool wrote. Their near neighbours
// keep the reason of a bad value: a lone word over numbers (a mistyped value
// as much as a header), "1,5" alone (two values, or one with a decimal
// comma: --table itself asks which), a "1,5" among values with a point, a bad
// value amid numbers, binary junk, and reals in the integer mode.
TEST_F(FailureReasonsTest, TablesAreNamedWithACommandThatReadsThem) {
  if (!HasTool("sox")) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  const std::string d = dir / "with space";
  ASSERT_EQ(std::system(("mkdir '" + d + "'").c_str()), 0);
  const std::string python = "/usr/bin/python3 -c \"import numpy as np, pandas as pd; ";
  const std::string frames = "x = np.array([[1000, -2000], [1500, -2500], [-32768, 32767]]); ";
  const std::vector<int> samples = {1000, -2000, 1500, -2500, -32768, 32767};
  ASSERT_EQ(std::system(("sox -n -r 8000 -c 2 -b 16 '" + d + "/tone.wav' synth 0.002 sine 440 sine 660").c_str()), 0);
  int channels = 0;
  const std::vector<int> tone = WavSamples(ReadBytes(d + "/tone.wav"), channels);

  struct Row {
    const char* name;
    int mode;
    bool ignore_first_column;
    std::string input;  // in d
    std::string make;   // writes {} with a real tool
    std::string met;    // what the reason names; "" for a bad value's reason
    std::string bad;    // else that reason, after "line N: "
    std::vector<int> samples = {};
    int32_t rate = 44100;
  };
  const Row rows[] = {
      {"pandas' to_csv: a header row and commas", 1, false, "pandas.csv",
       python + frames + "pd.DataFrame(x, columns=['left', 'right']).to_csv('{}', index=False)\"",
       "line 1 is a header row: 'left,right', and the values are separated by commas", "", samples},
      {"numpy's savetxt with commas, no header", 2, false, "numpy.csv",
       python + frames + "np.savetxt('{}', x, delimiter=',')\"", "the values are separated by commas", "", samples},
      {"a time column and commas, the first column set aside", 2, true, "timed.csv",
       python + frames + "np.savetxt('{}', np.c_[np.arange(3) / 44100, x], delimiter=',')\"",
       "the values are separated by commas", "", samples},
      {"pandas with semicolons and a decimal comma", 2, false, "euro.csv",
       python + frames + "pd.DataFrame(x + 0.25, columns=['L', 'R']).to_csv('{}', index=False, sep=';', decimal=',')\"",
       "line 1 is a header row: 'L;R', and the values are separated by semicolons and written with a decimal comma",
       "", samples},
      {"numpy's savetxt with a header, a comment", 1, false, "commented.txt",
       python + frames + "np.savetxt('{}', x, fmt='%d', header='left right')\"",
       "line 1 is a comment: '# left right'", "", samples},
      {"sox's .dat", 2, false, "tone.dat", "sox '" + d + "/tone.wav' '{}'",
       "the text is sox's .dat: 8000 Hz, 2 channels after a time column", "", tone, 8000},
      {"UTF-16 LE with a byte-order mark", 1, false, "utf16le.txt",
       python + "open('{}', 'w', encoding='utf-16-le').write('\\ufeff1000\\t-2000\\n1500\\t-2500\\n-32768\\t32767\\n')\"",
       "the text is UTF-16 LE, with a byte-order mark", "", samples},
      {"UTF-16 BE with a byte-order mark", 2, false, "utf16be.txt",
       python + "open('{}', 'w', encoding='utf-16-be').write('\\ufeff1000\\t-2000\\n1500\\t-2500\\n-32768\\t32767\\n')\"",
       "the text is UTF-16 BE, with a byte-order mark", "", samples},
      {"UTF-16 LE without a mark", 1, false, "bare16.txt",
       python + "open('{}', 'w', encoding='utf-16-le').write('-1000\\n1500\\n')\"",
       "the text is UTF-16 LE, without a byte-order mark", "", {-1000, 1500}},
      // Near neighbours: no table.
      {"a lone word over numbers", 1, false, "word.txt", "printf 'hello\\n1\\n2\\n' > '{}'", "",
       "line 1: 'hello' is not a number"},
      {"1,5 alone", 2, false, "ambiguous.txt", "printf '1,5\\n2,5\\n' > '{}'", "", "line 1: '1,5' is not a number"},
      {"a 1,5 among points", 2, false, "points.txt", "printf '0.5\\n1,5\\n' > '{}'", "",
       "line 2: '1,5' is not a number"},
      {"a bad value amid numbers", 1, false, "amid.txt", "printf '1 2\\n3 4\\n5 x\\n7 8\\n' > '{}'", "",
       "line 3: 'x' is not a number"},
      {"binary junk: a WAV file", 1, false, "junk.txt", "cp '" + d + "/tone.wav' '{}'", "",
       "line 1: 'RIFFd' is not a number"},
      {"reals in the integer mode", 1, false, "reals.csv",
       python + frames + "pd.DataFrame(x + 0.25).to_csv('{}', index=False, sep=';', decimal=',')\"", "",
       "line 1: '0;1' is not a number"},
  };
  const char* modes[] = {"wav-to-ascii", "int-to-wav", "float-to-wav"};
  // Runs a command line that begins with "tolvane-cli ": its status.
  const auto run = [](const std::string& command) {
    EXPECT_EQ(command.rfind("tolvane-cli ", 0), 0u) << command;
    return RunSaidCommand(command);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string input = d + "/" + row.input;
    const std::string output = d + "/o.wav";
    std::string make = row.make;
    make.replace(make.find("{}"), 2, input);
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string command = std::string("tolvane-cli ") + modes[row.mode] + " --table" +
                                (row.ignore_first_column ? " --ignore-first-column" : "") + " '" + input + "' '" +
                                output + "'";
    const std::string window = row.met.empty() ? row.bad : row.met + "; " + command + " reads it";
    const std::string message =
        row.ignore_first_column ? "Invalid line 1 format - try processing with the first column!" : "Disk error";

    std::vector<std::string> args = {modes[row.mode], input, output};
    if (row.ignore_first_column) args.push_back("--ignore-first-column");
    const CliResult cli = RunCli(args);
    const std::string terminal = row.met.empty() ? input + " " + row.bad : input + ": " + window;
    EXPECT_EQ(cli.err, "tolvane-cli: " + terminal + "\n" + message + "\n");

    Choose(row.mode, input, output);
    if (form().CheckBox1->Checked != row.ignore_first_column) form().CheckBox1->UserClick();
    ui().Clear();
    Run();
    ASSERT_EQ(ui().messages.size(), 1u);
    EXPECT_EQ(ui().messages[0].text, message);
    EXPECT_EQ(ui().messages[0].detail, window);
    if (row.met.empty()) continue;
    ASSERT_EQ(run(command), 0) << command;
    const Bytes wav = ReadBytes(output);
    EXPECT_EQ(WavSamples(wav, channels), row.samples);
    EXPECT_EQ(Le32At(wav, 24), static_cast<uint32_t>(row.rate));
  }
}

// The window's command carries the rate chosen in its box, and the choice of
// the first column.
TEST_F(FailureReasonsTest, TheWindowsCommandHasItsChoices) {
  TempDir dir;
  WriteText(dir / "in.csv", "time,left\n0,1\n1,2\n");
  Choose(2, dir / "in.csv", dir / "o.wav");
  form().ComboBox2->UserSelect(3);  // 22050
  form().CheckBox1->UserClick();
  Run();
  ASSERT_EQ(ui().messages.size(), 1u);
  EXPECT_EQ(ui().messages[0].text, "Invalid line 1 format - try processing with the first column!");
  EXPECT_EQ(ui().messages[0].detail, "line 1 is a header row: 'time,left', and the values are separated by commas; "
                                     "tolvane-cli float-to-wav --table --rate 22050 --ignore-first-column " +
                                         (dir / "in.csv") + " " + (dir / "o.wav") + " reads it");
}

// A run that converts but notices something shows it in one box after it,
// the information icon, in the window's words; a clean run shows nothing.
TEST_F(FailureReasonsTest, WhatARunNoticedIsShownAfterIt) {
  TempDir dir;
  WriteBytes(dir / "mono.wav", MakeWav(1, 16, 44100, Ramp16(-5, 12, 1)));
  Choose(0, dir / "mono.wav", dir / "mono.txt");
  Run();
  ASSERT_TRUE(ui().messages.empty());
  for (const bool ignore_first_column : {false, true}) {
    Choose(2, dir / "mono.txt", dir / "o.wav");
    if (form().CheckBox1->Checked != ignore_first_column) form().CheckBox1->UserClick();
    ui().Clear();
    Run();
    if (ignore_first_column) {
      EXPECT_TRUE(ui().messages.empty());
      continue;
    }
    ASSERT_EQ(ui().messages.size(), 1u);
    EXPECT_EQ(ui().messages[0].caption, "Tolvane Converter");
    EXPECT_EQ(ui().messages[0].flags, vcl::MB_OK | vcl::MB_ICONINFORMATION);
    EXPECT_EQ(ui().messages[0].text,
              "The text converted, but:\n- the first column looks like times (0, 2.26757369614512E-0005, ...); is it "
              "a time column? tick \"Ignore first column of text file\"");
  }
}

// A run that succeeds shows nothing; a box without facts has no reason under it.
TEST_F(FailureReasonsTest, NoReasonWithoutFacts) {
  // No file is chosen, so the run ends at its first check, before the engine has met a failure it
  // could give a reason for.
  form().OkButton->Enabled = true;
  Run();
  ASSERT_EQ(ui().messages.size(), 1u);
  EXPECT_EQ(ui().messages[0].text, "No input file specified");
  EXPECT_EQ(ui().messages[0].detail, "");
}

}  // namespace
