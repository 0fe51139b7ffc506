// Texts that convert but not as their writer meant, made by the tools that
// make them: tolvane-cli warns of each and names the way to read it right,
// and that way reads it as the tool itself does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;

namespace {

const std::string Warning = "tolvane-cli: warning: ";

void Shell(const std::string& command) { ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command; }

Bytes DataOf(const std::string& wav) {
  const Bytes bytes = ReadBytes(wav);
  return Bytes(bytes.begin() + 44, bytes.end());
}

// sox's .dat holds values on its +-1 scale: read as they stand they round to
// silence, which is told; --scale 32768 reads them as sox reads its own file,
// and gives the samples sox wrote them from.
TEST(NoticedTest, SoxsDatOnItsScale) {
  if (!HasTool("sox")) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  Shell("sox -V1 -n -r 8000 -c 2 -b 16 " + (dir / "s.wav") + " synth 0.5 sine 440 pinknoise vol 0.9");
  Shell("sox -V1 " + (dir / "s.wav") + " " + (dir / "s.dat"));
  Shell("sox -V1 -D " + (dir / "s.dat") + " -b 16 " + (dir / "sox.wav"));
  Shell("grep -v '^;' " + (dir / "s.dat") + " > " + (dir / "values.txt"));

  const CliResult plain = RunCli({"float-to-wav", "--ignore-first-column", "--rate", "8000", dir / "values.txt",
                                  dir / "plain.wav"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, Warning +
                           "every value lies within -1..1, as on the \u00b11 scale of sox or Audacity; they round to "
                           "-1, 0 or 1 here; try --scale 32768\n");

  const CliResult scaled = RunCli({"float-to-wav", "--ignore-first-column", "--rate", "8000", "--scale", "32768",
                                   dir / "values.txt", dir / "scaled.wav"});
  EXPECT_EQ(scaled.status, 0);
  EXPECT_EQ(scaled.err, "");
  EXPECT_EQ(DataOf(dir / "scaled.wav"), DataOf(dir / "sox.wav"));
  EXPECT_EQ(DataOf(dir / "scaled.wav"), DataOf(dir / "s.wav"));
}

// A mono text that wav-to-ascii wrote, its time read as a channel: the real
// mode warns, the integer mode's reason says to set the column aside.
TEST(NoticedTest, OwnMonoTextWithoutTheFirstColumnSetAside) {
  if (!HasTool("sox")) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  Shell("sox -V1 -n -r 44100 -c 1 -b 16 " + (dir / "m.wav") + " synth 0.1 sine 440");
  ASSERT_EQ(RunCli({"wav-to-ascii", dir / "m.wav", dir / "m.txt"}).status, 0);
  const CliResult real = RunCli({"float-to-wav", dir / "m.txt", dir / "o.wav"});
  EXPECT_EQ(real.status, 0);
  EXPECT_EQ(real.err, Warning +
                          "the first column looks like times (0, 2.26757369614512E-0005, ...); is it a time column? "
                          "try --ignore-first-column\n");
  const CliResult integer = RunCli({"int-to-wav", dir / "m.txt", dir / "o.wav"});
  EXPECT_EQ(integer.status, 1);
  EXPECT_EQ(integer.err, "tolvane-cli: " + (dir / "m.txt") +
                             " line 1: '0.00000000000000E+0000' is a time, not a sample value: set the first column "
                             "aside with --ignore-first-column\nDisk error\n");
  const CliResult right = RunCli({"float-to-wav", "--ignore-first-column", dir / "m.txt", dir / "o.wav"});
  EXPECT_EQ(right.err, "");
  EXPECT_EQ(DataOf(dir / "o.wav"), DataOf(dir / "m.wav"));
}

// pandas writes a NaN as an empty cell: that line has one value where line 1
// has two, and every frame after it is shifted; numpy's stereo text, with no
// time column, read as if its first column were times, does not rise.
TEST(NoticedTest, TablesOfPandasAndNumpy) {
  if (!HasPythonModules("numpy, pandas")) {
    GTEST_SKIP() << "numpy or pandas is not installed";
  }
  TempDir dir;
  Shell("/usr/bin/python3 -c \"import numpy as np, pandas as pd; "
        "v = np.array([[100, -100], [200, np.nan], [300, -300], [400, -400], [500, -500]]); "
        "pd.DataFrame(v).to_csv('" + (dir / "nan.txt") + "', sep='\\t', index=False, header=False, "
        "float_format='%.0f')\"");
  const CliResult nan = RunCli({"int-to-wav", dir / "nan.txt", dir / "o.wav"});
  EXPECT_EQ(nan.status, 0) << nan.err;
  EXPECT_EQ(nan.err, Warning +
                         "line 2 has 1 value where line 1 has 2; from there on each frame takes its values across the "
                         "line end\n");

  Shell("/usr/bin/python3 -c \"import numpy as np; "
        "np.savetxt('" + (dir / "stereo.txt") + "', [[5, 1], [7, 2], [6, 3], [9, 4]], fmt='%d')\"");
  const CliResult timed = RunCli({"int-to-wav", "--ignore-first-column", dir / "stereo.txt", dir / "o.wav"});
  EXPECT_EQ(timed.status, 0);
  EXPECT_EQ(timed.err, Warning + "the first column set aside does not rise (line 3: 6 after 7); is it a time column?\n");
}

// --clip makes a value past either end that end, and counts them; --scale
// takes part only in float-to-wav, and a factor must be a real other than 0.
TEST(NoticedTest, ClipAndScaleOptions) {
  TempDir dir;
  WriteText(dir / "loud.txt", "0\n40000\n-40000\n32767\n-32768\n70000\n");
  const CliResult clipped = RunCli({"int-to-wav", "--clip", dir / "loud.txt", dir / "o.wav"});
  EXPECT_EQ(clipped.status, 0);
  EXPECT_EQ(DataOf(dir / "o.wav"), Bytes({0, 0, 0xFF, 0x7F, 0, 0x80, 0xFF, 0x7F, 0, 0x80, 0xFF, 0x7F}));
  EXPECT_EQ(clipped.err, Warning +
                             "3 values lay outside -32768..32767 and were clipped to its ends; the first, 40000 on line "
                             "2, became 32767\n");
  WriteText(dir / "half.txt", "0.5\n-1\n1\n0.00001\n");
  const CliResult scaled = RunCli({"float-to-wav", "--clip", "--scale=32768", dir / "half.txt", dir / "o.wav"});
  EXPECT_EQ(scaled.status, 0);
  EXPECT_EQ(DataOf(dir / "o.wav"), Bytes({0, 0x40, 0, 0x80, 0xFF, 0x7F, 0, 0}));
  EXPECT_EQ(scaled.err, Warning + "a value lay outside -32768..32767 and was clipped: 32768 on line 3 became 32767\n");
  for (const auto& [args, problem] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"int-to-wav", "--scale", "2"}, "--scale is for float-to-wav"},
           {{"wav-to-ascii", "--clip"}, "--clip is for int-to-wav and float-to-wav"},
           {{"float-to-wav", "--scale", "0"}, "unsupported scale '0': give a real number other than 0, such as 32768"},
           {{"float-to-wav", "--scale", "x"}, "unsupported scale 'x': give a real number other than 0, such as 32768"},
       }) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {dir / "half.txt", dir / "o.wav"});
    const CliResult refused = RunCli(all);
    EXPECT_EQ(refused.status, 2) << problem;
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')), "tolvane-cli: " + problem);
  }
}

}  // namespace
