// "wav to ascii" with its lines formatted on worker threads against the same
// run formatted line by line on the run's own thread: for every input kind and
// every failure, the same text byte for byte and the same calls on the view,
// in the same order (progress, messages, cursors, and where a stop is asked).
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/Explain.h"
#include "rtl/FaultInjection.h"
#include "tests/support/ByteFiles.h"
#include "tests/support/EngineRun.h"

namespace {

using namespace testing_support;
using rtl::faults::Op;
using engine::ChunkSize;
using engine::ConverterState;

struct Outcome {
  std::vector<std::string> log;
  Bytes text;
  engine::Failure failure;
  bool files_closed = false;
  int32_t pending = 0;
};

// One input as the test makes it: `bytes_held` bytes of samples that count up,
// under a header whose data size says `data_size`.
// With `longest_lines`, every 16-bit sample is -32768, so that every line is as
// long as a line gets, and the last of a chunk ends at its buffer's end.
struct Input {
  const char* name;
  int channels, bits, rate;
  size_t data_size, bytes_held;
  bool longest_lines = false;
};

Bytes MakeInput(const Input& input) {
  Bytes data(input.bytes_held);
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = input.longest_lines ? (i % 2 == 0 ? 0x00 : 0x80) : static_cast<uint8_t>(i * 7 + i / 251);
  }
  return MakeWav(input.channels, input.bits, input.rate, data, static_cast<int64_t>(input.data_size));
}

// Every layout across chunk limits, a ring of slots that goes round several
// times, a remainder of several parts, and inputs that end before their data
// size: in chunk 0, in chunk 1, in the remainder, and many chunks before the
// end (reading ahead meets the end long before the run gets there).
const std::vector<Input> Inputs = {
    {"8-bit mono, 3 chunks and 10 bytes", 1, 8, 8000, 3 * ChunkSize + 10, 3 * ChunkSize + 10},
    {"8-bit stereo, 2 chunks", 2, 8, 11025, 2 * ChunkSize, 2 * ChunkSize},
    {"16-bit mono, 5 chunks and a byte of no frame", 1, 16, 44100, 5 * ChunkSize + 1, 5 * ChunkSize + 1},
    {"16-bit stereo, 11 chunks and 100 bytes", 2, 16, 44100, 11 * ChunkSize + 100, 11 * ChunkSize + 100},
    {"16-bit stereo, 1 chunk", 2, 16, 48000, ChunkSize, ChunkSize},
    {"16-bit stereo, a remainder only", 2, 16, 44100, 100, 100},
    {"short in chunk 0", 1, 16, 22050, 100000, 30000},
    {"short in chunk 1", 1, 16, 22050, 100000, 40000},
    {"short in the remainder", 1, 8, 8000, 2 * ChunkSize + 100, 2 * ChunkSize + 60},
    {"short 15 chunks before the end", 2, 16, 44100, 20 * ChunkSize, 5 * ChunkSize + 7},
    {"16-bit mono, the longest lines", 1, 16, 3, 3 * ChunkSize, 3 * ChunkSize, true},
    {"16-bit stereo, the longest lines", 2, 16, 7, 3 * ChunkSize, 3 * ChunkSize, true},
    {"8-bit mono, a remainder of three parts", 1, 8, 44100, 2 * ChunkSize + 20000, 2 * ChunkSize + 20000},
    {"short in a remainder of three parts", 1, 8, 44100, 2 * ChunkSize + 20000, 2 * ChunkSize + 12000},
};

// Worker counts beside the reference of 1: the fewest, and more than there are
// cores or slots.
const int ThreadCounts[] = {2, 5, 16};

class WavToTextThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConverterState(); }
  void TearDown() override { ResetConverterState(); }

  // One run with `threads` formatting threads; `prepare` plans faults.
  Outcome RunWith(int threads, const std::string& input, const std::string& output, int stop_at = 0,
                  const std::function<void()>& prepare = nullptr) {
    // An old output to be emptied, unless it is a device.
    const bool device = output.rfind("/dev/", 0) == 0;
    if (!device) WriteText(output, "an old output");
    RecordingView view;
    view.stop_at = stop_at;
    auto& state = ConverterState;
    state.InputPath = input;
    state.OutputPath = output;
    state.InputChosen = state.OutputChosen = true;
    engine::RunSettings.FormatThreads = threads;
    if (prepare) prepare();
    RunOn(view, engine::WavToText);
    rtl::faults::Reset();
    Outcome outcome;
    outcome.log = view.log;
    outcome.failure = view.failure;
    if (!device) outcome.text = ReadBytes(output);
    outcome.files_closed = !state.WavFile.IsOpen() && !state.SampleTextFile.IsOpen();
    outcome.pending = engine::TakeIoError();
    return outcome;
  }

  // The reference run, then the same with each worker count: all alike.
  void ExpectAlike(const std::string& where, const std::string& input, const std::string& output, int stop_at = 0,
                   const std::function<void()>& prepare = nullptr) {
    const Outcome reference = RunWith(1, input, output, stop_at, prepare);
    EXPECT_TRUE(reference.files_closed) << where;
    EXPECT_EQ(reference.pending, 0) << where;
    for (int threads : ThreadCounts) {
      const Outcome outcome = RunWith(threads, input, output, stop_at, prepare);
      const std::string with = where + ", " + std::to_string(threads) + " threads";
      EXPECT_EQ(outcome.log, reference.log) << with;
      EXPECT_TRUE(outcome.failure == reference.failure)
          << with << ": " << engine::Explain(outcome.failure, engine::Audience::Terminal) << " / "
          << engine::Explain(reference.failure, engine::Audience::Terminal);
      EXPECT_EQ(outcome.text.size(), reference.text.size()) << with;
      EXPECT_TRUE(outcome.text == reference.text) << with << ": the texts differ";
      EXPECT_TRUE(outcome.files_closed) << with;
      EXPECT_EQ(outcome.pending, 0) << with;
    }
  }

  TempDir dir;
};

TEST_F(WavToTextThreadsTest, EveryInputKind) {
  for (const Input& input : Inputs) {
    WriteBytes(dir / "in.wav", MakeInput(input));
    ExpectAlike(input.name, dir / "in.wav", dir / "out.txt");
  }
}

// Natively, chunks of whole frames that are not a power of two (24-bit
// stereo, 6 channels of 16 bits), floats whose lines differ in length, 8
// channels of doubles, and A-law, each with a remainder, one ending short.
TEST_F(WavToTextThreadsTest, NativeLayouts) {
  struct Native {
    const char* name;
    uint16_t tag;
    int channels, bits;
    size_t data_size, bytes_held;
  };
  const Native natives[] = {
      {"24-bit stereo", 1, 2, 24, 9 * ChunkSize + 600, 9 * ChunkSize + 600},
      {"16-bit, 6 channels", 1, 6, 16, 7 * ChunkSize + 36, 7 * ChunkSize + 36},
      {"32-bit float mono", 3, 1, 32, 6 * ChunkSize + 40, 6 * ChunkSize + 40},
      {"64-bit float, 8 channels", 3, 8, 64, 5 * ChunkSize + 640, 5 * ChunkSize + 640},
      {"A-law mono", 6, 1, 8, 3 * ChunkSize + 7, 3 * ChunkSize + 7},
      {"32-bit, 3 channels, short", 1, 3, 32, 20 * ChunkSize, 4 * ChunkSize + 9},
  };
  engine::RunSettings.Native = true;
  for (const Native& native : natives) {
    Bytes wav = MakeInput({native.name, native.channels, 16, 44100, native.data_size, native.bytes_held});
    PutLe16(wav, 20, native.tag);
    PutLe16(wav, 34, static_cast<uint16_t>(native.bits));
    WriteBytes(dir / "in.wav", wav);
    ExpectAlike(native.name, dir / "in.wav", dir / "out.txt");
    ExpectAlike(std::string(native.name) + ", stopped", dir / "in.wav", dir / "out.txt", 3);
  }
}

// Asked to stop at every chunk boundary in turn, the remainder's included.
TEST_F(WavToTextThreadsTest, StoppedAtEveryChunkBoundary) {
  for (const Input& input : Inputs) {
    WriteBytes(dir / "in.wav", MakeInput(input));
    const int boundaries = static_cast<int>(input.data_size / ChunkSize) + 1;
    for (int stop_at = 1; stop_at <= boundaries; ++stop_at) {
      ExpectAlike(std::string(input.name) + ", stop " + std::to_string(stop_at), dir / "in.wav", dir / "out.txt",
                  stop_at);
    }
  }
}

// Devices that take nothing, or fill up on the way.
TEST_F(WavToTextThreadsTest, FullDevices) {
  struct stat info {};
  const bool have_full = ::stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode);
  ::mkdir((dir / "small").c_str(), 0755);
  const bool mounted = ::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=1m") == 0;
  if (!have_full && !mounted) GTEST_SKIP() << "neither /dev/full nor a tmpfs of our own";
  for (const Input& input : Inputs) {
    WriteBytes(dir / "in.wav", MakeInput(input));
    if (have_full) ExpectAlike(std::string(input.name) + ", /dev/full", dir / "in.wav", "/dev/full");
    if (mounted) ExpectAlike(std::string(input.name) + ", 1 MB", dir / "in.wav", dir / "small/out.txt");
  }
  if (mounted) ::umount2((dir / "small").c_str(), MNT_DETACH);
}

// Every file operation of the run failing in turn, on a run long enough for
// the ring of slots to go round and on ones that end short or early.
TEST_F(WavToTextThreadsTest, EachFileOperationFailingInTurn) {
  struct Sweep {
    Op op;
    const char* name;
    int calls;  // more than a run of the longest input makes
  };
  const Sweep sweeps[] = {{Op::Open, "open", 3},        {Op::Read, "read", 36},  {Op::Write, "write", 60},
                          {Op::Seek, "seek", 2},        {Op::Truncate, "cut", 2}, {Op::Close, "close", 3}};
  // Some thousand runs of a few MB each: on a tmpfs where one may be mounted.
  ::mkdir((dir / "fast").c_str(), 0755);
  const bool mounted = ::mount("tmpfs", (dir / "fast").c_str(), "tmpfs", 0, "size=64m") == 0;
  for (const Input& input : {Inputs[0], Inputs[3], Inputs[7], Inputs[9]}) {
    WriteBytes(dir / "fast/in.wav", MakeInput(input));
    for (const Sweep& sweep : sweeps) {
      for (int nth = 1; nth <= sweep.calls; ++nth) {
        ExpectAlike(std::string(input.name) + ", " + sweep.name + " #" + std::to_string(nth), dir / "fast/in.wav",
                    dir / "fast/out.txt", 0, [&] { rtl::faults::FailNth(sweep.op, nth, EIO); });
      }
    }
  }
  if (mounted) ::umount2((dir / "fast").c_str(), MNT_DETACH);
}

}  // namespace
