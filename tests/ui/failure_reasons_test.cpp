// Why a run failed, told the same way by both front ends: every kind of
// failure the engine records, run once through tolvane-cli (its reason line,
// then the window's message) and once through the window (its box: the
// message, and under it the same reason in the window's words, which name a
// file by its name and point to no option of the CLI).
#include <string>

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
  form().OkButton->Enabled = true;
  Run();
  ASSERT_EQ(ui().messages.size(), 1u);
  EXPECT_EQ(ui().messages[0].text, "No input file specified");
  EXPECT_EQ(ui().messages[0].detail, "");
}

}  // namespace
