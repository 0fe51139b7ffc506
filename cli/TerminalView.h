// A run on the terminal: a bar of '#' on stderr while the run goes on (when
// asked for: stderr is a terminal and --quiet was not given), and the message
// kept for the end with what was known of the failure when it was shown, or
// what a run that succeeded noticed.
#pragma once

#include <optional>
#include <string>

#include "engine/Failure.h"
#include "engine/RunView.h"

namespace cli {

class TerminalView final : public engine::RunView {
 public:
  explicit TerminalView(bool draw) : draw_(draw) {}

  void OpeningSequence(engine::ConversionMode mode) override;
  void SetBusyCursor(engine::ConversionMode) override {}
  void SetProgressMax(int max) override;
  void SetProgressPosition(int position) override;
  void ShowWarning(const std::string& text, const engine::Failure& failure) override;
  void ResetFormCursor() override {}
  void ClosingSequence() override;
  bool StopRequested() override;
  // A signal is the same news at any of these frames: it is looked at once.
  size_t FramesBeforeStop(size_t frames) override { return StopRequested() ? 0 : frames; }
  void ShowNotes(const engine::RunNotes& noticed) override { notes = noticed; }
  void ShowTableForm(const engine::TableForm& form) override { table = form; }

  // "" after a successful run.
  std::string message;
  // Why the run failed.
  engine::Failure failure;
  // What a run that succeeded noticed.
  engine::RunNotes notes;
  // The form of a text read as a table, once found.
  std::optional<engine::TableForm> table;

 private:
  void Draw();
  void Clear();

  bool draw_;
  bool running_ = false;
  bool shown_ = false;
  int max_ = 100;
  int position_ = 0;
  int drawn_ = -1;
};

}  // namespace cli
