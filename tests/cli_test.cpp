// tolvane-cli end to end: its argument contract, and the window's messages on
// stderr for failed conversions.
#include "tests/support/TestSupport.h"

using namespace testing_support;

// Runs tolvane-cli on good and bad arguments and files, and checks its exit status, both streams
// and the text it writes. Status 0 is success or help, 1 a failed conversion, 2 refused arguments.
// Tests that need files build them in their own TempDir, so they share no state.
TEST(CliTest, ArgumentContract) {
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  const Row rows[] = {
      {{"--help"}, 0},
      {{}, 2},
      {{"mp3-to-ascii", "a", "b"}, 2},
      {{"int-to-wav", "--rate", "12345", "a", "b"}, 2},
      {{"int-to-wav", "--rate"}, 2},
      {{"float-to-wav", "a"}, 2},
      {{"float-to-wav", "a", "b", "c"}, 2},
      {{"wav-to-ascii", "--rate", "44100", "a", "b"}, 2},
      {{"wav-to-ascii", "--verbose", "a", "b"}, 2},
  };
  for (const auto& row : rows) {
    CliResult result = RunCli(row.args);
    std::string shown = row.args.empty() ? "(none)" : row.args[0];
    EXPECT_EQ(result.status, row.status) << shown;
    // Help that was asked for goes to stdout; usage after refused arguments goes to stderr.
    const std::string& usage_stream = row.status == 0 ? result.out : result.err;
    EXPECT_NE(usage_stream.find("usage: tolvane-cli"), std::string::npos) << shown;
  }
}

TEST(CliTest, FailuresEndWithTheWindowsMessage) {
  TempDir dir;
  Bytes bad_rate = MakeWav(1, 16, 0, {1, 2});
  WriteBytes(dir / "rate0.wav", bad_rate);
  WriteBytes(dir / "riff.wav", Bytes{'R', 'I', 'F', 'X'});
  WriteBytes(dir / "mono8.wav", MakeWav(1, 8, 8000, {1}));
  // Declares 256 * 1024 * 1024 + 1 bytes, one over the limit, though only two follow.
  WriteBytes(dir / "big.wav", MakeWav(1, 8, 8000, {1, 2}, 268435457));
  Bytes cut = MakeWav(1, 16, 8000, {1, 2});
  // The size field is bytes 40 to 43; its low half stays and still reads as 2, which passes, so
  // the failure comes from the short read.
  cut.resize(42);
  WriteBytes(dir / "cut.wav", cut);
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const Row rows[] = {
      {{"wav-to-ascii", dir / "none.wav", dir / "o.txt"}, "Input file doesn't exist any more"},
      {{"wav-to-ascii", dir / "riff.wav", dir / "o.txt"}, "Not a valid PCM WAV file"},
      {{"wav-to-ascii", dir / "rate0.wav", dir / "o.txt"}, "Invalid frequency"},
      {{"wav-to-ascii", dir / "mono8.wav", dir / "o.txt"}, "Invalid number of samples"},
      {{"wav-to-ascii", dir / "big.wav", dir / "o.txt"}, "No more than 256 Mb, please"},
      {{"wav-to-ascii", dir / "cut.wav", dir / "o.txt"}, "Disk error"},
      {{"int-to-wav", dir.path(), dir / "o.wav"}, "Input file doesn't exist any more"},
  };
  for (const auto& row : rows) {
    CliResult result = RunCli(row.args);
    EXPECT_EQ(result.status, 1) << row.message;
    // Compared whole, since a failing input puts nothing else on stderr; an output that cannot be
    // written adds a line before the message.
    EXPECT_EQ(result.err, row.message + "\n") << row.message;
  }
}

TEST(CliTest, SuccessIsSilent) {
  TempDir dir;
  WriteBytes(dir / "in.wav", MakeWav(2, 16, 44100, {0xF4, 0xFF, 7, 0, 0, 0, 3, 0}));
  CliResult result = RunCli({"wav-to-ascii", dir / "in.wav", dir / "out.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
}

// The CLI is the engine and the file layer only: it links no Qt and runs where
// there is no display and no Qt plugin at all.
TEST(CliTest, RunsWithoutDisplayOrQt) {
  TempDir dir;
  const std::string libraries = dir / "ldd";
  // Fatal, because an empty listing would hold no "Qt" either and pass the next check.
  ASSERT_EQ(std::system(("ldd " + std::string(TOLVANE_CLI) + " >" + libraries).c_str()), 0);
  EXPECT_EQ(ReadText(libraries).find("Qt"), std::string::npos) << ReadText(libraries);

  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, {7, 0, 0xF9, 0xFF}));
  // env -i drops the inherited environment, DISPLAY included.
  const std::string command = "env -i QT_PLUGIN_PATH=" + (dir / "none") + " QT_QPA_PLATFORM=none " +
                              TOLVANE_CLI + " wav-to-ascii " + (dir / "in.wav") + " " + (dir / "out.txt");
  EXPECT_EQ(std::system(command.c_str()), 0);
  // Frame 1 falls at 1/8000 = 0.000125 s, and the bytes F9 FF are -7 as a little-endian 16-bit
  // sample.
  EXPECT_EQ(ReadText(dir / "out.txt"),
            " 0.00000000000000E+0000\t7\r\n 1.25000000000000E-0004\t-7\r\n");
}
