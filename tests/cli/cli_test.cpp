// tolvane-cli end to end: its argument contract; the window's messages on
// stderr for failed conversions, each after a line that says what failed and
// where; any rate, also the one the text tells; WAV files beyond 256 MiB;
// progress on a terminal; the help and the man page.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"

using namespace testing_support;

namespace {

// A canonical header with `chunk` (tag and contents) inserted at `at`.
Bytes WithChunk(Bytes wav, size_t at, const std::string& tag, size_t contents) {
  Bytes chunk(tag.begin(), tag.end());
  chunk.resize(8 + contents, 'x');
  PutLe32(chunk, 4, static_cast<uint32_t>(contents));
  wav.insert(wav.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
  return wav;
}

}  // namespace

// Every row: the status, and a text that the stream it is printed on (stdout
// for help and version, else stderr) must hold. Help and version count only
// before "--"; options stand anywhere, before the mode too.
TEST(CliTest, ArgumentContract) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string shown;
  };
  const std::string version = "tolvane-cli " TOLVANE_VERSION "\n";
  const Row rows[] = {
      {{"--help"}, 0, "usage: tolvane-cli"},
      {{"-h"}, 0, "usage: tolvane-cli"},
      {{"wav-to-ascii", "a", "b", "--help"}, 0, "--no-size-limit"},
      {{"--version"}, 0, version},
      {{"int-to-wav", "a", "--version", "b"}, 0, version},
      {{}, 2, "tolvane-cli: no mode given\nusage: tolvane-cli"},
      {{"--"}, 2, "no mode given"},
      {{"mp3-to-ascii", "a", "b"}, 2,
       "tolvane-cli: unknown mode 'mp3-to-ascii': the modes are wav-to-ascii, int-to-wav and float-to-wav\n"},
      {{"wav2ascii", "a", "b"}, 2, "unknown mode 'wav2ascii': the modes are wav-to-ascii, int-to-wav and"},
      {{"int-to-wav", "--rate", "0", "a", "b"}, 2, "unsupported rate '0'"},
      {{"int-to-wav", "--rate", "-1", "a", "b"}, 2, "unsupported rate '-1'"},
      {{"int-to-wav", "--rate", "1073741824", "a", "b"}, 2, "unsupported rate '1073741824'"},
      {{"int-to-wav", "--rate=44100.0", "a", "b"}, 2, "unsupported rate '44100.0'"},
      {{"int-to-wav", "--rate=", "a", "b"}, 2, "unsupported rate ''"},
      {{"int-to-wav", "--rate"}, 2, "--rate needs a value"},
      {{"float-to-wav", "--rate", "from-text", "a", "b"}, 2, "--rate from-text needs --ignore-first-column"},
      {{"float-to-wav", "a"}, 2, "give exactly one INPUT and one OUTPUT"},
      {{"float-to-wav", "a", "b", "c"}, 2, "give exactly one INPUT and one OUTPUT"},
      {{"wav-to-ascii", "--rate", "44100", "a", "b"}, 2, "--rate is for int-to-wav and float-to-wav"},
      {{"wav-to-ascii", "--ignore-first-column", "a", "b"}, 2, "--ignore-first-column is for"},
      {{"int-to-wav", "--no-size-limit", "a", "b"}, 2, "--no-size-limit is for wav-to-ascii"},
      {{"float-to-wav", "--native", "--scale", "2", "--float", "a", "b"}, 2, "--scale is for integer samples"},
      {{"wav-to-ascii", "--native", "a", "b", "--native"}, 2, "--native is given twice"},
      {{"wav-to-ascii", "--verbose", "a", "b"}, 2, "unknown option '--verbose'"},
      {{"int-to-wav", "--threads", "0", "a", "b"}, 2, "unsupported thread count '0'"},
      {{"wav-to-ascii", "--threads=257", "a", "b"}, 2, "unsupported thread count '257'"},
      {{"wav-to-ascii", "--threads=2x", "a", "b"}, 2, "unsupported thread count '2x'"},
      {{"wav-to-ascii", "a", "b", "--threads"}, 2, "--threads needs a value"},
      {{"int-to-wav", "--threads=2", "--threads", "2", "a", "b"}, 2, "--threads is given twice"},
      {{"wav-to-ascii", "a", "b", "--", "--help"}, 2, "give exactly one INPUT and one OUTPUT"},
      // Past the options, each of these is a path that names no file.
      {{"wav-to-ascii", "--", "-h", "b"}, 1, "cannot open the input -h: No such file or directory\n"},
      {{"--quiet", "int-to-wav", "--rate", "12345", "--", "--version", "b"}, 1, "cannot open the input --version"},
      {{"float-to-wav", "--", "./-", "b"}, 1, "cannot open the input ./-:"},
      // Each option once.
      {{"int-to-wav", "--rate", "8000", "a", "b", "--rate=8000"}, 2, "tolvane-cli: --rate is given twice\n"},
      {{"int-to-wav", "--rate", "8000", "--rate"}, 2, "--rate is given twice"},
      {{"--quiet", "wav-to-ascii", "a", "b", "--quiet"}, 2, "--quiet is given twice"},
      {{"int-to-wav", "--bits", "24", "a", "b"}, 2, "--bits needs --native"},
      {{"float-to-wav", "--float", "a", "b"}, 2, "--float needs --native"},
      {{"int-to-wav", "--native", "--float", "a", "b"}, 2, "--float is for float-to-wav"},
      {{"wav-to-ascii", "--bits", "24", "a", "b"}, 2, "--bits is for int-to-wav and float-to-wav"},
      {{"int-to-wav", "--native", "--bits", "12", "a", "b"}, 2, "unsupported width '12': give 8, 16, 24 or 32 bits"},
      {{"int-to-wav", "--native", "--bits=64", "a", "b"}, 2, "unsupported width '64': give 8, 16, 24 or 32 bits"},
      {{"float-to-wav", "--native", "--float", "--bits", "16", "a", "b"}, 2,
       "unsupported width '16': give 32 or 64 bits"},
      {{"int-to-wav", "--native", "--bits", "8", "--bits=8", "a", "b"}, 2, "--bits is given twice"},
      {{"int-to-wav", "--native", "--bits"}, 2, "--bits needs a value"},
      {{"float-to-wav", "--native", "--float", "--float", "a", "b"}, 2, "--float is given twice"},
      {{"wav-to-ascii", "--no-size-limit", "--no-size-limit", "a", "b"}, 2, "--no-size-limit is given twice"},
      {{"int-to-wav", "--ignore-first-column", "a", "b", "--ignore-first-column"}, 2,
       "--ignore-first-column is given twice"},
  };
  for (const auto& row : rows) {
    const CliResult result = RunCli(row.args);
    std::string name;
    for (const auto& arg : row.args) name += arg + " ";
    EXPECT_EQ(result.status, row.status) << name;
    const std::string& stream = row.status == 0 ? result.out : result.err;
    EXPECT_NE(stream.find(row.shown), std::string::npos) << name << "\n" << stream;
    if (row.status == 0) {
      EXPECT_EQ(result.err, "") << name;
    }
    if (row.status == 2) {
      EXPECT_TRUE(result.err.ends_with("\nTry 'tolvane-cli --help'.\n")) << name << "\n" << result.err;
    }
  }
}

TEST(CliTest, OptionsBeforeOrAfterThePaths) {
  TempDir dir;
  WriteText(dir / "in.txt", " 0.0\t-12\r\n 1e-4\t300\r\n");
  const std::vector<std::vector<std::string>> lines = {
      {"int-to-wav", "--rate", "8000", "--ignore-first-column", dir / "in.txt", dir / "a.wav"},
      {"--quiet", "int-to-wav", dir / "in.txt", "--rate=8000", dir / "b.wav", "--ignore-first-column"},
      {"int-to-wav", dir / "in.txt", dir / "c.wav", "--ignore-first-column", "--rate", "8000", "--"},
  };
  for (const auto& args : lines) {
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.status, 0) << args.back() << result.err;
    EXPECT_EQ(result.err + result.out, "");
  }
  EXPECT_EQ(ReadBytes(dir / "a.wav"), MakeWav(1, 16, 8000, {0xF4, 0xFF, 0x2C, 0x01}));
  EXPECT_EQ(ReadBytes(dir / "b.wav"), ReadBytes(dir / "a.wav"));
  EXPECT_EQ(ReadBytes(dir / "c.wav"), ReadBytes(dir / "a.wav"));
}

// --threads changes how the work is shared out, never the result: a WAV of
// many chunks to text and back on one thread, on three, and on the default.
TEST(CliTest, AnyNumberOfThreadsGivesTheSameFiles) {
  TempDir dir;
  Bytes samples(400000);
  uint32_t noise = 1;
  for (auto& byte : samples) byte = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
  WriteBytes(dir / "in.wav", MakeWav(2, 16, 44100, samples));
  for (const std::string threads : {"1", "3", ""}) {
    const std::string text = dir / ("text" + threads), wav = dir / ("wav" + threads);
    std::vector<std::string> there = {"wav-to-ascii", dir / "in.wav", text};
    std::vector<std::string> back = {"float-to-wav", "--ignore-first-column", text, wav};
    if (!threads.empty()) {
      there.push_back("--threads=" + threads);
      back.insert(back.begin() + 1, {"--threads", threads});
    }
    for (const auto& args : {there, back}) {
      const CliResult result = RunCli(args);
      EXPECT_EQ(result.status, 0) << threads << result.err;
    }
    EXPECT_EQ(ReadBytes(text), ReadBytes(dir / "text1")) << threads;
    EXPECT_EQ(ReadBytes(wav), ReadBytes(dir / "in.wav")) << threads;
  }
}

// A failure ends with the window's message as the last line, and the line
// before it says what failed and where: the file and the system's reason, the
// physical line and the value, the line 1 that was refused, or what a refused
// WAV file is. Without any new option the status is 1, as always.
TEST(CliTest, FailuresSayWhatAndWhereThenTheWindowsMessage) {
  TempDir dir;
  const std::string d = dir.path();
  WriteBytes(dir / "rate0.wav", MakeWav(1, 16, 0, {1, 2}));
  WriteBytes(dir / "riff.wav", Bytes{'R', 'I', 'F', 'X'});
  WriteBytes(dir / "mono8.wav", MakeWav(1, 8, 8000, {1}));
  WriteBytes(dir / "empty.wav", MakeWav(2, 16, 8000, {}));
  WriteBytes(dir / "big.wav", MakeWav(1, 8, 8000, {1, 2}, 268435457));
  WriteBytes(dir / "3gib.wav", MakeWav(1, 8, 8000, {1, 2}, 3221225472));
  WriteBytes(dir / "short.wav", MakeWav(1, 16, 8000, Ramp16(0, 20000, 1), 100000));
  WriteBytes(dir / "two-chunks.wav", MakeWav(1, 16, 8000, Ramp16(0, 32768, 1)));
  Bytes cut = MakeWav(1, 16, 8000, {1, 2});
  cut.resize(42);
  WriteBytes(dir / "cut.wav", cut);
  Bytes bits24 = MakeWav(1, 16, 8000, {1, 2, 3});
  PutLe16(bits24, 34, 24);
  WriteBytes(dir / "bits24.wav", bits24);
  Bytes six = MakeWav(1, 16, 8000, Bytes(12, 0));
  PutLe16(six, 22, 6);
  WriteBytes(dir / "six.wav", six);
  // A chunk before the fmt chunk, or before a far data chunk, whose tag is no
  // printable text: no chunk the converter follows.
  Bytes list_first = WithChunk(MakeWav(1, 16, 8000, {1, 2}), 12, "LIS\x7f", 26);
  WriteBytes(dir / "list-first.wav", list_first);
  WriteBytes(dir / "far-data.wav", WithChunk(MakeWav(1, 16, 8000, {1, 2}), 36, "LIS\x7f", 400));
  Bytes late_fmt = MakeWav(1, 16, 8000, {1, 2});  // the fmt chunk moved after the data chunk
  std::rotate(late_fmt.begin() + 12, late_fmt.begin() + 36, late_fmt.end());
  WriteBytes(dir / "late-fmt.wav", late_fmt);
  Bytes no_data = MakeWav(1, 16, 8000, {});
  no_data.resize(36);
  WriteBytes(dir / "no-data.wav", no_data);
  WriteBytes(dir / "good.wav", MakeWav(1, 16, 8000, {1, 0}));
  WriteText(dir / "good.txt", "1\n2\n");
  WriteText(dir / "read-only.txt", "kept");
  ::chmod((dir / "read-only.txt").c_str(), 0444);
  WriteText(dir / "crlf.txt", "1 2\r\n3 4\r\n5 1,5\r\n");
  WriteText(dir / "crlf-word.txt", "1 2\r\n3 4\r\n5 abc\r\n");
  WriteText(dir / "blank-lines.txt", "1\n\n\n2\n\nabc\n");
  WriteText(dir / "lone-cr.txt", "1 2\r\n3\rabc 4\n");
  WriteText(dir / "header-row.txt", "time,left\n0,1\n");
  WriteText(dir / "timed.txt", " 0.0\t1\r\n x\t2\r\n");
  WriteText(dir / "real.txt", "1\n1.5\n");
  WriteText(dir / "wide.txt", "1\n2147483648\n");
  WriteText(dir / "huge-real.txt", "1\n2\n1e300\n");
  WriteText(dir / "long-token.txt", "1\n" + std::string(30, 'a') + "\n");
  WriteText(dir / "long-line.txt", std::string(200, '7') + "\n");
  WriteText(dir / "empty.txt", "");
  WriteText(dir / "one-column.txt", "0.5\n");

  struct Row {
    std::vector<std::string> args;
    std::string reason;
    std::string message;
  };
  const Row rows[] = {
      // Files that cannot be opened, created, read or written.
      {{"wav-to-ascii", d + "/none.wav", d + "/o.txt"},
       "cannot open the input " + d + "/none.wav: No such file or directory", "Input file doesn't exist any more"},
      {{"int-to-wav", d, d + "/o.wav"}, "cannot open the input " + d + ": Is a directory",
       "Input file doesn't exist any more"},
      {{"float-to-wav", "/dev/zero", d + "/o.wav"}, "cannot open the input /dev/zero: it is no regular file",
       "Input file doesn't exist any more"},
      {{"wav-to-ascii", d + "/good.wav", d + "/missing/o.txt"},
       "cannot create the output " + d + "/missing/o.txt: No such file or directory", "Disk error"},
      {{"int-to-wav", d + "/good.txt", d + "/missing/o.wav"},
       "cannot create the output " + d + "/missing/o.wav: No such file or directory", "Disk error"},
      {{"int-to-wav", d + "/good.txt", d + "/read-only.txt"},
       "cannot create the output " + d + "/read-only.txt: Permission denied", "Disk error"},
      {{"wav-to-ascii", d + "/good.wav", d + "/good.wav"},
       "cannot create the output " + d +
           "/good.wav: it is open for reading (it is the input, or another program reads it)",
       "Disk error"},
      {{"wav-to-ascii", d + "/two-chunks.wav", "/dev/full"},
       "cannot write the output /dev/full: No space left on device", "Disk error reading input file 1 28"},
      {{"wav-to-ascii", d + "/good.wav", "/dev/full"}, "cannot write the output /dev/full: No space left on device",
       "Disk error"},
      {{"float-to-wav", d + "/good.txt", "/dev/full"}, "cannot write the output /dev/full: No space left on device",
       "Disk error"},
      {{"wav-to-ascii", d + "/short.wav", d + "/o.txt"},
       d + "/short.wav ends before the 100000 bytes of samples its header promises (the file is 40044 bytes long)",
       "Disk error reading input file 1 100"},
      // Values that do not convert, on their physical lines.
      {{"float-to-wav", d + "/crlf-word.txt", d + "/o.wav"}, d + "/crlf-word.txt line 3: 'abc' is not a number",
       "Disk error"},
      // A form that --table reads: what the reader met, and the command.
      {{"float-to-wav", d + "/crlf.txt", d + "/o.wav"},
       d + "/crlf.txt: the values are written with a decimal comma; tolvane-cli float-to-wav --table " + d +
           "/crlf.txt " + d + "/o.wav reads it",
       "Disk error"},
      {{"int-to-wav", d + "/blank-lines.txt", d + "/o.wav"}, d + "/blank-lines.txt line 6: 'abc' is not a number",
       "Disk error"},
      {{"int-to-wav", d + "/lone-cr.txt", d + "/o.wav"}, d + "/lone-cr.txt line 3: 'abc' is not a number",
       "Disk error"},
      {{"float-to-wav", d + "/header-row.txt", d + "/o.wav"},
       d + "/header-row.txt: line 1 is a header row: 'time,left', and the values are separated by commas; "
           "tolvane-cli float-to-wav --table " + d + "/header-row.txt " + d + "/o.wav reads it",
       "Disk error"},
      {{"int-to-wav", "--ignore-first-column", d + "/timed.txt", d + "/o.wav"},
       d + "/timed.txt line 2: 'x' is not a number", "Invalid value in line 2, or disk error"},
      {{"int-to-wav", d + "/real.txt", d + "/o.wav"},
       d + "/real.txt line 2: '1.5' is not an integer (float-to-wav reads reals)", "Disk error"},
      {{"int-to-wav", d + "/wide.txt", d + "/o.wav"},
       d + "/wide.txt line 2: '2147483648' lies outside -2147483648..2147483647", "Disk error"},
      {{"float-to-wav", d + "/huge-real.txt", d + "/o.wav"},
       d + "/huge-real.txt line 3: 1e+300 is too large for a sample (2^63 or more once rounded)", "Disk error"},
      {{"int-to-wav", d + "/long-token.txt", d + "/o.wav"},
       d + "/long-token.txt line 2: '" + std::string(30, 'a') + "' is not a number", "Disk error"},
      // Line 1 refused.
      {{"int-to-wav", d + "/long-line.txt", d + "/o.wav"},
       d + "/long-line.txt line 1 has 200 characters; 127 at most are taken", "Too long line no.1"},
      {{"int-to-wav", d + "/empty.txt", d + "/o.wav"}, d + "/empty.txt is empty", "Too short line no.1"},
      {{"float-to-wav", "--ignore-first-column", d + "/one-column.txt", d + "/o.wav"},
       d + "/one-column.txt line 1 ('0.5') has nothing after its first column; without --ignore-first-column it is "
           "read as values",
       "Invalid line 1 format - try processing with the first column!"},
      // Refused headers: what the file is.
      {{"wav-to-ascii", d + "/riff.wav", d + "/o.txt"},
       d + "/riff.wav is a big-endian RIFX file; the converter reads RIFF files", "Not a valid PCM WAV file"},
      {{"wav-to-ascii", d + "/list-first.wav", d + "/o.txt"},
       d + "/list-first.wav: 'LIS\\x7F' (26 bytes) stands before the fmt chunk, in chunk headers that do not lead "
           "to it; convert it with: sox " + d + "/list-first.wav " + d + "/list-first-pcm.wav",
       "Not a valid PCM WAV file"},
      {{"wav-to-ascii", d + "/late-fmt.wav", d + "/o.txt"},
       d + "/late-fmt.wav: its fmt chunk stands at byte 22, after the data chunk, and the converter needs it "
           "before; convert it with: ffmpeg -i " + d + "/late-fmt.wav -bitexact " + d + "/late-fmt-pcm.wav",
       "Not a valid PCM WAV file"},
      {{"wav-to-ascii", d + "/six.wav", d + "/o.txt"},
       d + "/six.wav: PCM, 6 channels, 16 bits, 8000 Hz; tolvane-cli wav-to-ascii --native " + d + "/six.wav " + d +
           "/o.txt converts it exactly; or convert it with: sox " + d + "/six.wav -c 2 " + d +
           "/six-pcm.wav, which mixes its 6 channels into 2",
       "Mono or stereo only, please"},
      {{"wav-to-ascii", d + "/rate0.wav", d + "/o.txt"}, d + "/rate0.wav: its fmt chunk gives the sample rate 0",
       "Invalid frequency"},
      {{"wav-to-ascii", d + "/bits24.wav", d + "/o.txt"},
       d + "/bits24.wav: PCM, 1 channel, 24 bits, 8000 Hz; tolvane-cli wav-to-ascii --native " + d + "/bits24.wav " +
           d + "/o.txt converts it exactly; or convert it with: sox " + d + "/bits24.wav -b 16 " + d +
           "/bits24-pcm.wav, which dithers it to 16 of its 24 bits",
       "8-bit or 16-bit files only, please"},
      {{"wav-to-ascii", d + "/far-data.wav", d + "/o.txt"},
       d + "/far-data.wav: its data chunk starts at byte 444, after 'LIS\\x7F' (400 bytes); the chunk headers before "
           "it do not lead there, and the converter looks for 'data' up to byte 290; convert it with: sox " + d +
           "/far-data.wav " + d + "/far-data-pcm.wav",
       "Too large non-data block(s)"},
      {{"wav-to-ascii", d + "/no-data.wav", d + "/o.txt"}, d + "/no-data.wav has no data chunk; it ends after 36 bytes",
       "Too large non-data block(s)"},
      {{"wav-to-ascii", d + "/empty.wav", d + "/o.txt"}, d + "/empty.wav: its data chunk is empty",
       "Invalid number of samples"},
      {{"wav-to-ascii", d + "/mono8.wav", d + "/o.txt"},
       d + "/mono8.wav: 1 byte of 8-bit mono samples; at least 2 are needed", "Invalid number of samples"},
      {{"wav-to-ascii", d + "/3gib.wav", d + "/o.txt"},
       d + "/3gib.wav: 3221225472 bytes of samples, more than 268435456 (256 MiB); --no-size-limit converts it",
       "Invalid number of samples"},
      {{"wav-to-ascii", d + "/big.wav", d + "/o.txt"},
       d + "/big.wav: 268435457 bytes of samples, more than 268435456 (256 MiB); --no-size-limit converts it",
       "No more than 256 Mb, please"},
      {{"wav-to-ascii", d + "/cut.wav", d + "/o.txt"}, d + "/cut.wav ends after 42 bytes, inside its header",
       "Disk error"},
      // Without the limit the header of 3 GiB is taken; the short read is reported as always.
      {{"wav-to-ascii", "--no-size-limit", d + "/3gib.wav", d + "/o.txt"},
       d + "/3gib.wav ends before the 3221225472 bytes of samples its header promises (the file is 46 bytes long)",
       "Disk error reading input file 0 100"},
  };
  for (const auto& row : rows) {
    const CliResult result = RunCli(row.args);
    EXPECT_EQ(result.status, 1) << row.message;
    EXPECT_EQ(result.err, "tolvane-cli: " + row.reason + "\n" + row.message + "\n");
    EXPECT_EQ(result.out, "");
  }

  // An input that cannot be read for its permissions. Root reads it all the
  // same, so then the program runs as nobody.
  WriteBytes(dir / "locked.wav", MakeWav(1, 16, 8000, {1, 0}));
  ::chmod((dir / "locked.wav").c_str(), 0);
  ::chmod(d.c_str(), 0755);
  const std::string as_nobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const CliResult locked = RunCli({"wav-to-ascii", d + "/locked.wav", d + "/o.txt"}, as_nobody);
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "tolvane-cli: cannot open the input " + d +
                            "/locked.wav: Permission denied\nInput file doesn't exist any more\n");
}

// An output device that fills up keeps its reason however far the run has got:
// the chunks read ahead on the worker threads' behalf leave the failure of the
// writes alone. A full device, and a small tmpfs where one may be mounted.
TEST(CliTest, AFullOutputSaysSoAtEveryLength) {
  TempDir dir;
  ::mkdir((dir / "small").c_str(), 0755);
  const bool mounted = ::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=256k") == 0;
  struct Layout {
    int channels, bits;
  };
  for (const Layout layout : {Layout{1, 8}, Layout{2, 16}}) {
    for (size_t chunks : {1, 3, 4, 5, 20}) {
      Bytes data(chunks * 32768);
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
      WriteBytes(dir / "in.wav", MakeWav(layout.channels, layout.bits, 44100, data));
      const std::string where = std::to_string(layout.bits) + "-bit, " + std::to_string(chunks) + " chunks";
      std::vector<std::string> outputs = {"/dev/full"};
      if (mounted) outputs.push_back(dir / "small/out.txt");
      for (const std::string& output : outputs) {
        const CliResult result = RunCli({"wav-to-ascii", dir / "in.wav", output});
        EXPECT_EQ(result.status, 1) << where << ", " << output;
        const std::string reason = "tolvane-cli: cannot write the output " + output + ": No space left on device\n";
        EXPECT_EQ(result.err.substr(0, reason.size()), reason) << where << ", " << output;
        EXPECT_NE(result.err.find("\nDisk error"), std::string::npos) << where << ", " << output;
      }
    }
  }
  if (mounted) ::umount2((dir / "small").c_str(), MNT_DETACH);
}

// Files of real writers that the converter refuses: the reason names the
// format (WAVE_FORMAT_EXTENSIBLE, IEEE float, RF64 and Sony Wave64 by name),
// channels, bits and rate; for a format that --native reads, its command
// first; then the sox command that makes a file the converter takes, and what
// that command loses. Both commands then work: the one converts the file, the
// other's file converts.
TEST(CliTest, RefusedWavFilesSayWhatTheyAreAndCommandsThatWork) {
  if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg is not installed";
  TempDir dir;
  const std::string d = dir.path();
  struct Row {
    std::string name;
    std::string make;       // writes {} from silence
    std::string described;  // after the file's name
    bool native;            // --native reads it
    std::string convert;    // the options of the sox command given, and what it loses
    // The test that refuses it: the format tag's, or where WAVE_FORMAT_EXTENSIBLE
    // PCM is taken, the bits' or the channels'.
    std::vector<std::string> messages;
  };
  const std::string sox = "sox -n ";
  const std::string synth = " synth 0.1 sine 440";
  const std::string ffmpeg = "ffmpeg -v error -y -f lavfi -i sine=duration=0.1 ";
  const Row rows[] = {
      {"ext24", sox + "-r 48000 -c 2 -b 24 {}" + synth, ": WAVE_FORMAT_EXTENSIBLE, PCM, 2 channels, 24 bits, 48000 Hz",
       true, " -b 16 {pcm}, which dithers it to 16 of its 24 bits",
       {"PCM WAV files only, please", "8-bit or 16-bit files only, please"}},
      {"plain24", sox + "-r 44100 -c 1 -b 24 -t wavpcm {}" + synth, ": PCM, 1 channel, 24 bits, 44100 Hz", true,
       " -b 16 {pcm}, which dithers it to 16 of its 24 bits", {"8-bit or 16-bit files only, please"}},
      {"float", sox + "-r 44100 -c 2 -e float -b 32 {}" + synth, ": IEEE float, 2 channels, 32 bits, 44100 Hz", true,
       " -b 16 {pcm}, which dithers it to 16 bits", {"PCM WAV files only, please"}},
      {"double", sox + "-r 8000 -c 1 -e float -b 64 {}" + synth, ": IEEE float, 1 channel, 64 bits, 8000 Hz", true,
       " -b 16 {pcm}, which dithers it to 16 bits", {"PCM WAV files only, please"}},
      {"six", sox + "-r 48000 -c 6 -b 16 {}" + synth, ": WAVE_FORMAT_EXTENSIBLE, PCM, 6 channels, 16 bits, 48000 Hz",
       true, " -c 2 {pcm}, which mixes its 6 channels into 2",
       {"PCM WAV files only, please", "Mono or stereo only, please"}},
      {"eight24", sox + "-r 48000 -c 8 -b 24 {}" + synth,
       ": WAVE_FORMAT_EXTENSIBLE, PCM, 8 channels, 24 bits, 48000 Hz", true,
       " -b 16 -c 2 {pcm}, which dithers it to 16 of its 24 bits and mixes its 8 channels into 2",
       {"PCM WAV files only, please", "Mono or stereo only, please"}},
      {"alaw", sox + "-r 8000 -c 1 -e a-law {}" + synth, ": A-law, 1 channel, 8 bits, 8000 Hz", true, " -b 16 {pcm}",
       {"PCM WAV files only, please"}},
      {"ulaw", sox + "-r 8000 -c 2 -e mu-law {}" + synth, ": mu-law, 2 channels, 8 bits, 8000 Hz", true,
       " -b 16 {pcm}", {"PCM WAV files only, please"}},
      {"adpcm", sox + "-r 8000 -c 1 -e ima-adpcm {}" + synth, ": IMA ADPCM, 1 channel, 4 bits, 8000 Hz", false,
       " -b 16 {pcm}", {"PCM WAV files only, please"}},
      {"rf64", ffmpeg + "-rf64 always -c:a pcm_s24le {}", " is an RF64 file; the converter reads RIFF files", true,
       " -b 16 {pcm}, which dithers it to 16 of its 24 bits", {"Not a valid PCM WAV file"}},
      {"rf64-16", ffmpeg + "-rf64 always {}", " is an RF64 file; the converter reads RIFF files", true, " {pcm}",
       {"Not a valid PCM WAV file"}},
  };
  auto with = [&](std::string text, const std::string& name) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{}", d + "/" + name + ".wav"},
                                     {"{pcm}", d + "/" + name + "-pcm.wav"}}) {
      for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string wav = d + "/" + row.name + ".wav";
    ASSERT_EQ(std::system((with(row.make, row.name) + " 2>/dev/null").c_str()), 0);
    const CliResult result = RunCli({"wav-to-ascii", wav, d + "/o.txt"});
    EXPECT_EQ(result.status, 1);
    const std::string native =
        row.native ? "; tolvane-cli wav-to-ascii --native " + wav + " " + d + "/o.txt converts it exactly; or" : ";";
    const std::string sox_command = "sox " + wav + with(row.convert, row.name);
    const std::string reason = "tolvane-cli: " + wav + row.described + native + " convert it with: " + sox_command + "\n";
    ASSERT_EQ(result.err.compare(0, reason.size(), reason), 0) << result.err;
    const std::string message = result.err.substr(reason.size());
    EXPECT_TRUE(std::find(row.messages.begin(), row.messages.end(), message.substr(0, message.size() - 1)) !=
                row.messages.end())
        << message;

    if (row.native) {
      const CliResult exactly = RunCli({"wav-to-ascii", "--native", wav, d + "/o.txt"});
      EXPECT_EQ(exactly.status, 0) << exactly.err;
    }
    const std::string command = sox_command.substr(0, sox_command.find(", which"));
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    const CliResult again = RunCli({"wav-to-ascii", d + "/" + row.name + "-pcm.wav", d + "/o.txt"});
    EXPECT_EQ(again.status, 0) << again.err;
  }
}

// A Sony Wave64 file is named as such, with the sox command that reads it
// whatever its name, and whose file converts.
TEST(CliTest, AWave64FileIsNamedWithACommandThatWorks) {
  if (!HasTool("sox")) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 24 " + (dir / "take.w64") + " synth 0.1 sine 440").c_str()), 0);
  ASSERT_EQ(::rename((dir / "take.w64").c_str(), (dir / "take.wav").c_str()), 0);  // named as a WAV file
  const CliResult refused = RunCli({"wav-to-ascii", dir / "take.wav", dir / "o.txt"});
  const std::string command = "sox -t w64 " + (dir / "take.wav") + " -b 16 " + (dir / "take-pcm.wav");
  EXPECT_EQ(refused.err, "tolvane-cli: " + (dir / "take.wav") +
                             ": Sony Wave64, PCM, 2 channels, 24 bits, 48000 Hz; the converter reads RIFF files; "
                             "convert it with: " + command + ", which dithers it to 16 of its 24 bits\n"
                             "Not a valid PCM WAV file\n");
  ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
  EXPECT_EQ(RunCli({"wav-to-ascii", dir / "take-pcm.wav", dir / "o.txt"}).status, 0);
}

// "int to wav" with the first column set aside, and without it, where the
// time is the first of two columns and no integer: the text run's message
// after the reason, and the placeholder left.
TEST(CliTest, IntToWavWithAndWithoutTheFirstColumn) {
  TempDir dir;
  const std::string input = dir / "input.txt";
  const std::string output = dir / "output.wav";
  WriteText(input, " 0.00000000000000E+0000\t-12\r\n 4.5E-0005\t300\r\n");
  CliResult good = RunCli({"int-to-wav", "--rate", "22050", "--ignore-first-column", input, output});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(ReadBytes(output), MakeWav(1, 16, 22050, Ramp16(-12, 2, 312)));

  CliResult bad = RunCli({"int-to-wav", input, output});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "tolvane-cli: " + input + " line 1: '0.00000000000000E+0000' is a time, not a sample value: "
                    "set the first column aside with --ignore-first-column\nDisk error\n");
  EXPECT_EQ(ReadBytes(output), Bytes(44, 0));
}

// A fmt chunk after the data chunk, which sox does not read: the reason says
// where it stands and gives an ffmpeg command, whose file then converts to the
// text of the same samples in the usual order.
TEST(CliTest, AFmtChunkAfterTheDataGetsACommandThatWorks) {
  if (!HasTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const Bytes plain = MakeWav(2, 16, 22050, Ramp16(-500, 40, 25));
  Bytes late = plain;
  std::rotate(late.begin() + 12, late.begin() + 36, late.end());
  WriteBytes(dir / "late.wav", late);
  WriteBytes(dir / "plain.wav", plain);
  const CliResult refused = RunCli({"wav-to-ascii", dir / "late.wav", dir / "late.txt"});
  EXPECT_EQ(refused.status, 1);
  const std::string lead = "convert it with: ";
  const size_t at = refused.err.find(lead);
  ASSERT_NE(at, std::string::npos) << refused.err;
  const std::string command = refused.err.substr(at + lead.size(), refused.err.find('\n', at) - at - lead.size());
  ASSERT_EQ(command.rfind("ffmpeg ", 0), 0u) << command;
  ASSERT_EQ(std::system(("ffmpeg -v error " + command.substr(7) + " </dev/null").c_str()), 0) << command;
  ASSERT_EQ(RunCli({"wav-to-ascii", dir / "late-pcm.wav", dir / "late.txt"}).status, 0);
  ASSERT_EQ(RunCli({"wav-to-ascii", dir / "plain.wav", dir / "plain.txt"}).status, 0);
  EXPECT_EQ(ReadText(dir / "late.txt"), ReadText(dir / "plain.txt"));
}

TEST(CliTest, SuccessIsSilent) {
  TempDir dir;
  WriteBytes(dir / "in.wav", MakeWav(2, 16, 44100, {0xF4, 0xFF, 7, 0, 0, 0, 3, 0}));
  CliResult result = RunCli({"wav-to-ascii", dir / "in.wav", dir / "out.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
}

// A run that succeeded warns on stderr of what it noticed, the status still 0:
// values that wrapped (the count, the first and its line), values of line 1
// that no column reads, lines of another count of values than line 1's, a
// first column read as a channel that looks like times, one set aside that
// does not rise, reals all on a +-1 scale. Nothing on a clean run, nothing
// with --quiet.
TEST(CliTest, WarningsTellWhatASucceededRunNoticed) {
  TempDir dir;
  WriteBytes(dir / "stereo.wav", MakeWav(2, 16, 44100, {0xF4, 0xFF, 7, 0, 0, 0, 3, 0}));
  ASSERT_EQ(RunCli({"wav-to-ascii", dir / "stereo.wav", dir / "own.txt"}).status, 0);
  WriteBytes(dir / "mono.wav", MakeWav(1, 16, 44100, Ramp16(-5, 12, 1)));
  ASSERT_EQ(RunCli({"wav-to-ascii", dir / "mono.wav", dir / "mono.txt"}).status, 0);
  const std::string hint = "; is the first a time column? try --ignore-first-column";
  struct Row {
    const char* name;
    std::vector<std::string> options;
    std::string text;
    std::string warnings;
  };
  const Row rows[] = {
      {"wrapped integers", {"int-to-wav"}, "1\n40000\n-32769\n\n70000\n",
       "3 values lay outside -32768..32767 and wrapped around; the first, 40000 on line 2, became -25536\n"},
      {"a real rounded past the range", {"float-to-wav"}, "0.5\r\n32767.5\r\n",
       "a value lay outside -32768..32767 and wrapped around: 32768 on line 2 became -32768\n"},
      {"a wrapped right channel", {"int-to-wav"}, "1 2\r3 -40000\r", 
       "a value lay outside -32768..32767 and wrapped around: -40000 on line 2 became 25536\n"},
      {"a time column read as a channel", {"float-to-wav"}, "", "line 1 has 3 values; the third is ignored" + hint + "\n"},
      {"five values", {"int-to-wav"}, "1 2 3 4 5\n6 7 8 9 10\n",
       "line 1 has 5 values; the third to the fifth are ignored" + hint + "\n"},
      {"one past the set-aside column", {"int-to-wav", "--ignore-first-column"}, "0 1 2 3\n1 4 5 6\n",
       "line 1 has 4 values; the first is set aside and the fourth is ignored\n"},
      {"a missing cell", {"int-to-wav"}, "1 2\n3\n4 5\n6 7\n",
       "line 2 has 1 value where line 1 has 2; from there on each frame takes its values across the line end\n"},
      {"missing cells, at a CR", {"float-to-wav"}, "1 2\r5\r6 7\r8\r",
       "line 2 has 1 value where line 1 has 2; from there on each frame takes its values across the line end"
       " (2 lines like it)\n"},
      // Past the frames read first by tokens, the frames read at once count too.
      {"a cell missing on 2000 lines", {"int-to-wav"}, [] {
         std::string text = "1 2 3\n";
         for (int i = 0; i < 2000; ++i) text += "4 5\n";
         return text;
       }(),
       "line 2 has 2 values where line 1 has 3; from there on each frame takes its values across the line end"
       " (2000 lines like it)\ntolvane-cli: warning: line 1 has 3 values; the third is ignored" + hint + "\n"},
      {"a cell too many", {"int-to-wav"}, "1 2\n3 4 5\n",
       "line 2 has 3 values where line 1 has 2; the values past the 2nd are skipped\n"},
      {"a first column set aside that falls", {"int-to-wav", "--ignore-first-column"}, "0 1\n5 2\n3 4\n",
       "the first column set aside does not rise (line 3: 3 after 5); is it a time column?\n"},
      {"own mono text, its time read as a channel", {"float-to-wav"}, "mono.txt",
       "the first column looks like times (0, 2.26757369614512E-0005, ...); is it a time column? "
       "try --ignore-first-column\n"},
      {"a +-1 scale", {"float-to-wav"}, "0.5 -0.25\n0.125 1\n-1 0\n",
       "every value lies within -1..1, as on the \u00b11 scale of sox or Audacity; they round to -1, 0 or 1 here; "
       "try --scale 32768\n"},
      {"clean, one value past the scale", {"float-to-wav"}, "0.5 -0.25\n0.125 1.5\n", ""},
      {"clean, whole values within it", {"float-to-wav"}, "1 0\n-1 0\n", ""},
      {"clean, own mono text read right", {"float-to-wav", "--ignore-first-column"}, "mono.txt", ""},
      {"both", {"int-to-wav"}, "1 2 3\n99999 0 0\n",
       "line 1 has 3 values; the third is ignored" + hint +
           "\ntolvane-cli: warning: a value lay outside -32768..32767 and wrapped around: 99999 on line 2 became "
           "-31073\n"},
      {"clean, the extremes", {"int-to-wav"}, "-32768 32767\n1 2\n", ""},
      {"clean, own text read right", {"float-to-wav", "--ignore-first-column"}, "", ""},
  };
  for (const Row& row : rows) {
    const bool own = row.text.empty() || row.text == "mono.txt";
    const std::string input = own ? dir / (row.text.empty() ? "own.txt" : row.text) : dir / "in.txt";
    if (!own) WriteText(input, row.text);
    for (bool quiet : {false, true}) {
      std::vector<std::string> args = row.options;
      if (quiet) args.push_back("--quiet");
      args.insert(args.end(), {input, dir / "o.wav"});
      const CliResult result = RunCli(args);
      EXPECT_EQ(result.status, 0) << row.name;
      std::string expected = row.warnings.empty() || quiet ? "" : "tolvane-cli: warning: " + row.warnings;
      EXPECT_EQ(result.err, expected) << row.name << (quiet ? " --quiet" : "");
      EXPECT_EQ(result.out, "") << row.name;
    }
  }
}

// A text that begins with a UTF-8 byte-order mark converts in both modes, its
// first column read or set aside, also for --rate from-text, without a word.
TEST(CliTest, AByteOrderMarkIsPassedOver) {
  TempDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  WriteText(dir / "mono.txt", bom + "100\r\n-200\r\n");
  WriteText(dir / "timed.txt", bom + "0 100\r\n0.000125 -200\r\n");
  const Bytes at44100 = MakeWav(1, 16, 44100, {0x64, 0x00, 0x38, 0xFF});
  const Bytes at8000 = MakeWav(1, 16, 8000, {0x64, 0x00, 0x38, 0xFF});
  for (const char* mode : {"int-to-wav", "float-to-wav"}) {
    CliResult result = RunCli({mode, dir / "mono.txt", dir / "o.wav"});
    EXPECT_EQ(result.status, 0) << mode << result.err;
    EXPECT_EQ(result.err, "") << mode;
    EXPECT_EQ(ReadBytes(dir / "o.wav"), at44100) << mode;
    result = RunCli({mode, "--ignore-first-column", "--rate", "from-text", dir / "timed.txt", dir / "t.wav"});
    EXPECT_EQ(result.status, 0) << mode << result.err;
    EXPECT_EQ(result.err, "tolvane-cli: rate 8000 Hz, told by the first column of " + (dir / "timed.txt") +
                              " (2 lines from line 1)\n")
        << mode;
    EXPECT_EQ(ReadBytes(dir / "t.wav"), at8000) << mode;
  }
}

// The header carries the whole rate and byte rate, for any rate from 1 to
// 2^30 - 1; outside that the arguments are refused and nothing is written.
TEST(CliTest, AnyRateGoesWholeIntoTheHeader) {
  TempDir dir;
  WriteText(dir / "stereo.txt", "1 -1\n2 -2\n");
  for (uint32_t rate : {1u, 8000u, 16000u, 96000u, 1073741823u}) {
    const CliResult result = RunCli({"int-to-wav", "--rate", std::to_string(rate), dir / "stereo.txt", dir / "o.wav"});
    ASSERT_EQ(result.status, 0) << rate << result.err;
    const Bytes wav = ReadBytes(dir / "o.wav");
    EXPECT_EQ(Le32At(wav, 24), rate);
    EXPECT_EQ(Le32At(wav, 28), rate * 4) << rate;
    EXPECT_EQ(wav, MakeWav(2, 16, static_cast<int32_t>(rate), {1, 0, 0xFF, 0xFF, 2, 0, 0xFE, 0xFF})) << rate;
  }
  for (const char* rate : {"0", "-1", "1073741824"}) {
    const std::string output = dir / (std::string(rate) + ".wav");
    EXPECT_EQ(RunCli({"int-to-wav", "--rate", rate, dir / "stereo.txt", output}).status, 2) << rate;
    EXPECT_FALSE(Exists(output)) << rate;
  }
}

// --rate from-text: the steps over the span of the whole first column,
// rounded, when every line's time lies within half a frame period of its
// place. A text that wav-to-ascii wrote from a file at any rate comes back at
// that rate, samples and all, read from a file or from a pipe (one pass).
TEST(CliTest, TheRateFromTheFirstColumn) {
  TempDir dir;
  for (int32_t rate : {1, 7, 8000, 11025, 22050, 44100, 96000, 1073741823}) {
    const Bytes original = MakeWav(2, 16, rate, Ramp16(-300, 2 * 50, 13));
    WriteBytes(dir / "in.wav", original);
    ASSERT_EQ(RunCli({"wav-to-ascii", dir / "in.wav", dir / "in.txt"}).status, 0);
    for (const char* mode : {"int-to-wav", "float-to-wav"}) {
      const CliResult back =
          RunCli({mode, "--ignore-first-column", "--rate", "from-text", dir / "in.txt", dir / "back.wav"});
      EXPECT_EQ(back.status, 0) << rate << " " << mode << ": " << back.err;
      EXPECT_EQ(ReadBytes(dir / "back.wav"), original) << rate << " " << mode;
      const std::string piped = std::string(TOLVANE_CLI) + " wav-to-ascii '" + (dir / "in.wav") + "' - | " +
                                TOLVANE_CLI + " " + mode + " --ignore-first-column --rate from-text - '" +
                                (dir / "piped.wav") + "'";
      EXPECT_EQ(std::system(piped.c_str()), 0) << rate << " " << mode;
      EXPECT_EQ(ReadBytes(dir / "piped.wav"), original) << rate << " " << mode << " through a pipe";
    }
  }
}

// A time column that a spreadsheet rounded to three significant digits
// (2.27E-05), as LibreOffice saves it, gives 44100: past its first 10 ms the
// times lie more than half a frame period off their places, but each within
// half a unit of its last digit. The run says which rate it took.
TEST(CliTest, TheRateFromASpreadsheetRoundedColumn) {
  TempDir dir;
  std::string text;
  Bytes samples;
  for (int i = 0; i < 44100; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "%.2E", i / 44100.0);
    const int value = i % 1000 - 200;
    text += std::string(time) + "\t" + std::to_string(value) + "\r\n";
    samples.push_back(static_cast<uint8_t>(value));
    samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
  }
  ASSERT_EQ(text.substr(0, 23), "0.00E+00\t-200\r\n2.27E-05");
  WriteText(dir / "sheet.txt", text);
  for (const char* mode : {"int-to-wav", "float-to-wav"}) {
    const CliResult result =
        RunCli({mode, "--ignore-first-column", "--rate", "from-text", dir / "sheet.txt", dir / "o.wav"});
    EXPECT_EQ(result.status, 0) << mode << result.err;
    EXPECT_EQ(result.err, "tolvane-cli: rate 44100 Hz, told by the first column of " + (dir / "sheet.txt") +
                              " (44100 lines from line 1)\n")
        << mode;
    EXPECT_EQ(ReadBytes(dir / "o.wav"), MakeWav(1, 16, 44100, samples)) << mode;
  }
}

// A first column that tells no rate: status 1, the reason, then the message.
// The output holds the frames under a zero header, as any failed text mode
// leaves it, since the rate is known only at the end of the one pass.
TEST(CliTest, AFirstColumnThatTellsNoRate) {
  TempDir dir;
  const std::string cannot = "tolvane-cli: the rate cannot be told from the first column of ";
  struct Row {
    const char* name;
    std::string text;
    std::string why;
  };
  const Row rows[] = {
      {"one line", " 0.00000000000000E+0000\t5\r\n", "the text has one line; give it with --rate HZ"},
      {"unevenly spaced", "0 1\n0.1 2\n0.2 3\n0.5 4\n0.6 5\n",
       "its 5 lines span 0 to 0.6 s, which suggests 7 Hz (6.666667 before rounding), but line 4's time, 0.5, lies "
       "off its place at every whole rate the lines before it allow, from 8 to 13 Hz; give it with --rate HZ"},
      {"a span of no whole rate", "0 1\n0.1 2\n0.2 3\n0.42 4\n0.43 5\n",
       "its 5 lines span 0 to 0.43 s, which suggests 9 Hz (9.302326 before rounding), but line 5's time, 0.43, "
       "lies off its place at every whole rate the lines before it allow, 8 Hz; give it with --rate HZ"},
      {"a time that goes back", "0 1\n0.1 2\n0.05 3\n0.3 4\n",
       "its 4 lines span 0 to 0.3 s, which suggests 10 Hz, but line 3's time, 0.05, lies off its place at every "
       "whole rate the lines before it allow, from 5 to 20 Hz; give it with --rate HZ"},
      {"times that do not grow", "1 1\n2 2\n1 3\n",
       "the times of its first and last lines, 1 and 1, do not grow; give it with --rate HZ"},
      {"a rate too high", "0 1\n1e-10 2\n",
       "its 2 lines span 0 to 1e-10 s, which gives 10000000000 Hz, and a rate above 1073741823 Hz cannot be "
       "written into a WAV file"},
      {"below 1 Hz", "0 1\n3 2\n",
       "its 2 lines span 0 to 3 s, which gives no rate from 1 to 1073741823 Hz; give it with --rate HZ"},
      // As "wav to ascii" writes it from a WAV at 1,500,000,000 Hz: no --rate can follow.
      {"a rate that cannot be written", " 0.00000000000000E+0000\t1\r\n 6.66666666666667E-0010\t2\r\n",
       "its 2 lines span 0 to 6.66666666666667e-10 s, which gives 1500000000 Hz, and a rate above 1073741823 Hz "
       "cannot be written into a WAV file"},
  };
  for (const auto& row : rows) {
    WriteText(dir / "t.txt", row.text);
    const CliResult result =
        RunCli({"float-to-wav", "--ignore-first-column", "--rate=from-text", dir / "t.txt", dir / "t.wav"});
    EXPECT_EQ(result.status, 1) << row.name;
    EXPECT_EQ(result.err, cannot + (dir / "t.txt") + ": " + row.why + "\nNo rate told by the first column\n")
        << row.name;
    const Bytes output = ReadBytes(dir / "t.wav");
    ASSERT_GE(output.size(), 44u) << row.name;
    EXPECT_EQ(Bytes(output.begin(), output.begin() + 44), Bytes(44, 0)) << row.name;
  }
  // A first value that is no number is the conversion's own failure.
  WriteText(dir / "t.txt", "0 1\nx 2\n");
  const CliResult bad =
      RunCli({"int-to-wav", "--ignore-first-column", "--rate", "from-text", dir / "t.txt", dir / "t.wav"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("line 2: 'x' is not a number"), std::string::npos) << bad.err;
}

// --no-size-limit: a WAV file with more than 256 MiB of samples converts whole.
// The file is sparse, all zeros but its last frame, and the text goes through a
// pipe: only its lines are counted and its last line kept.
TEST(CliTest, NoSizeLimitConvertsMoreThan256MiB) {
#if defined(__SANITIZE_ADDRESS__)
  // The header and chunk arithmetic of sizes beyond 2^31 is checked under the
  // sanitizers by the 3 GiB rows above; writing the 67 million lines takes
  // minutes unoptimised.
  GTEST_SKIP() << "a build without optimisation converts 256 MiB too slowly";
#endif
  TempDir dir;
  const uint32_t data_size = 268435456 + 4;  // 16-bit stereo: 67108865 frames
  Bytes header = MakeWav(2, 16, 44100, {}, data_size);
  WriteBytes(dir / "big.wav", header);
  {
    std::fstream file(dir / "big.wav", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(44 + data_size - 4);
    const char last_frame[4] = {static_cast<char>(0xD2), 0x04, static_cast<char>(0xFB), static_cast<char>(0xFF)};
    file.write(last_frame, 4);  // 1234, -5
  }
  const std::string command = std::string(TOLVANE_CLI) + " wav-to-ascii --no-size-limit '" + (dir / "big.wav") +
                              "' /dev/stdout 2>'" + (dir / "err") + "'";
  FILE* text = ::popen(command.c_str(), "r");
  ASSERT_NE(text, nullptr);
  std::vector<char> block(1 << 20);
  uint64_t lines = 0;
  std::string tail;
  for (size_t got; (got = std::fread(block.data(), 1, block.size(), text)) > 0;) {
    lines += static_cast<uint64_t>(std::count(block.begin(), block.begin() + static_cast<long>(got), '\n'));
    const size_t keep = std::min<size_t>(got, 64);
    tail += std::string(block.data() + got - keep, keep);
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
  }
  EXPECT_EQ(::pclose(text), 0) << ReadText(dir / "err");
  EXPECT_EQ(lines, data_size / 4);
  const std::string last_values = "\t1234\t-5\r\n";
  ASSERT_GE(tail.size(), last_values.size());
  EXPECT_EQ(tail.substr(tail.size() - last_values.size()), last_values) << tail;
  EXPECT_EQ(ReadText(dir / "err"), "");
}

// Progress is drawn on stderr when it is a terminal, and not with --quiet.
TEST(CliTest, ProgressOnlyOnATerminalAndNotWhenQuiet) {
  if (!HasTool("script")) GTEST_SKIP() << "script is not installed";
  TempDir dir;
  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, Ramp16(0, 8 * 16384, 1)));
  for (const std::string quiet : {"", " --quiet"}) {
    const std::string cli =
        std::string(TOLVANE_CLI) + quiet + " wav-to-ascii " + (dir / "in.wav") + " " + (dir / "o.txt");
    const std::string command = "script -qec '" + cli + "' /dev/null >'" + (dir / "terminal") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string shown = ReadText(dir / "terminal");
    if (quiet.empty()) {
      EXPECT_NE(shown.find("[##"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

// --help and the man page name the same modes and options, and the man page
// renders without a warning.
TEST(CliTest, HelpAndManPageSayTheSame) {
  const std::string help = RunCli({"--help"}).out;
  // The page up to its diagnostics and examples, which also show sox's options.
  std::string page = ReadText(TOLVANE_MAN_PAGE);
  page = page.substr(0, page.find(".SH DIAGNOSTICS"));
  // The page's text without its escapes for dashes, quotes and fonts.
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  auto names = [](const std::string& text) {
    std::set<std::string> found;
    const std::regex name(R"((^|[^\w-])(--?[a-z][a-z-]*|wav-to-ascii|int-to-wav|float-to-wav|from-text))");
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) found.insert((*it)[2]);
    return found;
  };
  const std::set<std::string> in_help = names(help);
  EXPECT_EQ(names(page), in_help);
  for (const char* option : {"--rate", "--ignore-first-column", "--no-size-limit", "--quiet", "--help", "-h",
                             "--version", "from-text"}) {
    EXPECT_TRUE(in_help.count(option)) << option;
  }
  if (!HasTool("man")) GTEST_SKIP() << "man is not installed";
  TempDir dir;
  const std::string command = std::string("MANWIDTH=80 man --warnings -l ") + TOLVANE_MAN_PAGE + " >/dev/null 2>'" +
                              (dir / "warnings") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadText(dir / "warnings"), "");
}

// The CLI is the engine and the file layer only: it links no Qt and runs where
// there is no display and no Qt plugin at all.
TEST(CliTest, RunsWithoutDisplayOrQt) {
  TempDir dir;
  const std::string libraries = dir / "ldd";
  ASSERT_EQ(std::system(("ldd " + std::string(TOLVANE_CLI) + " >" + libraries).c_str()), 0);
  EXPECT_EQ(ReadText(libraries).find("Qt"), std::string::npos) << ReadText(libraries);

  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, {7, 0, 0xF9, 0xFF}));
  const std::string command = "env -i QT_PLUGIN_PATH=" + (dir / "none") + " QT_QPA_PLATFORM=none " +
                              TOLVANE_CLI + " wav-to-ascii " + (dir / "in.wav") + " " + (dir / "out.txt");
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadText(dir / "out.txt"),
            " 0.00000000000000E+0000\t7\r\n 1.25000000000000E-0004\t-7\r\n");
}
