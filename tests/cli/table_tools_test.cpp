// --table on texts that real tools wrote: pandas, numpy and Python's UTF-16,
// each compared with the samples the tool was given; sox's .dat, compared
// with sox's own reading of it.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"

using namespace testing_support;

namespace {

bool HasPandas() { return std::system("/usr/bin/python3 -c 'import numpy, pandas' 2>/dev/null") == 0; }

// Writes `script` and runs it in `dir` with the system's python3.
void RunPython(const TempDir& dir, const std::string& script) {
  WriteText(dir / "make.py", script);
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && /usr/bin/python3 make.py").c_str()), 0);
}

std::vector<int> Samples(const std::string& path) {
  int channels = 0;
  return WavSamples(ReadBytes(path), channels);
}

}  // namespace

// Each file the script writes, with the options that read it and the form
// said; every one holds the samples in samples.txt.
TEST(TableToolsTest, PandasNumpyAndUtf16ReadAsTheirSamples) {
  if (!HasPandas()) GTEST_SKIP() << "numpy or pandas is not installed";
  TempDir dir;
  RunPython(dir, R"(
import numpy as np, pandas as pd
rng = np.random.default_rng(7)
s = rng.integers(-32768, 32768, size=(500, 2))
s[0] = [-32768, 32767]
np.savetxt('samples.txt', s, fmt='%d')
pd.DataFrame(s, columns=['left', 'right']).to_csv('pandas.csv')
pd.DataFrame(s / 32768, columns=['left', 'right']).to_csv('european.csv', sep=';', decimal=',', index=False)
pd.DataFrame(s, columns=['left', 'right']).to_csv('quoted.csv', index=False, quoting=1)
np.savetxt('numpy.csv', s, fmt='%d', delimiter=',', header='left,right')
with open('utf16.txt', 'w', encoding='utf-16', newline='\r\n') as f:
    f.write('left\tright\n')
    for a, b in s: f.write('%d\t%d\n' % (a, b))
)");
  struct Row {
    std::string file;
    std::vector<std::string> args;
    std::string form;
  };
  const Row rows[] = {
      {"pandas.csv", {"int-to-wav", "--ignore-first-column"}, "','-separated, 1 header row passed over, 2 channels"},
      {"european.csv", {"float-to-wav", "--scale", "32768"},
       "';'-separated, decimal comma, 1 header row passed over, values x32768, 2 channels"},
      {"quoted.csv", {"int-to-wav"}, "','-separated, quoted values, 1 header row passed over, 2 channels"},
      {"numpy.csv", {"int-to-wav"}, "','-separated, 1 comment line passed over, 2 channels"},
      {"utf16.txt", {"int-to-wav"}, "UTF-16 LE, tab-separated, 1 header row passed over, 2 channels"},
  };
  ASSERT_EQ(RunCli({"int-to-wav", "--quiet", dir / "samples.txt", dir / "samples.wav"}).status, 0);
  const std::vector<int> samples = Samples(dir / "samples.wav");
  ASSERT_EQ(samples.size(), 1000u);
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--table", dir / row.file, dir / (row.file + ".wav")});
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.status, 0) << row.file << run.err;
    std::string said = "tolvane-cli: read as a table: ";
    said.append(row.form).append("\n");
    EXPECT_EQ(run.err, said) << row.file;
    EXPECT_EQ(Samples(dir / (row.file + ".wav")), samples) << row.file;
  }
}

// sox x.wav x.dat, then --table: x.wav's samples and rate, as sox's own
// reading of the .dat gives them.
TEST(TableToolsTest, SoxDatReadsAsSoxReadsIt) {
  if (!HasTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Row {
    int bits;
    int channels;
    int rate;
  };
  const Row rows[] = {{8, 1, 8000}, {8, 2, 11025}, {16, 1, 22050}, {16, 2, 44100}};
  TempDir dir;
  for (const Row& row : rows) {
    std::string base = "x";
    base.append(std::to_string(row.bits)).append("_").append(std::to_string(row.channels));
    const std::string name = dir / base;
    const std::string make = "sox -D -n -r " + std::to_string(row.rate) + " -b " + std::to_string(row.bits) + " -c " +
                             std::to_string(row.channels) + " '" + name + ".wav' synth 0.05 whitenoise vol 0.5 && " +
                             "sox '" + name + ".wav' '" + name + ".dat' && sox -D '" + name + ".dat' -b 16 '" + name +
                             ".sox.wav'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const CliResult run = RunCli({"float-to-wav", "--table", name + ".dat", name + ".wav.out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("read as a table: sox's .dat at " + std::to_string(row.rate) +
                           " Hz, its time column set aside"),
              std::string::npos)
        << run.err;
    const Bytes ours = ReadBytes(name + ".wav.out");
    const Bytes sox = ReadBytes(name + ".sox.wav");
    int ours_channels = 0, sox_channels = 0;
    EXPECT_EQ(WavSamples(ours, ours_channels), WavSamples(sox, sox_channels)) << name;
    EXPECT_EQ(ours_channels, row.channels);
    if (row.bits == 16) {
      EXPECT_EQ(WavSamples(ours, ours_channels), Samples(name + ".wav")) << name;
    }
    EXPECT_EQ(Le32At(ours, 24), static_cast<uint32_t>(row.rate));
    // --rate wins over the header.
    const CliResult given = RunCli({"float-to-wav", "--quiet", "--table", "--rate", "1000", name + ".dat", name + ".r"});
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(Le32At(ReadBytes(name + ".r"), 24), 1000u);
  }
}
