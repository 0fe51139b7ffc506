// A run asked to stop between frames, in every mode, through the view's
// StopRequested. A stopped run leaves a text that ends with a whole line, or a
// WAV file with its zero placeholder and whole frames, closes both files and
// says "Interrupted".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/RunView.h"
#include "engine/TextToWav.h"
#include "engine/WavToText.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace testing_support;
using tolvane::ConverterState;

// Shows nothing; asks for a stop once it has been asked `allowed` times.
class StoppingView final : public tolvane::RunView {
 public:
  explicit StoppingView(long allowed) : allowed_(allowed) {}
  void OpeningSequence(tolvane::ConversionMode) override {}
  void SetBusyCursor(tolvane::ConversionMode) override {}
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}
  void ShowWarning(const std::string& text) override { messages.push_back(text); }
  void ResetFormCursor() override {}
  void ClosingSequence() override {}
  bool StopRequested() override { return asked_++ >= allowed_; }

  std::vector<std::string> messages;

 private:
  long allowed_;
  long asked_ = 0;
};

class StopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConverterState();
    before_ = &tolvane::View();
  }
  void TearDown() override {
    tolvane::ShowRunsOn(*before_);
    ResetConverterState();
  }

  // Runs `mode` from `input` to dir/out, stopping after `allowed` asks; returns
  // the messages shown.
  std::vector<std::string> Run(int mode, const std::string& input, long allowed, bool ignore = false) {
    StoppingView view(allowed);
    tolvane::ShowRunsOn(view);
    auto& state = ConverterState;
    state.InputPath = input;
    state.OutputPath = dir / "out";
    state.InputChosen = state.OutputChosen = true;
    state.SampleRate = 8000;
    state.IgnoreFirstColumn = ignore;
    if (mode == tolvane::WavToText) tolvane::ConvertWavToText();
    if (mode == tolvane::IntTextToWav) tolvane::ConvertIntTextToWav();
    if (mode == tolvane::FloatTextToWav) tolvane::ConvertFloatTextToWav();
    EXPECT_FALSE(state.WavFile.IsOpen());
    EXPECT_FALSE(state.SampleTextFile.IsOpen());
    EXPECT_EQ(tolvane::PendingIoError, 0);
    tolvane::ShowRunsOn(*before_);
    return view.messages;
  }

  TempDir dir;

 private:
  tolvane::RunView* before_ = nullptr;
};

Bytes Le16Samples(int first, int count, int step) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) {
    const auto value = static_cast<uint16_t>(first + i * step);
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  return bytes;
}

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
    const Bytes frame = Le16Samples(i, 2, -2 * i);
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
      {"integer, at once", tolvane::IntTextToWav, dir / "mono.txt", false, 0, Le16Samples(0, 1000, 3), 2},
      {"integer, after 300 frames", tolvane::IntTextToWav, dir / "mono.txt", false, 300, Le16Samples(0, 1000, 3), 2},
      {"real, first column set aside, after 999 frames", tolvane::FloatTextToWav, dir / "stereo.txt", true, 999,
       stereo_frames, 4},
  };
  for (const auto& row : rows) {
    ConverterState.WavOutputBufferSize = 64;  // some frames have gone out, some not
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
  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, Le16Samples(-5000, 5 * 16384 + 100, 1)));
  EXPECT_TRUE(Run(tolvane::WavToText, dir / "in.wav", 1L << 40).empty());
  const std::string whole = ReadText(dir / "out");
  for (long allowed : {0L, 1L, 3L}) {
    EXPECT_EQ(Run(tolvane::WavToText, dir / "in.wav", allowed), std::vector<std::string>{"Interrupted"}) << allowed;
    const std::string stopped = ReadText(dir / "out");
    EXPECT_LT(stopped.size(), whole.size()) << allowed;
    EXPECT_EQ(whole.compare(0, stopped.size(), stopped), 0) << allowed;
    if (!stopped.empty()) {
      EXPECT_EQ(stopped.substr(stopped.size() - 2), "\r\n") << allowed;
    }
  }
}

}  // namespace
