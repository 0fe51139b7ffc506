// The engine without a window: its state put back as at process start
// (FreshEngine.h), a view that records every call of a run, and a run of one
// mode.
#pragma once

#include <string>
#include <vector>

#include "engine/Failure.h"
#include "engine/RunView.h"
#include "tests/support/FreshEngine.h"

namespace testing_support {

// Every call of a run on its view, as text in `log`, the texts of its boxes in
// `messages` and the failure of the last box. It asks to stop from its
// `stop_at`th StopRequested on (0: never). With `answers_at_once`, it gives
// FramesBeforeStop in one answer, as tolvane-cli does, and logs the asks it
// stands for.
class RecordingView final : public engine::RunView {
 public:
  void OpeningSequence(engine::ConversionMode mode) override;
  void SetBusyCursor(engine::ConversionMode mode) override;
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void ShowWarning(const std::string& text, const engine::Failure& why) override;
  void ResetFormCursor() override;
  void ClosingSequence() override;
  bool StopRequested() override;
  size_t FramesBeforeStop(size_t frames) override;
  void ShowNotes(const engine::RunNotes& shown) override { notes = shown; }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  engine::Failure failure;  // of the last box
  engine::RunNotes notes;   // of a run that succeeded
  long stop_at = 0;
  bool answers_at_once = false;
  // Whether the run is between its opening and its closing sequence, and
  // whether its busy cursor is still set.
  bool opened = false;
  bool busy = false;
  int busy_mode = -1;  // the mode of the last busy cursor set

 private:
  long asked_ = 0;
};

// Runs the conversion of `mode` on the state as it is, shown on `view`; the
// view shown before is shown again after.
void RunOn(RecordingView& view, int mode);

}  // namespace testing_support
