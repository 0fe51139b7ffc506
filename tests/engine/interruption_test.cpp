// A run asked to stop between frames, in every mode, through the view's
// StopRequested. A stopped run leaves a text that ends with a whole line, or a
// WAV file with its zero placeholder and whole frames, closes both files and
// says "Interrupted". (tolvane-cli's signals: tests/cli/signals_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace testing_support;
using engine::ConverterState;

class StopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConverterState(); }
  void TearDown() override { ResetConverterState(); }

  // Runs `mode` from `input` to dir/out, stopping after `allowed` asks; returns
  // the messages shown.
  std::vector<std::string> Run(int mode, const std::string& input, long allowed, bool ignore = false) {
    RecordingView view;
    view.stop_at = allowed + 1;
    auto& state = ConverterState;
    state.InputPath = input;
    state.OutputPath = dir / "out";
    state.InputChosen = state.OutputChosen = true;
    state.SampleRate = 8000;
    state.IgnoreFirstColumn = ignore;
    RunOn(view, mode);
    EXPECT_FALSE(state.WavFile.IsOpen());
    EXPECT_FALSE(state.SampleTextFile.IsOpen());
    EXPECT_EQ(engine::PendingIoError.code, 0);
    return view.messages;
  }

  TempDir dir;
};

// The text modes ask before every frame: a stop after k asks leaves exactly k
// frames after the zero placeholder, also none, and also when the frames are
// still in the output's buffer.
TEST_F(StopTest, TextModesStopBeforeAFrame) {
  std::string mono;
  for (int i = 0; i < 1000; ++i) mono += std::to_string(i * 3) + "\n";
  std::string stereo_timed;
  for (int i = 0; i < 1000; ++i) stereo_timed += "0.5\t" + std::to_string(i) + " " + std::to_string(-i) + "\r\n";
  Bytes stereo_frames;
  for (int i = 0; i < 1000; ++i) {
    const Bytes frame = Ramp16(i, 2, -2 * i);
    stereo_frames.insert(stereo_frames.end(), frame.begin(), frame.end());
  }
  WriteText(dir / "mono.txt", mono);
  WriteText(dir / "stereo.txt", stereo_timed);
  struct Row {
    const char* name;
    int mode;
    std::string input;
    bool ignore;
    long allowed;
    Bytes frames;  // all of them; the output keeps the first `allowed`
    size_t frame_bytes;
  };
  const Row rows[] = {
      {"integer, at once", engine::IntTextToWav, dir / "mono.txt", false, 0, Ramp16(0, 1000, 3), 2},
      {"integer, after 300 frames", engine::IntTextToWav, dir / "mono.txt", false, 300, Ramp16(0, 1000, 3), 2},
      {"real, first column set aside, after 999 frames", engine::FloatTextToWav, dir / "stereo.txt", true, 999,
       stereo_frames, 4},
  };
  for (const auto& row : rows) {
    engine::RunSettings.WavOutputBufferSize = 64;  // some frames have gone out, some not
    EXPECT_EQ(Run(row.mode, row.input, row.allowed, row.ignore), std::vector<std::string>{"Interrupted"}) << row.name;
    const size_t kept = static_cast<size_t>(row.allowed) * row.frame_bytes;
    Bytes expected(44 + kept, 0);
    std::copy(row.frames.begin(), row.frames.begin() + static_cast<long>(kept), expected.begin() + 44);
    EXPECT_EQ(ReadBytes(dir / "out"), expected) << row.name;
  }
}

// "wav to ascii" asks between chunks of frames: a stopped text is the start of
// the whole one, ends with a whole line, and stops short of it.
TEST_F(StopTest, WavToTextStopsAfterAWholeLine) {
  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, Ramp16(-5000, 5 * 16384 + 100, 1)));
  EXPECT_TRUE(Run(engine::WavToText, dir / "in.wav", 1L << 40).empty());
  const std::string whole = ReadText(dir / "out");
  for (long allowed : {0L, 1L, 3L}) {
    EXPECT_EQ(Run(engine::WavToText, dir / "in.wav", allowed), std::vector<std::string>{"Interrupted"}) << allowed;
    const std::string stopped = ReadText(dir / "out");
    EXPECT_LT(stopped.size(), whole.size()) << allowed;
    EXPECT_EQ(whole.compare(0, stopped.size(), stopped), 0) << allowed;
    if (!stopped.empty()) {
      EXPECT_EQ(stopped.substr(stopped.size() - 2), "\r\n") << allowed;
    }
  }
}

}  // namespace
