/*
 * Runs one conversion with a recording view in the place of the current one, and turns the calls
 * the engine makes on it into log lines that tests can compare in order. RunOn installs the view,
 * picks the conversion and puts the former view back. Both ways of asking for a stop share the
 * count in asked_.
 */
#include "tests/support/EngineRun.h"

#include <algorithm>
#include <limits>

#include "engine/TextToWav.h"
#include "engine/WavToText.h"

namespace testing_support {

void RecordingView::OpeningSequence(engine::ConversionMode) {
  log.push_back("opening");
  opened = true;
}

void RecordingView::SetBusyCursor(engine::ConversionMode mode) {
  log.push_back("busy");
  busy = true;
  busy_mode = mode;
}

void RecordingView::SetProgressMax(int max) { log.push_back("Max=" + std::to_string(max)); }

void RecordingView::SetProgressPosition(int position) { log.push_back("Position=" + std::to_string(position)); }

void RecordingView::ShowWarning(const std::string& text, const engine::Failure& why) {
  log.push_back("box: " + text);
  messages.push_back(text);
  failure = why;
}

void RecordingView::ResetFormCursor() { log.push_back("form cursor"); }

void RecordingView::ClosingSequence() {
  log.push_back("closing");
  opened = false;
  busy = false;
}

bool RecordingView::StopRequested() {
  log.push_back("stop?");
  // Asks are counted only when a stop is set, as the left side is tested first.
  return stop_at != 0 && ++asked_ >= stop_at;
}

size_t RecordingView::FramesBeforeStop(size_t frames) {
  if (!answers_at_once) return RunView::FramesBeforeStop(frames);
  // Frames that may still go before the stopping ask. With stop_at 4, one ask made and 5 frames, 2
  // are left; 3 asks are logged, the third being the one that stops, and asked_ becomes 4.
  const long left = stop_at == 0 ? std::numeric_limits<long>::max() : std::max(stop_at - 1 - asked_, 0L);
  const size_t going = std::min(frames, static_cast<size_t>(left));
  const size_t asks = going + (going < frames ? 1 : 0);
  log.insert(log.end(), asks, "stop?");
  asked_ += static_cast<long>(asks);
  return going;
}

void RunOn(RecordingView& view, int mode) {
  // Taken before the switch, so the engine does not keep referring to a view that may end with the
  // test. A mode that matches none of the three runs nothing.
  engine::RunView& before = engine::View();
  engine::ShowRunsOn(view);
  if (mode == engine::WavToText) engine::ConvertWavToText();
  if (mode == engine::IntTextToWav) engine::ConvertIntTextToWav();
  if (mode == engine::FloatTextToWav) engine::ConvertFloatTextToWav();
  engine::ShowRunsOn(before);
}

}  // namespace testing_support
