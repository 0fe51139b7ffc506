// A run left by the user: Esc or a close of the window during the run asks it
// to stop at the next frame boundary. The user is played by the headless
// backend, which the run asks for its messages between frames.
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "tests/support/TestSupport.h"
#include "vcl/Application.h"

using namespace testing_support;
using engine::ConverterState;

namespace {

enum class Way { Escape, Close };

class LongRunStopTest : public FormTest {
 protected:
  // At the `nth` look at the messages during a run, the user acts in `way`.
  void ActAt(int nth, Way way) {
    ui().OnBusyMessages = [this, nth, way, looks = 0](vcl::TForm& form) mutable {
      if (++looks != nth) return;
      if (way == Way::Close) {
        closed_during_run = !form.UserClose();
        return;
      }
      uint16_t key = vcl::VK_ESCAPE;
      form.OnKeyDown(&form, key);
    };
  }
  bool closed_during_run = false;
  TempDir dir;
};

}  // namespace

// Each mode, each way: the output ends whole (a whole line; whole frames after
// the zero header), "Interrupted" is the one message, the window is idle again;
// a close is put off until the run has stopped and then ends the program.
TEST_F(LongRunStopTest, EscOrCloseStopsAtAFrameBoundary) {
  const Bytes samples = Ramp16(0, 200000, 1);
  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, samples));
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i) + "\r\n";
  WriteText(dir / "in.txt", text);
  struct Row {
    const char* name;
    int mode;
    const char* input;
    Way way;
  };
  const std::vector<Row> rows = {
      {"wav to ascii, Esc", engine::WavToText, "in.wav", Way::Escape},
      {"wav to ascii, close", engine::WavToText, "in.wav", Way::Close},
      {"integer text, Esc", engine::IntTextToWav, "in.txt", Way::Escape},
      {"integer text, close", engine::IntTextToWav, "in.txt", Way::Close},
      {"real text, Esc", engine::FloatTextToWav, "in.txt", Way::Escape},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui().terminated = false;
    closed_during_run = false;
    const std::string output = dir / (row.mode == engine::WavToText ? "out.txt" : "out.wav");
    Choose(row.mode, dir / row.input, output);
    ActAt(3, row.way);
    Run();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Interrupted"});
    EXPECT_EQ(IdleAfterRunProblems(), std::vector<std::string>{});
    EXPECT_EQ(closed_during_run, row.way == Way::Close);
    EXPECT_EQ(ui().terminated, row.way == Way::Close);
    const Bytes out = ReadBytes(output);
    if (row.mode == engine::WavToText) {
      ASSERT_GE(out.size(), 2u);
      EXPECT_LT(out.size(), 200000u * 10);
      EXPECT_EQ(out[out.size() - 2], '\r');
      EXPECT_EQ(out.back(), '\n');
    } else {
      ASSERT_GE(out.size(), 44u);
      EXPECT_EQ(Bytes(out.begin(), out.begin() + 44), Bytes(44, 0));
      EXPECT_EQ((out.size() - 44) % 2, 0u);
      EXPECT_LT(out.size() - 44, 20000u * 2);
    }
    ui().OnBusyMessages = nullptr;
  }
}

// Outside a run a close closes at once, and Esc asks nothing of the next run.
TEST_F(LongRunStopTest, OutsideARunNothingIsPutOff) {
  uint16_t key = vcl::VK_ESCAPE;
  form().OnKeyDown(&form(), key);
  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, Ramp16(0, 100, 1)));
  Choose(engine::WavToText, dir / "in.wav", dir / "out.txt");
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
  EXPECT_TRUE(form().UserClose());
  EXPECT_TRUE(ui().terminated);
}
