// Bad input and failing devices, in all three modes, through RUN. Whatever goes
// wrong, a run that cannot succeed ends with exactly one of the program's
// messages, closes both files, leaves no error pending and ends in its closing
// sequence; and nothing is lost: the input stays byte for byte as it was and no
// file is deleted.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "engine/ConverterState.h"
#include "rtl/FaultInjection.h"
#include "tests/support/EngineTest.h"

using namespace testing_support;
using engine::ConverterState;
using engine::FloatTextToWav;
using engine::IntTextToWav;
using engine::WavToText;

namespace {

// Every text the engine can show, as patterns.
bool IsProgramMessage(const std::string& text) {
  static const std::regex known(
      "Input file doesn't exist any more|Disk error|Disk error reading input file [0-9]+ -?[0-9]+|"
      "Not a valid PCM WAV file|PCM WAV files only, please|Mono or stereo only, please|Invalid frequency|"
      "8-bit or 16-bit files only, please|Too large non-data block\\(s\\)|Invalid number of samples|"
      "No more than 256 Mb, please|Too long line no\\.1|Too short line no\\.1|"
      "Invalid line 1 format - try processing with the first column!|"
      "Invalid (time )?value in line [0-9]+, or disk error|Too many samples for one WAV file");
  return std::regex_match(text, known);
}

const char* ModeName(int mode) {
  return mode == WavToText ? "wav to ascii" : mode == IntTextToWav ? "ascii (integer) to wav" : "ascii (floating point) to wav";
}

// A small good input for each mode.
const Bytes& GoodInput(int mode) {
  static const Bytes wav = MakeWav(2, 16, 44100, {1, 0, 2, 0, 3, 0, 4, 0, 0xFF, 0x7F, 0, 0x80});
  static const Bytes text = [] {
    const std::string lines = "1\t-2\r\n300\t40000\r\n-32768\t5\r\n";
    return Bytes(lines.begin(), lines.end());
  }();
  return mode == WavToText ? wav : text;
}

const char* InputName(int mode) { return mode == WavToText ? "in.wav" : "in.txt"; }
const char* OutputName(int mode) { return mode == WavToText ? "out.txt" : "out.wav"; }

// A mounted tmpfs, unmounted when it goes; `mounted` is false where the machine
// does not allow it.
class Tmpfs {
 public:
  Tmpfs(const std::string& where, const char* options) : where_(where) {
    ::mkdir(where.c_str(), 0755);
    mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
  }
  ~Tmpfs() {
    if (mounted) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool ReadOnly() {
    return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  bool mounted = false;

 private:
  std::string where_;
};

}  // namespace

class FaultTest : public EngineTest {
 protected:
  // Chooses the mode, the check box and both files, does `before_run`, presses
  // RUN, and checks what must hold after any run: at most one message and that
  // one the program's own, both files closed, no error pending, the run ended
  // by its closing sequence with no busy cursor left.
  std::vector<std::string> RunMode(int mode, const std::string& input, const std::string& output,
                                   bool ignore_first_column = false,
                                   const std::function<void()>& before_run = nullptr) {
    SetIgnoreFirstColumn(ignore_first_column);
    Choose(mode, input, output);
    if (before_run) before_run();
    Run();
    rtl::faults::Reset();
    const std::vector<std::string> messages = MessageTexts();
    const std::string where = std::string(ModeName(mode)) + ", " + input + " -> " + output;
    EXPECT_LE(messages.size(), 1u) << where;
    for (const auto& text : messages) EXPECT_TRUE(IsProgramMessage(text)) << where << ": " << text;
    EXPECT_EQ(IdleAfterRunProblems(), std::vector<std::string>{}) << where;
    return messages;
  }

  std::string Message(int mode, const std::string& input, const std::string& output, bool ignore = false) {
    auto messages = RunMode(mode, input, output, ignore);
    return messages.empty() ? std::string() : messages.front();
  }

  TempDir dir;
};

using Messages = std::vector<std::string>;

// /dev/full takes nothing: in every mode the output fails, and it is reported.
// A text output goes out through a buffer, so a file of two chunks meets the
// full device when the first chunk's lines go out, before chunk 1 is read.
TEST_F(FaultTest, AFullDeviceInEveryMode) {
  const Bytes two_chunks = MakeWav(1, 16, 8000, Bytes(65536, 1));
  WriteBytes(dir / "two-chunks.wav", two_chunks);
  struct Row {
    int mode;
    std::string input;
    const char* message;
  };
  const Row rows[] = {
      {WavToText, InputName(WavToText), "Disk error"},
      {WavToText, "two-chunks.wav", "Disk error reading input file 1 28"},
      {IntTextToWav, InputName(IntTextToWav), "Disk error"},
      {FloatTextToWav, InputName(FloatTextToWav), "Disk error"},
  };
  static_assert(ENOSPC == 28, "the message carries the system's code");
  for (const auto& row : rows) {
    if (row.input == InputName(row.mode)) WriteBytes(dir / row.input, GoodInput(row.mode));
    const Bytes before = ReadBytes(dir / row.input);
    EXPECT_EQ(Message(row.mode, dir / row.input, "/dev/full"), row.message) << ModeName(row.mode);
    EXPECT_EQ(ReadBytes(dir / row.input), before);
  }

  // tolvane-cli ends the same way, with the message and a failing status, after
  // a line that names the device and the system's reason.
  for (const char* mode : {"wav-to-ascii", "int-to-wav", "float-to-wav"}) {
    const std::string input = dir / InputName(std::string(mode) == "wav-to-ascii" ? WavToText : IntTextToWav);
    const CliResult result = RunCli({mode, input, "/dev/full"});
    EXPECT_EQ(result.status, 1) << mode;
    EXPECT_EQ(result.err, "tolvane-cli: cannot write the output /dev/full: No space left on device\nDisk error\n")
        << mode;
  }
}

// An output in a folder that does not exist, or an output that is a folder.
TEST_F(FaultTest, AnOutputThatCannotBeAFile) {
  ::mkdir((dir / "folder").c_str(), 0755);
  WriteText(dir / "folder/kept", "kept");
  for (int mode : {WavToText, IntTextToWav, FloatTextToWav}) {
    WriteBytes(dir / InputName(mode), GoodInput(mode));
    for (const std::string& output : {dir / "missing/out", dir / "folder"}) {
      EXPECT_EQ(Message(mode, dir / InputName(mode), output), "Disk error") << ModeName(mode) << " " << output;
    }
    EXPECT_FALSE(Exists(dir / "missing"));
    EXPECT_EQ(ReadText(dir / "folder/kept"), "kept");
    EXPECT_EQ(ReadBytes(dir / InputName(mode)), GoodInput(mode));
  }
}

// Only regular files are inputs: a folder, a FIFO without a writer (which
// would block a plain open) and devices are refused at once.
TEST_F(FaultTest, AnInputThatIsNoRegularFileIsRefusedWithoutHanging) {
  ::mkdir((dir / "folder").c_str(), 0755);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  ::alarm(60);  // a hang fails the test instead of stalling the suite
  for (int mode : {WavToText, IntTextToWav, FloatTextToWav}) {
    for (const std::string& input : {dir / "folder", dir / "fifo", std::string("/dev/zero"), std::string("/dev/null")}) {
      EXPECT_EQ(Message(mode, input, dir / "out"), "Input file doesn't exist any more") << ModeName(mode) << " " << input;
      EXPECT_FALSE(Exists(dir / "out"));
    }
  }
  ::alarm(0);
}

// The input is looked up again at RUN: whatever the path names then is what is
// read, and only a regular file is.
TEST_F(FaultTest, AnInputThatChangesBetweenChoosingAndRun) {
  struct Row {
    const char* name;
    void (*change)(const std::string& input, const std::string& folder);
    bool converts;
  };
  const Row rows[] = {
      {"deleted", [](const std::string& in, const std::string&) { ::unlink(in.c_str()); }, false},
      {"moved away",
       [](const std::string& in, const std::string& folder) { ::rename(in.c_str(), (folder + "/moved").c_str()); },
       false},
      {"replaced by a folder",
       [](const std::string& in, const std::string&) {
         ::unlink(in.c_str());
         ::mkdir(in.c_str(), 0755);
       },
       false},
      {"replaced by a FIFO",
       [](const std::string& in, const std::string&) {
         ::unlink(in.c_str());
         ::mkfifo(in.c_str(), 0644);
       },
       false},
      {"replaced by a dangling link",
       [](const std::string& in, const std::string& folder) {
         ::unlink(in.c_str());
         ::symlink((folder + "/nowhere").c_str(), in.c_str());
       },
       false},
      {"replaced by another good file",
       [](const std::string& in, const std::string& folder) { ::rename((folder + "/other").c_str(), in.c_str()); },
       true},
  };
  ::alarm(60);
  for (int mode : {WavToText, IntTextToWav, FloatTextToWav}) {
    for (const auto& row : rows) {
      TempDir folder;
      const std::string input = folder / InputName(mode);
      const std::string output = folder / OutputName(mode);
      WriteBytes(input, GoodInput(mode));
      WriteBytes(folder / "other", GoodInput(mode));
      const Messages expected = row.converts ? Messages{} : Messages{"Input file doesn't exist any more"};
      EXPECT_EQ(RunMode(mode, input, output, false, [&] { row.change(input, folder.path()); }), expected)
          << ModeName(mode) << ", " << row.name;
      EXPECT_EQ(Exists(output), row.converts) << ModeName(mode) << ", " << row.name;
      if (std::string(row.name) == "moved away") {
        EXPECT_EQ(ReadBytes(folder / "moved"), GoodInput(mode));
      }
    }
  }
  ::alarm(0);
}

// An output that is the input under any name is refused when it is to be
// created, before a byte of the input is touched.
TEST_F(FaultTest, AnOutputNamingTheInputByAnyNameInEveryMode) {
  for (int mode : {WavToText, IntTextToWav, FloatTextToWav}) {
    TempDir folder;
    const std::string input = folder / InputName(mode);
    WriteBytes(input, GoodInput(mode));
    ::mkdir((folder / "sub").c_str(), 0755);
    ASSERT_EQ(::link(input.c_str(), (folder / "hard").c_str()), 0);
    ASSERT_EQ(::symlink(input.c_str(), (folder / "soft").c_str()), 0);
    const std::pair<const char*, std::string> outputs[] = {
        {"the same path", input},
        {"a second path", folder.path() + "/sub/../" + InputName(mode)},
        {"a hard link", folder / "hard"},
        {"a symbolic link", folder / "soft"},
    };
    for (const auto& [name, output] : outputs) {
      for (bool ignore : {false, true}) {
        if (mode == WavToText && ignore) continue;
        EXPECT_EQ(RunMode(mode, input, output, ignore), Messages{"Disk error"}) << ModeName(mode) << ", " << name;
        EXPECT_EQ(ReadBytes(input), GoodInput(mode)) << ModeName(mode) << ", " << name;
      }
    }
  }
}

// A file of 16-bit mono samples, one full chunk and a remainder of 100 bytes,
// cut to every length around the fields of its header and the chunk limits. A
// field that the file ends inside of is judged with its missing bytes as 0.
TEST_F(FaultTest, AWavFileCutShortAtEveryBoundary) {
  Bytes data(32768 + 100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const Bytes whole = MakeWav(1, 16, 44100, data);
  struct Row {
    size_t length;
    std::string message;
    size_t lines;  // in the text output, when one is made
  };
  const std::string bad = "Not a valid PCM WAV file";
  const std::string pcm = "PCM WAV files only, please";
  const std::vector<Row> rows = {
      {0, bad, 0}, {3, bad, 0}, {4, bad, 0}, {8, bad, 0}, {15, bad, 0},
      {16, pcm, 0},                                          // fmt size all zero
      {17, pcm, 0}, {20, pcm, 0},                            // size 16 from one byte; no format tag
      {21, "Mono or stereo only, please", 0}, {22, "Mono or stereo only, please", 0},
      {23, "Invalid frequency", 0}, {24, "Invalid frequency", 0},
      {25, "8-bit or 16-bit files only, please", 0}, {34, "8-bit or 16-bit files only, please", 0},
      {35, "Too large non-data block(s)", 0}, {36, "Too large non-data block(s)", 0},
      {39, "Too large non-data block(s)", 0},
      {40, "Invalid number of samples", 0},
      {41, "Disk error", 0}, {43, "Disk error", 0},          // a size that passes, read short
      {44, "Disk error reading input file 0 100", 0},
      {44 + 32767, "Disk error reading input file 0 100", 0},
      {44 + 32768, "Disk error reading input file 1 100", 16384},
      {whole.size() - 1, "Disk error reading input file 1 100", 16384},
      {whole.size(), "", 16384 + 50},
  };
  for (const auto& row : rows) {
    const std::string input = dir / "cut.wav";
    const std::string output = dir / "cut.txt";
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(row.length));
    WriteBytes(input, cut);
    ::unlink(output.c_str());
    EXPECT_EQ(Message(WavToText, input, output), row.message) << "length " << row.length;
    EXPECT_EQ(ReadBytes(input), cut) << "length " << row.length;
    const bool created = row.length >= 44;
    EXPECT_EQ(Exists(output), created) << "length " << row.length;
    if (created) {
      const std::string text = ReadText(output);
      EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), row.lines) << "length " << row.length;
    }
  }
}

// Data sizes that promise far more than the file holds are refused, or read
// short at once: nothing waits for 256 MB that are not there. The sizes that a
// writer into a pipe leaves mean the samples the file holds.
TEST_F(FaultTest, DataSizesFarBeyondTheFile) {
  const std::pair<int64_t, const char*> rows[] = {
      {0x7FFFFFFF, "No more than 256 Mb, please"},
      {268435457, "No more than 256 Mb, please"},
      {268435456, "Disk error reading input file 0 100"},
      {0x80000000, "Invalid number of samples"},
      {0xFFFFFFFE, "Invalid number of samples"},
      {0xFFFFFFFF, ""},
      {0x7FFFF000, ""},
  };
  for (const auto& [size, message] : rows) {
    const Bytes wav = MakeWav(2, 16, 44100, Bytes(64, 9), size);
    WriteBytes(dir / "big.wav", wav);
    EXPECT_EQ(Message(WavToText, dir / "big.wav", dir / "big.txt"), message) << size;
    EXPECT_EQ(ReadBytes(dir / "big.wav"), wav);
  }
}

// Text inputs of the wrong kind: each ends in a message or gives exactly the
// frames the format reads from it.
TEST_F(FaultTest, TextsOfSeparatorsNulsAndOutOfRangeNumbers) {
  struct Row {
    const char* name;
    std::string text;
    int mode;
    bool ignore;
    std::string message;
    Bytes samples;  // after the header, when the run succeeds
  };
  const std::string nuls_100(100, '\0');
  const std::vector<Row> rows = {
      {"line ends only", "\r\n\r\n", IntTextToWav, false, "Too short line no.1", {}},
      {"blanks and tabs", " \t \r\n\t\r\n", IntTextToWav, false, "", {0, 0, 0, 0}},
      {"blanks and tabs, first column ignored", " \t \r\n\t\r\n", FloatTextToWav, true,
       "Invalid line 1 format - try processing with the first column!", {}},
      {"control characters", "\x01\x02\x03\x04", FloatTextToWav, false, "", {0, 0}},
      {"100 NULs", nuls_100, IntTextToWav, false, "", {0, 0}},
      {"100 NULs, first column ignored", nuls_100, IntTextToWav, true,
       "Invalid line 1 format - try processing with the first column!", {}},
      {"1000 NULs", std::string(1000, '\0'), FloatTextToWav, false, "Too long line no.1", {}},
      // Reals out of the range of a sample, or of a double.
      {"1e300", "1e300\r\n", FloatTextToWav, false, "Disk error", {}},
      {"-1e300", "-1e300\r\n", FloatTextToWav, false, "Disk error", {}},
      {"1e400", "1e400\r\n", FloatTextToWav, false, "Disk error", {}},
      {"1e-400", "1e-400\r\n", FloatTextToWav, false, "", {0, 0}},
      {"-2^63", "-9223372036854775808\r\n", FloatTextToWav, false, "Disk error", {}},
      {"just below 2^63", "9223372036854774784\r\n", FloatTextToWav, false, "", {0x00, 0xFC}},
      {"65537.5", "65537.5\r\n", FloatTextToWav, false, "", {2, 0}},
      {"1e300 as the ignored time", "1e300\t5\r\n", FloatTextToWav, true, "", {5, 0}},
      {"1e400 as the ignored time", "1e400\t5\r\n", FloatTextToWav, true,
       "Invalid time value in line 1, or disk error", {}},
      {"1e400 as the ignored time, integers", "0 1\r\n1e400\t5\r\n", IntTextToWav, true,
       "Invalid value in line 2, or disk error", {1, 0}},
      // Integers at and beyond 32 bits.
      {"2^31 - 1", "2147483647\r\n", IntTextToWav, false, "", {0xFF, 0xFF}},
      {"-2^31", "-2147483648\r\n", IntTextToWav, false, "", {0, 0}},
      {"2^31", "2147483648\r\n", IntTextToWav, false, "Disk error", {}},
      {"-2^31 - 1", "-2147483649\r\n", IntTextToWav, false, "Disk error", {}},
      {"20 digits", "99999999999999999999\r\n", IntTextToWav, false, "Disk error", {}},
      {"$FFFFFFFF", "$FFFFFFFF\r\n", IntTextToWav, false, "", {0xFF, 0xFF}},
      {"33 bits of hex", "$1FFFFFFFF\r\n", IntTextToWav, false, "Disk error", {}},
  };
  for (const auto& row : rows) {
    const std::string input = dir / "in.txt";
    const std::string output = dir / "out.wav";
    const Bytes text(row.text.begin(), row.text.end());
    WriteBytes(input, text);
    ::unlink(output.c_str());
    EXPECT_EQ(Message(row.mode, input, output, row.ignore), row.message) << row.name;
    EXPECT_EQ(ReadBytes(input), text) << row.name;
    const Bytes wav = ReadBytes(output);
    const bool line_1_refused = row.message.find("line no.1") != std::string::npos ||
                                row.message.find("Invalid line 1") != std::string::npos;
    if (row.message.empty()) {
      ASSERT_GE(wav.size(), 44u) << row.name;
      EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), row.samples) << row.name;
      EXPECT_EQ(Le32At(wav, 40), row.samples.size()) << row.name;
    } else if (line_1_refused) {
      EXPECT_FALSE(Exists(output)) << row.name;
    } else {
      // The zero placeholder and the frames before the one that failed.
      Bytes kept(44, 0);
      kept.insert(kept.end(), row.samples.begin(), row.samples.end());
      EXPECT_EQ(wav, kept) << row.name;
    }
  }
}

// Random bytes as a text: whatever comes of them, the run ends cleanly, and a
// WAV file left behind holds the placeholder or a full header and whole frames.
TEST_F(FaultTest, BinaryGarbageAsText) {
  std::mt19937 random(20240517);
  for (int round = 0; round < 8; ++round) {
    Bytes garbage(4096 << round % 4);
    for (auto& byte : garbage) byte = static_cast<uint8_t>(random());
    if (round % 2 == 1) garbage[std::uniform_int_distribution<size_t>(0, 40)(random)] = '\n';
    WriteBytes(dir / "garbage", garbage);
    for (int mode : {IntTextToWav, FloatTextToWav}) {
      for (bool ignore : {false, true}) {
        ::unlink((dir / "out.wav").c_str());
        const std::string message = Message(mode, dir / "garbage", dir / "out.wav", ignore);
        EXPECT_EQ(ReadBytes(dir / "garbage"), garbage);
        if (!Exists(dir / "out.wav")) continue;
        const Bytes wav = ReadBytes(dir / "out.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ((wav.size() - 44) % 2, 0u) << "round " << round;
        if (message.empty()) {
          EXPECT_EQ(Le32At(wav, 40), wav.size() - 44) << "round " << round;
        }
      }
    }
  }
}

// A single line of 100 MB: refused as line 1 without being held in memory, and
// passed over by the line skip as a later line.
TEST_F(FaultTest, ALineOf100Megabytes) {
  constexpr size_t Size = 100u << 20;
  auto write = [&](const std::string& path, const std::string& head, const std::string& unit,
                   const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    std::string block;
    while (block.size() < (1u << 20)) block += unit;
    block.resize(1u << 20);
    for (size_t written = 0; written < Size; written += block.size()) out << block;
    out << tail;
  };
  write(dir / "one-line.txt", "", "1234567890", "");
  ASSERT_EQ(std::filesystem::file_size(dir / "one-line.txt"), Size);
  EXPECT_EQ(Message(IntTextToWav, dir / "one-line.txt", dir / "out.wav"), "Too long line no.1");
  EXPECT_FALSE(Exists(dir / "out.wav"));
  ::unlink((dir / "one-line.txt").c_str());

  write(dir / "long-second.txt", "0 5\n1", " 7", "\n");
  EXPECT_EQ(Message(FloatTextToWav, dir / "long-second.txt", dir / "out.wav", true), "");
  EXPECT_EQ(ReadBytes(dir / "out.wav"), MakeWav(1, 16, 44100, {5, 0, 7, 0}));
  EXPECT_EQ(Message(IntTextToWav, dir / "long-second.txt", dir / "out.wav"), "");
  EXPECT_EQ(ReadBytes(dir / "out.wav"), MakeWav(2, 16, 44100, {0, 0, 5, 0, 1, 0, 7, 0}));
}

// The text is read through a buffer of 64 KiB: shifted byte by byte, every
// part of a written line (time field, tab, value, CR, LF) meets a refill at
// some shift, in both text modes, and every frame still reads back whole.
TEST_F(FaultTest, LinesAcrossTheTextBufferLimit) {
  const std::string line = " 1.25000000000000E-0004\t-12345\r\n";
  constexpr int Lines = 4200;  // some 138 KB: two refills
  std::string body;
  for (int i = 0; i < Lines; ++i) body += line;
  Bytes expected_samples;
  for (int i = 0; i <= Lines; ++i) expected_samples.insert(expected_samples.end(), {0xC7, 0xCF});
  const Bytes expected = MakeWav(1, 16, 44100, expected_samples);
  for (int mode : {IntTextToWav, FloatTextToWav}) {
    for (size_t shift = 0; shift < line.size(); ++shift) {
      // A line of blanks after line 1 moves the rest and gives no frame.
      WriteText(dir / "in.txt", line + std::string(shift, ' ') + "\r\n" + body);
      EXPECT_EQ(Message(mode, dir / "in.txt", dir / "out.wav", true), "") << ModeName(mode) << ", shift " << shift;
      EXPECT_EQ(ReadBytes(dir / "out.wav"), expected) << ModeName(mode) << ", shift " << shift;
    }
  }
}

// A read-only output is refused and left as it was, also for root.
TEST_F(FaultTest, AReadOnlyOutputInEveryMode) {
  for (int mode : {WavToText, IntTextToWav, FloatTextToWav}) {
    WriteBytes(dir / InputName(mode), GoodInput(mode));
    const std::string output = dir / "locked";
    WriteText(output, "keep me");
    ::chmod(output.c_str(), 0444);
    EXPECT_EQ(Message(mode, dir / InputName(mode), output), "Disk error") << ModeName(mode);
    EXPECT_EQ(ReadText(output), "keep me");
    EXPECT_EQ(ReadBytes(dir / InputName(mode)), GoodInput(mode));
    ::chmod(output.c_str(), 0644);
  }
}

// The same on a file system mounted read-only, where the system itself refuses.
TEST_F(FaultTest, AReadOnlyFileSystemInEveryMode) {
  Tmpfs mount(dir / "ro", "size=64k");
  if (!mount.mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  WriteText(dir / "ro/existing", "keep me");
  if (!mount.ReadOnly()) GTEST_SKIP() << "remounting read-only is not permitted here";
  for (int mode : {WavToText, IntTextToWav, FloatTextToWav}) {
    WriteBytes(dir / InputName(mode), GoodInput(mode));
    for (const char* name : {"existing", "new"}) {
      EXPECT_EQ(Message(mode, dir / InputName(mode), dir / ("ro/" + std::string(name))), "Disk error") << ModeName(mode) << " " << name;
    }
    EXPECT_EQ(ReadText(dir / "ro/existing"), "keep me");
    EXPECT_EQ(ReadBytes(dir / InputName(mode)), GoodInput(mode));
  }
}

// A disk that fills up in the middle of a run: the run ends with its disk
// message, and what was written stays in place.
TEST_F(FaultTest, ADiskThatFillsUpDuringTheRun) {
  Tmpfs mount(dir / "small", "size=1m");
  if (!mount.mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here";

  // Three chunks of 16-bit mono: some 1.5 MB of text.
  Bytes data(3 * 32768);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  const Bytes wav = MakeWav(1, 16, 44100, data);
  WriteBytes(dir / "in.wav", wav);
  const std::string message = Message(WavToText, dir / "in.wav", dir / "small/out.txt");
  EXPECT_TRUE(std::regex_match(message, std::regex("Disk error reading input file [12] 28|Disk error"))) << message;
  EXPECT_EQ(ReadBytes(dir / "in.wav"), wav);
  EXPECT_GT(ReadBytes(dir / "small/out.txt").size(), 0u);
  ::unlink((dir / "small/out.txt").c_str());

  // 600000 mono frames: 1.2 MB of samples.
  std::string text;
  for (int i = 0; i < 600000; ++i) text += std::to_string(i % 1000) + "\r\n";
  WriteText(dir / "in.txt", text);
  for (int mode : {IntTextToWav, FloatTextToWav}) {
    EXPECT_EQ(Message(mode, dir / "in.txt", dir / "small/out.wav"), "Disk error") << ModeName(mode);
    EXPECT_EQ(ReadText(dir / "in.txt"), text);
    const Bytes left = ReadBytes(dir / "small/out.wav");
    ASSERT_GT(left.size(), 44u);
    EXPECT_EQ((left.size() - 44) % 2, 0u) << "whole frames only";
    EXPECT_EQ(Bytes(left.begin(), left.begin() + 44), Bytes(44, 0)) << "the placeholder stays";
    for (size_t frame = 0; frame < 1000 && 44 + 2 * frame < left.size(); ++frame) {
      ASSERT_EQ(left[44 + 2 * frame] | left[45 + 2 * frame] << 8, static_cast<int>(frame)) << frame;
    }
    ::unlink((dir / "small/out.wav").c_str());
  }
}

// Every file operation of a run failing in turn: the Nth open, read, write,
// positioning, cut or close. Each run ends in one of the program's messages
// with everything closed, or, where the failure does not matter (closing an
// input that has been read whole), in exactly the output of a run without it.
TEST_F(FaultTest, EachFileOperationFailingInTurn) {
  using rtl::faults::Op;
  const std::pair<Op, const char*> ops[] = {{Op::Open, "open"},   {Op::Read, "read"},     {Op::Write, "write"},
                                            {Op::Seek, "seek"},   {Op::Truncate, "cut"}, {Op::Close, "close"}};
  for (int mode : {WavToText, IntTextToWav, FloatTextToWav}) {
    const std::string input = dir / InputName(mode);
    const std::string output = dir / OutputName(mode);
    WriteBytes(input, GoodInput(mode));
    ASSERT_EQ(Message(mode, input, output), "") << ModeName(mode);
    const Bytes clean = ReadBytes(output);
    for (const auto& [op, name] : ops) {
      for (int nth = 1; nth <= 24; ++nth) {
        ::unlink(output.c_str());
        const std::string where = std::string(ModeName(mode)) + ", " + name + " #" + std::to_string(nth);
        const Messages messages = RunMode(mode, input, output, false, [&] { rtl::faults::FailNth(op, nth, EIO); });
        if (messages.empty()) {
          EXPECT_EQ(ReadBytes(output), clean) << where << ": a silent run must be a whole one";
        }
        EXPECT_EQ(ReadBytes(input), GoodInput(mode)) << where;
      }
    }
  }
}
