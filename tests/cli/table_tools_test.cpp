// --table on texts that real tools wrote: pandas, numpy and Python's UTF-16,
// each compared with the samples the tool was given; sox's .dat, compared
// with sox's own reading of it; LibreOffice's sheets in English and German,
// R's and Octave's tables, compared with numpy's reading of them. And
// LibreOffice opening the tables that wav-to-ascii --table writes.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"

using namespace testing_support;

namespace {

bool HasPandas() { return HasPythonModules("numpy, pandas"); }

// Writes `script` and runs it in `dir` with the system's python3.
void RunPython(const TempDir& dir, const std::string& script) {
  WriteText(dir / "make.py", script);
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && /usr/bin/python3 make.py").c_str()), 0);
}

std::vector<int> Samples(const std::string& path) {
  int channels = 0;
  return WavSamples(ReadBytes(path), channels);
}

// The programs that scripts/deps.sh test installs for these tests: a missing
// one fails them, since CI has every one.
void ExpectInstalled(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    EXPECT_TRUE(HasTool(tool)) << tool << " is missing: bash scripts/deps.sh test installs it";
  }
  EXPECT_EQ(std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null"), 0)
      << "numpy is missing: bash scripts/deps.sh test installs it";
}

// Runs `command` under bash in `dir`, whose home and LibreOffice profile are
// fresh folders in `dir`, with $CLI the CLI, $TABLES the tables script and
// $LO LibreOffice without a window; its status, stderr kept in dir/err.
int Shell(const TempDir& dir, const std::string& command) {
  const std::string script = "cd '" + dir.path() + "' && export HOME=\"$PWD/home\" && mkdir -p home && CLI='" +
                             TOLVANE_CLI + "' && TABLES='/usr/bin/python3 " + TOLVANE_TOOL_TABLES +
                             "' && LO=\"soffice --headless --norestore -env:UserInstallation=file://$PWD/profile\"" +
                             " && " + command;
  WriteText(dir / "script.sh", script + "\n");
  const int status = std::system(("bash '" + (dir / "script.sh") + "' 2>'" + (dir / "err") + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// LibreOffice under a locale, the locale's data whether or not the system has
// it: "en_US" or "de_DE".
std::string Office(const std::string& locale) {
  return "env LC_ALL=" + locale + ".UTF-8 LANG=" + locale + ".UTF-8 $LO";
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

// Each table a tool wrote from the same values (reals in quarters, a header
// row in the sheet), the options that read it and the form said; each must
// give the samples of numpy's reading of the same text, rounded to the nearest,
// ties to even. LibreOffice saves the sheet as Text CSV twice, in one start
// each: in English, commas and a point; in German, semicolons and a decimal
// comma, as a German user's Calc saves it.
TEST(TableToolsTest, LibreOfficeRAndOctaveTablesReadAsNumpyReadsThem) {
  ExpectInstalled({"soffice", "Rscript", "octave-cli"});
  TempDir dir;
  RunPython(dir, R"(
import numpy as np
rng = np.random.default_rng(11)
q = rng.integers(-131072, 131068, size=(300, 2))
q[0] = [-131072, 131068]
np.savetxt('values.txt', q / 4, fmt='%.2f')
)");
  const std::string make =
      "$TABLES sheet sheet.fods values.txt && " + Office("en_US") +
      " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir en sheet.fods >/dev/null && " +
      Office("de_DE") +
      " --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1' --outdir de sheet.fods >/dev/null && "
      "Rscript -e 'd <- read.table(\"values.txt\", col.names = c(\"left\", \"right\")); "
      "write.csv(d, \"r.csv\"); write.csv2(d, \"r2.csv\")' && "
      "octave-cli --norc -q --eval 'csvwrite(\"octave.csv\", load(\"values.txt\"))'";
  ASSERT_EQ(Shell(dir, make), 0) << ReadText(dir / "err");
  struct Row {
    std::string file;
    std::string numpy;  // how numpy reads it: separator, decimal mark, header rows, first column set aside
    std::vector<std::string> args;
    std::string form;
  };
  const Row rows[] = {
      {"en/sheet.csv", ", . 1 0", {}, "','-separated, 1 header row passed over, 2 channels"},
      {"de/sheet.csv", "';' , 1 0", {}, "';'-separated, decimal comma, 1 header row passed over, 2 channels"},
      {"r.csv", ", . 1 1", {"--ignore-first-column"},
       "','-separated, quoted values, 1 header row passed over, 2 channels"},
      {"r2.csv", "';' , 1 1", {"--ignore-first-column"},
       "';'-separated, decimal comma, quoted values, 1 header row passed over, 2 channels"},
      {"octave.csv", ", . 0 0", {}, "','-separated, 2 channels"},
  };
  for (const Row& row : rows) {
    const std::string file = dir / row.file;
    ASSERT_EQ(Shell(dir, "$TABLES expect " + row.file + " " + row.numpy + " " + row.file + ".numpy"), 0)
        << row.file << ReadText(dir / "err");
    ASSERT_EQ(RunCli({"int-to-wav", "--quiet", file + ".numpy", file + ".numpy.wav"}).status, 0) << row.file;
    std::vector<std::string> args = {"float-to-wav", "--table"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.insert(args.end(), {file, file + ".wav"});
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.status, 0) << row.file << run.err;
    EXPECT_EQ(run.err, "tolvane-cli: read as a table: " + row.form + "\n") << row.file;
    const std::vector<int> numpy = Samples(file + ".numpy.wav");
    EXPECT_EQ(numpy.size(), 600u) << row.file;
    EXPECT_EQ(Samples(file + ".wav"), numpy) << row.file;
  }
}

// wav-to-ascii --table's tables of real files opened in LibreOffice: csv in
// English, csv-semicolon in German (one start each, for all their files),
// both saved as a sheet. Every value must be a number in a cell of its own,
// the very double numpy reads from the same text: the time, 16-bit values,
// and floats with their decimal comma.
TEST(TableToolsTest, LibreOfficeOpensOurTablesAValueInEachCell) {
  ExpectInstalled({"soffice", "sox"});
  TempDir dir;
  const std::string make =
      "sox -D -n -r 8000 -b 16 -c 2 s16.wav synth 0.2 sine 440 pinknoise vol 0.9 && "
      "sox -D -n -r 44100 -e float -b 32 -c 2 float.wav synth 0.1 sine 440 pinknoise vol 0.9 && "
      "sox -D -n -r 48000 -b 24 -c 3 s24.wav synth 0.05 sine 440 pinknoise vol 0.9 && "
      "for n in s16 float s24; do $CLI wav-to-ascii --native --table csv $n.wav $n.csv && "
      "$CLI wav-to-ascii --native --table csv-semicolon $n.wav $n.semi.csv || exit 1; done && " +
      Office("en_US") +
      " --infilter='Text - txt - csv (StarCalc):44,34,76,1' --convert-to fods --outdir en s16.csv float.csv s24.csv"
      " >/dev/null && " +
      Office("de_DE") +
      " --infilter='Text - txt - csv (StarCalc):59,34,76,1' --convert-to fods --outdir de s16.semi.csv"
      " float.semi.csv s24.semi.csv >/dev/null";
  ASSERT_EQ(Shell(dir, make), 0) << ReadText(dir / "err");
  for (const std::string name : {"s16", "float", "s24"}) {
    EXPECT_EQ(Shell(dir, "$TABLES cells en/" + name + ".fods " + name + ".csv , . >&2"), 0)
        << name << ".csv: " << ReadText(dir / "err");
    EXPECT_EQ(Shell(dir, "$TABLES cells de/" + name + ".semi.fods " + name + ".semi.csv ';' , >&2"), 0)
        << name << ".semi.csv: " << ReadText(dir / "err");
  }
}
