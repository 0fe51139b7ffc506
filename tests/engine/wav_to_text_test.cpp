// "wav to ascii" from the accepted header to the end: chunks, frame decoding,
// frame times, the progress bar, and every failure of the files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/TimeField.h"
#include "rtl/FaultInjection.h"
#include "rtl/MemoryFiles.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace testing_support;
using rtl::faults::FailNth;
using rtl::faults::Op;
using engine::ChunkSize;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Bytes that count up, so that every frame differs from its neighbours.
Bytes Ramp(size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return data;
}

class WavToTextTest : public EngineTest {
 protected:
  // Converts `wav` and returns the lines of the text written.
  std::vector<std::string> Convert(const Bytes& wav) {
    WriteBytes(dir / "in.wav", wav);
    Choose(engine::WavToText, dir / "in.wav", dir / "out.txt");
    Run();
    ExpectBothFilesClosed();
    return SplitLines(ReadText(dir / "out.txt"));
  }

  void ExpectBothFilesClosed() {
    EXPECT_FALSE(engine::ConverterState.WavFile.IsOpen());
    EXPECT_FALSE(engine::ConverterState.SampleTextFile.IsOpen());
    EXPECT_EQ(engine::PendingIoError.code, 0);
  }

  // The progress bar's Max and Position writes, in order, as "Max=1", after
  // the opening sequence (which puts the bar at 0).
  std::vector<std::string> ProgressWrites() {
    std::vector<std::string> writes;
    for (const auto& entry : view().log) {
      if (entry == "opening" || entry.starts_with("Max=") || entry.starts_with("Position=")) writes.push_back(entry);
    }
    return writes;
  }

  TempDir dir;
};

// Line counts and the times at chunk boundaries. Rows: two full chunks; one
// chunk and a remainder (the remainder goes on from the additions); the first
// chunk boundary at 44100 Hz; leftover bytes that make no frame; data too short
// for one frame; a remainder only.
TEST_F(WavToTextTest, LinesAndTimesAtChunkBoundaries) {
  struct Row {
    const char* name;
    int channels, bits, rate;
    size_t data_size;
    size_t lines;
    std::vector<std::pair<size_t, const char*>> times;  // line index, time field
  };
  const std::vector<Row> rows = {
      {"8-bit mono 8000 Hz, two chunks", 1, 8, 8000, 65536, 65536,
       {{32767, " 4.09587500000179E+0000"}, {32768, " 4.09600000000000E+0000"}, {65535, " 8.19187499999182E+0000"}}},
      {"8-bit mono 8000 Hz, chunk and 10 bytes", 1, 8, 8000, 32778, 32778,
       {{32767, " 4.09587500000179E+0000"}, {32768, " 4.09600000000179E+0000"}}},
      {"16-bit mono 44100 Hz, chunk boundary", 1, 16, 44100, 65536 + 2, 32769,
       {{16383, " 3.71496598639587E-0001"}, {16384, " 3.71519274376417E-0001"}}},
      {"16-bit mono, last byte makes no frame", 1, 16, 44100, 32769, 16384, {}},
      {"16-bit stereo, 100 bytes", 2, 16, 44100, 100, 25, {{1, " 2.26757369614512E-0005"}}},
      {"16-bit stereo, 3 bytes", 2, 16, 44100, 3, 0, {}},
      {"8-bit stereo, 3 bytes", 2, 8, 11025, 3, 1, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteText(dir / "out.txt", std::string(100000, 'x'));  // an old output is emptied
    auto lines = Convert(MakeWav(row.channels, row.bits, row.rate, Ramp(row.data_size)));
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_EQ(lines.size(), row.lines);
    if (!lines.empty()) {
      EXPECT_EQ(Fields(lines[0])[0], " 0.00000000000000E+0000");
    }
    for (const auto& line : lines) {
      ASSERT_EQ(Fields(line).size(), static_cast<size_t>(row.channels) + 1) << line;
    }
    for (const auto& [index, field] : row.times) EXPECT_EQ(Fields(lines.at(index))[0], field) << index;
  }
}

// The decoding of every layout, in a full chunk and in the remainder alike.
TEST_F(WavToTextTest, SampleValues) {
  struct Row {
    const char* name;
    int channels, bits;
    Bytes bytes;  // placed at the start of chunk 0 and of the remainder
    std::vector<std::string> values;
  };
  const std::vector<Row> rows = {
      {"8-bit mono", 1, 8, {0, 1, 127, 128, 255}, {"-32768", "-32512", "-256", "0", "32512"}},
      {"8-bit stereo", 2, 8, {0, 255, 128, 1}, {"-32768\t32512", "0\t-32512"}},
      {"16-bit mono", 1, 16, {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x7F}, {"-32768", "-1", "0", "32767"}},
      {"16-bit stereo", 2, 16, {0x01, 0x00, 0x00, 0x80, 0x39, 0x30, 0xC7, 0xCF}, {"1\t-32768", "12345\t-12345"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes data = Ramp(ChunkSize + row.bytes.size());
    std::copy(row.bytes.begin(), row.bytes.end(), data.begin());
    std::copy(row.bytes.begin(), row.bytes.end(), data.begin() + ChunkSize);
    auto lines = Convert(MakeWav(row.channels, row.bits, 8000, data));
    const size_t frames_per_chunk = ChunkSize * 8 / (row.channels * row.bits);
    ASSERT_EQ(lines.size(), frames_per_chunk + row.values.size());
    for (size_t j = 0; j < row.values.size(); ++j) {
      EXPECT_EQ(lines[j].substr(24), row.values[j]) << "chunk, frame " << j;
      EXPECT_EQ(lines[frames_per_chunk + j].substr(24), row.values[j]) << "remainder, frame " << j;
    }
  }
}

// Max once after the header, Position once per full chunk and never during the
// remainder.
TEST_F(WavToTextTest, ProgressBar) {
  struct Row {
    size_t data_size;
    std::vector<std::string> writes;
  };
  const std::vector<Row> rows = {
      {100, {"opening", "Max=1"}},
      {32768, {"opening", "Max=1", "Position=0"}},
      {65536, {"opening", "Max=1", "Position=0", "Position=1"}},
      {3 * 32768 + 5, {"opening", "Max=2", "Position=0", "Position=1", "Position=2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.data_size);
    Convert(MakeWav(1, 8, 8000, Bytes(row.data_size, 128)));
    EXPECT_EQ(ProgressWrites(), row.writes);
  }
}

// Inputs that hold fewer bytes than their data size says. A short full chunk
// ends the run with its index, keeping the lines before it; a short remainder is
// reported the same way and writes nothing from bytes that were not read.
TEST_F(WavToTextTest, InputShorterThanItsDataSize) {
  struct Row {
    const char* name;
    int channels, bits;
    size_t data_size, bytes_held;
    const char* message;
    size_t lines_kept;
  };
  const std::vector<Row> rows = {
      {"short second chunk", 1, 16, 100000, 40000, "Disk error reading input file 1 100", 16384},
      {"short first chunk", 2, 16, 40000, 30000, "Disk error reading input file 0 100", 0},
      {"short remainder after a chunk", 1, 8, 32768 + 100, 32768 + 60, "Disk error reading input file 1 100", 32768},
      {"short remainder only", 1, 8, 100, 50, "Disk error reading input file 0 100", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto lines = Convert(MakeWav(row.channels, row.bits, 44100, Ramp(row.bytes_held), row.data_size));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{row.message});
    EXPECT_EQ(lines.size(), row.lines_kept);
    // The form's cursor is normal again when the box appears.
    std::vector<std::string> form_cursor_then_box;
    for (const auto& entry : view().log) {
      if (entry == "busy" || entry == "form cursor" || entry == "closing") form_cursor_then_box.push_back(entry);
      if (entry.starts_with("box: ")) form_cursor_then_box.push_back("box");
    }
    EXPECT_EQ(form_cursor_then_box, (std::vector<std::string>{"busy", "form cursor", "box", "closing"}));
  }
}

// A stream is converted as its bytes come, in reads that cut frames and
// chunks anywhere: its text is the file's. Of a stream that runs to its end,
// whose last chunk cannot be told until then, every chunk starts afresh: its
// text is that of a file whose samples fill their last chunk, up to its
// frames. Of one that ends short of its size, every frame that came is kept,
// and the failure is the file's. Its header is judged as the file's however
// its bytes come.
TEST_F(WavToTextTest, AStreamConvertsAsItsBytesCome) {
  struct Row {
    const char* name;
    int channels, bits;
    size_t bytes_held;
    int64_t data_size;     // -1: the bytes held
    size_t filled;         // the reference file's data: these bytes of the same ramp
    const char* message;   // "": none
    size_t lines;
  };
  const Row rows[] = {
      {"two chunks and a remainder", 2, 16, 2 * ChunkSize + 1000, -1, 2 * ChunkSize + 1000, "", 2 * 8192 + 250},
      {"to the end", 1, 8, 3 * ChunkSize + 77, 0xFFFFFFFF, 4 * ChunkSize, "", 3 * ChunkSize + 77},
      {"to the end, a whole last chunk", 1, 16, 2 * ChunkSize, 0x7FFFF000, 2 * ChunkSize, "", 2 * 16384},
      {"short of its size", 1, 16, 40000, 100000, 100000, "Disk error reading input file 1 100", 20000},
  };
  for (const Row& row : rows) {
    WriteBytes(dir / "filled.wav", MakeWav(row.channels, row.bits, 8000, Ramp(row.filled)));
    Choose(engine::WavToText, dir / "filled.wav", dir / "filled.txt");
    Run();
    const std::vector<std::string> filled = SplitLines(ReadText(dir / "filled.txt"));
    ASSERT_GE(filled.size(), row.lines) << row.name;
    const std::vector<std::string> expected(filled.begin(), filled.begin() + static_cast<long>(row.lines));
    Bytes wav = MakeWav(row.channels, row.bits, 8000, Ramp(row.bytes_held), row.data_size);
    // A chunk of an odd size before the data, which the header's walk passes over.
    const Bytes list = {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'a', 'd', 'a', 't', 'a', 0};
    wav.insert(wav.begin() + 36, list.begin(), list.end());
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{4095}, size_t{0}}) {
      rtl::memory_files::Hold("held/in.wav", std::string(wav.begin(), wav.end()), rtl::memory_files::Kind::Stream,
                              piece);
      Choose(engine::WavToText, "held/in.wav", dir / "out.txt");
      Run();
      ExpectBothFilesClosed();
      const std::string name = std::string(row.name) + ", pieces of " + std::to_string(piece);
      EXPECT_EQ(MessageTexts(), row.message[0] == 0 ? std::vector<std::string>{}
                                                    : std::vector<std::string>{row.message})
          << name;
      EXPECT_TRUE(SplitLines(ReadText(dir / "out.txt")) == expected) << name;
      rtl::memory_files::ForgetAll();
    }
  }
}

// Failures of the text output, real and injected. A write that fails while a
// chunk's lines are written is found at the next chunk's test, with that index;
// one after the last test (last chunk's lines, remainder's lines, the final
// write-out, the close) is reported as "Disk error", not taken for success.
TEST_F(WavToTextTest, OutputFailures) {
  struct Row {
    const char* name;
    size_t data_size;      // 8-bit mono: about 1 MB of text per chunk, in four writes, one a part
    Op op;
    int nth;               // 0: no injected fault
    const char* message;
  };
  const std::vector<Row> rows = {
      {"write fails in chunk 0's lines", 3 * 32768, Op::Write, 2, "Disk error reading input file 1 5"},
      {"write fails in chunk 1's lines", 3 * 32768, Op::Write, 6, "Disk error reading input file 2 5"},
      {"write fails in the last chunk's lines", 2 * 32768, Op::Write, 6, "Disk error"},
      {"write fails in the remainder's lines", 32768 + 20000, Op::Write, 5, "Disk error"},
      {"last chunk's lines, then a remainder", 32768 + 100, Op::Write, 4, "Disk error reading input file 1 5"},
      {"final write-out fails", 100, Op::Write, 1, "Disk error"},
      {"closing the text fails", 100, Op::Close, 2, "Disk error"},
      {"closing the input fails", 100, Op::Close, 1, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "in.wav", MakeWav(1, 8, 8000, Ramp(row.data_size)));
    Choose(engine::WavToText, dir / "in.wav", dir / "out.txt");
    FailNth(row.op, row.nth, EIO);
    Run();
    rtl::faults::Reset();
    ExpectBothFilesClosed();
    EXPECT_EQ(MessageTexts(), row.message ? std::vector<std::string>{row.message} : std::vector<std::string>{});
  }
}

TEST_F(WavToTextTest, OutputOnAFullDevice) {
  struct stat info {};
  if (::stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode)) GTEST_SKIP() << "no /dev/full";
  struct Row {
    size_t data_size;
    std::string message;
  };
  const std::vector<Row> rows = {
      {100, "Disk error"},
      {3 * 32768, "Disk error reading input file 1 " + std::to_string(ENOSPC)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.data_size);
    WriteBytes(dir / "in.wav", MakeWav(1, 8, 8000, Ramp(row.data_size)));
    Choose(engine::WavToText, dir / "in.wav", "/dev/full");
    Run();
    ExpectBothFilesClosed();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{row.message});
  }
}

// An output that cannot be created: "Disk error", nothing written, and no
// hourglass shown, since the busy cursor comes only after the create.
TEST_F(WavToTextTest, OutputCannotBeCreated) {
  WriteBytes(dir / "in.wav", MakeWav(1, 8, 8000, Ramp(1000)));
  Choose(engine::WavToText, dir / "in.wav", dir.path());  // a folder
  Run();
  ExpectBothFilesClosed();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Disk error"});
  EXPECT_EQ(view().busy_mode, -1) << "no hourglass";
  // Its own input as output: refused, and the input left as it was.
  Bytes wav = MakeWav(1, 8, 8000, Ramp(1000));
  Choose(engine::WavToText, dir / "in.wav", dir / "in.wav");
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Disk error"});
  EXPECT_EQ(ReadBytes(dir / "in.wav"), wav);
}

// The hourglass goes on once, right after the output is created, as this
// mode's (over WriteButton too).
TEST_F(WavToTextTest, BusyCursorAfterCreate) {
  Convert(MakeWav(2, 16, 44100, Ramp(400)));
  EXPECT_EQ(view().busy_mode, engine::WavToText);
  EXPECT_EQ(std::count(view().log.begin(), view().log.end(), "busy"), 1);
  EXPECT_EQ(IdleAfterRunProblems(), std::vector<std::string>{});
}

// --- Files made by real tools, checked against the samples the tool itself
// reports (sox writing the raw data of the same file).

class RealToolTest : public WavToTextTest {
 protected:
  // Converts `wav` and compares every line's values with sox's raw samples.
  void ConvertAndCompare(const std::string& wav, int channels, int bits) {
    const auto rate = static_cast<int>(Le32At(ReadBytes(wav), 24));
    const std::string raw = dir / "samples.raw";
    const std::string to_raw = "sox '" + wav + "' -t raw -e " + (bits == 8 ? "unsigned" : "signed") + " -b " +
                               std::to_string(bits) + " -L '" + raw + "'";
    ASSERT_EQ(std::system(to_raw.c_str()), 0) << to_raw;
    const Bytes samples = ReadBytes(raw);
    Choose(engine::WavToText, wav, dir / "out.txt");
    Run();
    ExpectBothFilesClosed();
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
    const std::string text = ReadText(dir / "out.txt");
    // tolvane-cli drives the same RUN and writes the same text.
    const CliResult cli = RunCli({"wav-to-ascii", wav, dir / "cli.txt"});
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_TRUE(ReadText(dir / "cli.txt") == text);
    auto lines = SplitLines(text);
    const size_t frame_bytes = static_cast<size_t>(channels * bits / 8);
    ASSERT_GT(samples.size(), ChunkSize);  // at least one full chunk and more
    ASSERT_EQ(lines.size(), samples.size() / frame_bytes);
    const size_t frames_per_chunk = ChunkSize / frame_bytes;
    for (size_t j = 0; j < lines.size(); ++j) {
      auto fields = Fields(lines[j]);
      ASSERT_EQ(fields.size(), static_cast<size_t>(channels) + 1) << j;
      for (int c = 0; c < channels; ++c) {
        const uint8_t* at = samples.data() + j * frame_bytes + c * bits / 8;
        const int value = bits == 8 ? (at[0] - 128) * 256 : static_cast<int16_t>(at[0] | at[1] << 8);
        ASSERT_EQ(fields[1 + c], std::to_string(value)) << "frame " << j << " channel " << c;
      }
      // Each full chunk starts afresh from its index; the remainder goes on.
      if (j % frames_per_chunk == 0 && j < samples.size() / ChunkSize * frames_per_chunk) {
        EXPECT_EQ(fields[0], engine::FormatTimeField(static_cast<double>(j) / rate)) << j;
      }
    }
  }
};

TEST_F(RealToolTest, SoxFiles) {
  if (!HasTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Row {
    const char* name;
    int channels, bits, rate;
    const char* synth;
  };
  const std::vector<Row> rows = {
      {"16-bit stereo 44100 Hz", 2, 16, 44100, "synth 1.3 sine 440 whitenoise vol 0.9"},
      {"8-bit mono 8000 Hz", 1, 8, 8000, "synth 4.5 pinknoise"},
      {"16-bit mono 22050 Hz", 1, 16, 22050, "synth 2.1 square 300"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string wav = dir / "sox.wav";
    const std::string make = "sox -n -r " + std::to_string(row.rate) + " -c " + std::to_string(row.channels) +
                             " -b " + std::to_string(row.bits) + " -e " + (row.bits == 8 ? "unsigned" : "signed") +
                             " '" + wav + "' " + row.synth + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ConvertAndCompare(wav, row.channels, row.bits);
  }
}

TEST_F(RealToolTest, EspeakSpeech) {
  if (!HasTool("espeak-ng") || !HasTool("sox")) GTEST_SKIP() << "espeak-ng or sox is not installed";
  const std::string wav = dir / "speech.wav";
  const std::string make = "espeak-ng -w '" + wav + "' 'Seventeen samples per line, and then some.' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  ConvertAndCompare(wav, 1, 16);
}

}  // namespace
