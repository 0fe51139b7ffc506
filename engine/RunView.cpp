/*
 * Reaches the current view through one unowned pointer, which ShowRunsOn replaces and View
 * dereferences.
 */
#include "engine/RunView.h"

namespace engine {
namespace {

// StopRequested keeps its base answer, false, so this view never asks a run to stop.
class SilentView final : public RunView {
 public:
  void OpeningSequence(ConversionMode) override {}
  void SetBusyCursor(ConversionMode) override {}
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}
  void ShowWarning(const std::string&, const Failure&) override {}
  void ResetFormCursor() override {}
  void ClosingSequence() override {}
};

SilentView silent;
RunView* current = &silent;

}  // namespace

void ShowRunsOn(RunView& view) { current = &view; }

RunView& View() { return *current; }

}  // namespace engine
