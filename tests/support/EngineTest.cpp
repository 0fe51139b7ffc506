/*
 * Drives conversions through the engine's shared state: SetUp resets it, Choose and the setters
 * fill it in, Run converts on a new view, and IdleAfterRunProblems examines both the state and
 * that view's log.
 */
#include "tests/support/EngineTest.h"

#include "engine/ConverterState.h"

namespace testing_support {

void EngineTest::SetUp() {
  // Must come first, since it replaces the settings and state that the lines below change.
  ResetConverterState();
  // As the window starts: folders not remembered, 44100 Hz, no column set aside.
  engine::RunSettings.RememberFolders = false;
  engine::ConverterState.SampleRate = 44100;
  engine::ConverterState.IgnoreFirstColumn = false;
}

void EngineTest::TearDown() { ResetConverterState(); }

void EngineTest::Choose(int mode, const std::string& input, const std::string& output) {
  auto& state = engine::ConverterState;
  mode_ = mode;
  state.InputPath = input;
  state.OutputPath = output;
  state.InputChosen = state.OutputChosen = true;
  // Drops the earlier run's record, so view() can't show it as the result of the new choices.
  view_ = RecordingView();
}

void EngineTest::SetIgnoreFirstColumn(bool ignore) { engine::ConverterState.IgnoreFirstColumn = ignore; }

void EngineTest::SetSampleRate(int32_t rate) { engine::ConverterState.SampleRate = rate; }

void EngineTest::Run() {
  view_ = RecordingView();
  RunOn(view_, mode_);
}

// Each check adds its own text, so one failing test shows all that is wrong. Before any run the
// log is empty, and both the opening and the closing are reported missing.
std::vector<std::string> EngineTest::IdleAfterRunProblems() const {
  std::vector<std::string> problems;
  const auto& state = engine::ConverterState;
  if (state.WavFile.IsOpen()) problems.push_back("WavFile still open");
  if (state.SampleTextFile.IsOpen()) problems.push_back("SampleTextFile still open");
  // The error is only looked at, not taken, so it is still pending afterwards.
  if (engine::PendingIoError.code != 0) problems.push_back("error " + std::to_string(engine::PendingIoError.code) + " pending");
  if (view_.log.empty() || view_.log.front() != "opening") problems.push_back("no opening sequence first");
  // Comparing the last entry also catches a logged view call made after the closing sequence.
  if (view_.opened || view_.log.empty() || view_.log.back() != "closing") problems.push_back("no closing sequence last");
  if (view_.busy) problems.push_back("busy cursor left");
  return problems;
}

}  // namespace testing_support
