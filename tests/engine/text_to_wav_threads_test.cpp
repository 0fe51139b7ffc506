// The text modes with their frames found ahead on worker threads against the
// same runs read on the run's own thread, frame by frame or, of the forms the
// window does not read, in runs of frames read at once: for every kind of
// text and every failure, the same WAV byte for byte, the same calls on the
// view in the same order (progress, messages, cursors, and every ask whether
// to stop), the same failure and the same notes.
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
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
using engine::ConverterState;
using rtl::faults::Op;

struct Outcome {
  std::vector<std::string> log;
  Bytes wav;
  engine::Failure failure;
  engine::RunNotes notes;
  bool files_closed = false;
  int32_t pending = 0;
};

// A text, the mode that reads it and whether its first column is set aside;
// with `bits`, read as tolvane-cli --native --bits reads it (and --float).
struct Text {
  const char* name;
  int mode;
  bool ignore;
  std::string text;
  int bits = 0;  // 0: the window's way
  bool floats = false;
};

std::string Numbered(int lines, const std::function<std::string(int)>& line) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += line(i);
  return text;
}

std::string Printed(const char* format, double time, int left, int right) {
  char line[96];
  std::snprintf(line, sizeof line, format, time, left, right);
  return line;
}

// Values that take every width, some beyond 16 bits.
int Wave(int i) { return (i * 7919) % 70001 - 35000; }

// Texts of about 100 KB and more, read through buffers of 4 KiB (see RunWith):
// frames that lie across refills, and each kind of frame that the workers do
// not read at once among those they do.
const std::vector<Text>& Texts() {
  static const std::vector<Text> texts = {
      {"integers, mono, some beyond 16 bits", engine::IntTextToWav, false,
       Numbered(20000, [](int i) { return std::to_string(Wave(i)) + "\n"; })},
      {"integers, stereo, times as we write them, CR LF", engine::IntTextToWav, true,
       Numbered(4000, [](int i) { return Printed(" %.14E\t%d\t%d\r\n", i / 44100.0, Wave(i) / 2, -Wave(i) / 3); })},
      {"reals, stereo, times as numpy writes them", engine::FloatTextToWav, true,
       Numbered(4000, [](int i) { return Printed("%.14E %d %d\n", i / 8000.0, Wave(i) / 2, Wave(i + 1) / 2); })},
      {"reals of every form, stereo", engine::FloatTextToWav, false, Numbered(8000, [](int i) {
         const char* forms[] = {"%.3f %d\n", "%.0f\t%de0\n", "%.9e %d.5\n", "+%.2f -%d.25\r", "%.1f %d\r\n"};
         // The explicit signs with magnitudes.
         const bool signs_given = i % 5 == 3;
         const double left = signs_given ? std::fabs(Wave(i) / 3.0) : Wave(i) / 3.0;
         return Printed(forms[i % 5], left, signs_given ? std::abs(Wave(i + 7) / 4) : Wave(i + 7) / 4, 0);
       })},
      {"values across line ends, blank lines, separators", engine::IntTextToWav, false,
       Numbered(10000,
                [](int i) {
                  switch (i % 7) {
                    case 0: return std::string("1 2\n");
                    case 1: return std::to_string(i) + "\n" + std::to_string(-i) + "\n";
                    case 2: return std::string("\n\n  \t 3 4 5\r\n");
                    case 3: return std::string("6\t\v7\f\n");
                    case 4: return std::to_string(i) + " " + std::to_string(i % 100) + " x\n";
                    default: return std::string("  8 9  \r");
                  }
                }) + "10"},
      {"a value that does not convert, far in", engine::IntTextToWav, false,
       Numbered(9000, [](int i) { return i == 7777 ? std::string("12x4\n") : std::to_string(i) + "\n"; })},
      {"a first column that does not convert, far in", engine::FloatTextToWav, true,
       Numbered(5000, [](int i) { return (i == 3333 ? std::string("0..1") : std::to_string(i)) + " 1 2\n"; })},
      {"a real too large, far in", engine::FloatTextToWav, false,
       Numbered(9000, [](int i) { return i == 6000 ? std::string("9e300\n") : std::to_string(i) + ".5\n"; })},
      {"a character 26 ends the data, garbage after it", engine::IntTextToWav, false,
       Numbered(9000, [](int i) { return std::to_string(i) + "\n"; }) + "5\x1a" + std::string(9000, 'z')},
      {"long tokens across refills", engine::FloatTextToWav, false,
       Numbered(200,
                [](int i) {
                  return i % 3 == 0 ? "0." + std::string(5000, '1') + "e4\n" : std::to_string(i) + "\n";
                })},
      // Reading passes all the buffers read ahead, and more: by one buffer or by several.
      {"tokens longer than the buffers read ahead", engine::FloatTextToWav, false,
       "1\n" + Numbered(12,
                         [](int i) {
                           return "0." + std::string(static_cast<size_t>(9000 + 4096 * i), '7') + "\n" +
                                  Numbered(9000, [](int k) { return std::to_string(k % 97) + "\n"; });
                         })},
      // What the reader notices, past the first frames it reads by tokens.
      {"reals on a +-1 scale, one past it far in", engine::FloatTextToWav, false,
       Numbered(6000, [](int i) {
         return i == 5000 ? std::string("1.5 0\n") : Printed("%.6f\t%.6f\n", Wave(i) / 35000.0, -Wave(i) / 70000.0, 0);
       })},
      {"reals on a +-1 scale throughout", engine::FloatTextToWav, false,
       Numbered(6000, [](int i) { return Printed("%.6f %.6f\n", Wave(i) / 35000.0, Wave(i + 1) / 35000.0, 0); })},
      {"cells missing and too many, far in", engine::IntTextToWav, true,
       Numbered(9000, [](int i) {
         const std::string time = Printed(" %.14E", i / 44100.0, 0, 0);
         if (i % 3001 == 3000) return time + "\t5\r\n";
         if (i % 4001 == 4000) return time + "\t5\t6\t7\r\n";
         return time + "\t" + std::to_string(Wave(i) / 2) + "\t" + std::to_string(Wave(i + 1) / 2) + "\r\n";
       })},
      {"a missing value at the end, no last line end", engine::IntTextToWav, false,
       "1 2\n" + Numbered(9000, [](int i) { return std::to_string(i) + " " + std::to_string(-i) + "\n"; }) + "7"},
      // The forms of --native, as wav-to-ascii --native writes them, and what
      // its faster tiers leave to the tokens among them.
      {"24-bit integers, stereo, times as we write them, some wrapping", engine::IntTextToWav, true,
       Numbered(6000, [](int i) {
         return Printed(" %.14E\t%d\t%d\r\n", i / 44100.0, Wave(i) * 240, i % 1000 == 999 ? 1 << 23 : -Wave(i) * 239);
       }), 24},
      {"32-bit integers, 3 channels, an extra column far in", engine::IntTextToWav, false, Numbered(6000, [](int i) {
         const std::string line = std::to_string(Wave(i) * 61356) + " " + std::to_string(-Wave(i + 3) * 61356) + " " +
                                  std::to_string(i);
         return line + (i == 4500 ? " 9\n" : "\n");
       }), 32},
      {"32-bit floats, stereo, shortest forms, a nan and halfway cases far in", engine::FloatTextToWav, true,
       Numbered(6000, [](int i) {
         if (i == 5000) return std::string("0.25 nan -inf\n");
         if (i % 997 == 0) return Printed("%.3f 16777217 %d.0000000000000000001e-3\n", i / 8000.0, i, 0);
         char line[96];
         char* p = line + std::snprintf(line, 40, "%.14E ", i / 8000.0);
         p = std::to_chars(p, line + 60, static_cast<float>(Wave(i)) / 35001.0F).ptr;
         *p++ = ' ';
         p = std::to_chars(p, line + 90, static_cast<float>(Wave(i + 5)) * 3e-9F).ptr;
         return std::string(line, p) + "\n";
       }), 32, true},
      {"64-bit floats, 3 channels, shortest forms", engine::FloatTextToWav, false, Numbered(6000, [](int i) {
         char line[96];
         char* p = line;
         for (const double value : {Wave(i) / 35001.0, Wave(i + 9) * 1.1e-12, i / 7.0}) {
           p = std::to_chars(p, line + 90, value).ptr;
           *p++ = '\t';
         }
         p[-1] = '\n';
         return std::string(line, p);
       }), 64, true},
      {"reals to 24 bits, 6 channels, some too large far in", engine::FloatTextToWav, false, Numbered(5000, [](int i) {
         std::string line;
         for (int channel = 0; channel < 6; ++channel) {
           line += (i == 4000 && channel == 2 ? std::string("1e30") : std::to_string(Wave(i + channel) * 200) + ".5") +
                   (channel < 5 ? " " : "\n");
         }
         return line;
       }), 24},
  };
  return texts;
}

class TextToWavThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConverterState(); }
  void TearDown() override { ResetConverterState(); }

  // One run with `threads` threads; `prepare` lowers settings or plans faults.
  Outcome RunWith(int threads, const Text& text, int stop_at, const std::function<void()>& prepare) {
    WriteText(dir / "out.wav", "an old output");
    RecordingView view;
    view.stop_at = stop_at;
    view.answers_at_once = threads > 1 && answers_at_once_;
    auto& state = ConverterState;
    state.InputPath = dir / "in.txt";
    state.OutputPath = dir / "out.wav";
    state.InputChosen = state.OutputChosen = true;
    state.SampleRate = 22050;
    state.IgnoreFirstColumn = text.ignore;
    state.SampleTextFile.SetBufferSize(4096);
    engine::RunSettings.ParseThreads = threads;
    engine::RunSettings.Native = text.bits != 0;
    engine::RunSettings.WavBits = text.bits != 0 ? text.bits : 16;
    engine::RunSettings.WavFloats = text.floats;
    engine::RunSettings.WavOutputBufferSize = 1000;
    if (prepare) prepare();
    RunOn(view, text.mode);
    rtl::faults::Reset();
    Outcome outcome;
    outcome.log = view.log;
    outcome.failure = view.failure;
    outcome.notes = view.notes;
    outcome.wav = ReadBytes(dir / "out.wav");
    outcome.files_closed = !state.WavFile.IsOpen() && !state.SampleTextFile.IsOpen();
    outcome.pending = engine::TakeIoError();
    return outcome;
  }

  // The reference run, then the same with each number of threads: all alike.
  void ExpectAlike(const std::string& where, const Text& text, int stop_at = 0,
                   const std::function<void()>& prepare = nullptr) {
    const Outcome reference = RunWith(1, text, stop_at, prepare);
    EXPECT_TRUE(reference.files_closed) << where;
    EXPECT_EQ(reference.pending, 0) << where;
    // The fewest, and more than there are cores or slots.
    for (const int threads : {2, 5, 16}) {
      const Outcome outcome = RunWith(threads, text, stop_at, prepare);
      const std::string with = where + ", " + std::to_string(threads) + " threads";
      EXPECT_EQ(outcome.log.size(), reference.log.size()) << with;
      EXPECT_TRUE(outcome.log == reference.log) << with << ": the calls on the view differ";
      EXPECT_TRUE(outcome.failure == reference.failure)
          << with << ": " << engine::Explain(outcome.failure, engine::Audience::Terminal) << " / "
          << engine::Explain(reference.failure, engine::Audience::Terminal);
      EXPECT_TRUE(outcome.notes == reference.notes) << with;
      EXPECT_EQ(outcome.wav.size(), reference.wav.size()) << with;
      EXPECT_TRUE(outcome.wav == reference.wav) << with << ": the WAV files differ";
      EXPECT_TRUE(outcome.files_closed) << with;
      EXPECT_EQ(outcome.pending, 0) << with;
    }
  }

  TempDir dir;
  bool answers_at_once_ = false;  // the threaded runs' view, as tolvane-cli's
};

TEST_F(TextToWavThreadsTest, EveryKindOfText) {
  for (const Text& text : Texts()) {
    WriteText(dir / "in.txt", text.text);
    ExpectAlike(text.name, text);
  }
}

// A stop asked before the first frame, and at frames here and there.
TEST_F(TextToWavThreadsTest, StoppedAtAnyFrame) {
  for (const Text& text : Texts()) {
    WriteText(dir / "in.txt", text.text);
    for (const int stop_at : {1, 2, 100, 1029, 4097, 8191}) {
      ExpectAlike(std::string(text.name) + ", stop " + std::to_string(stop_at), text, stop_at);
    }
  }
}

// A view that answers the asks of a run of frames at once stops it at the
// same frame as one asked before each.
TEST_F(TextToWavThreadsTest, StoppedByAViewThatAnswersARunAtOnce) {
  answers_at_once_ = true;
  for (const Text& text : Texts()) {
    WriteText(dir / "in.txt", text.text);
    for (const int stop_at : {0, 1, 2, 100, 1029, 4097, 8191}) {
      ExpectAlike(std::string(text.name) + ", stop " + std::to_string(stop_at), text, stop_at);
    }
  }
}

// The output full at once, and its largest size met part way.
TEST_F(TextToWavThreadsTest, OutputsThatTakeNoMore) {
  for (const Text& text : Texts()) {
    WriteText(dir / "in.txt", text.text);
    ExpectAlike(std::string(text.name) + ", 20000 bytes at most", text, 0,
                [] { engine::RunSettings.MaxWavFileSize = 20000; });
  }
}

// Every read of the text failing in turn, and writes and the other operations
// of the run: the ring of slots goes round many times in these runs.
TEST_F(TextToWavThreadsTest, EachFileOperationFailingInTurn) {
  struct Sweep {
    Op op;
    const char* name;
    int calls;  // more than a run makes
  };
  const Sweep sweeps[] = {{Op::Read, "read", 48}, {Op::Write, "write", 30}, {Op::Open, "open", 3},
                          {Op::Seek, "seek", 2},  {Op::Close, "close", 3},  {Op::Truncate, "cut", 2}};
  for (const size_t which : {size_t{1}, size_t{3}, size_t{4}}) {
    const Text& text = Texts()[which];
    WriteText(dir / "in.txt", text.text);
    for (const Sweep& sweep : sweeps) {
      for (int nth = 1; nth <= sweep.calls; ++nth) {
        ExpectAlike(std::string(text.name) + ", " + sweep.name + " #" + std::to_string(nth), text, 0,
                    [&] { rtl::faults::FailNth(sweep.op, nth, EIO); });
      }
    }
  }
}

}  // namespace
