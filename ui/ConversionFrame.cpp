/*
 * Shows a conversion's progress on the main form and its messages in boxes. OpeningSequence swaps
 * RUN for the progress bar and ClosingSequence swaps them back, while stop requests travel the
 * other way, from the form's flags to the run. The view keeps no state and looks up MyFormTolvane
 * at each use, so that pointer must be set before a run starts.
 */
#include "ui/ConversionFrame.h"

#include <string>
#include <vector>

#include "engine/Explain.h"
#include "engine/Messages.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Application.h"

namespace ui {
namespace {

using engine::BoxCaption;

class FormView final : public engine::RunView {
 public:
  void OpeningSequence(engine::ConversionMode mode) override {
    auto& form = *MyFormTolvane;
    // The text modes use a range of 0 to 100. Wav to text leaves the range alone, so an earlier
    // Max holds until SetProgressMax is called.
    if (mode != engine::WavToText) form.ProgressBar1->Min = 0;
    form.ProgressBar1->Position = 0;
    if (mode != engine::WavToText) form.ProgressBar1->Max = 100;
    form.ProgressBar1->Visible = true;
    form.OkButton->Visible = false;
  }

  void SetBusyCursor(engine::ConversionMode mode) override {
    auto& form = *MyFormTolvane;
    for (vcl::TControl* control : form.BusyCursorControls()) {
      if (mode != engine::WavToText && control == form.WriteButton) continue;
      control->Cursor = vcl::crHourGlass;
    }
  }

  void SetProgressMax(int max) override { MyFormTolvane->ProgressBar1->Max = max; }

  void SetProgressPosition(int position) override { MyFormTolvane->ProgressBar1->Position = position; }

  // The message as ever, and under it why, in the window's words.
  void ShowWarning(const std::string& text, const engine::Failure& failure) override {
    vcl::Application->MessageBox(text, BoxCaption, vcl::MB_OK | vcl::MB_ICONWARNING,
                                 engine::Explain(failure, engine::Audience::Window));
  }

  // Resets the form's own cursor only; its controls keep the hourglass until ClosingSequence.
  void ResetFormCursor() override { MyFormTolvane->Cursor = vcl::crDefault; }

  // What a run that converted noticed, in one box after it; none when it
  // noticed nothing.
  void ShowNotes(const engine::RunNotes& notes) override {
    const std::vector<std::string> warnings = engine::Warnings(notes, engine::Audience::Window);
    if (warnings.empty()) return;
    std::string text = "The text converted, but:";
    for (const std::string& warning : warnings) text += "\n- " + warning;
    vcl::Application->MessageBox(text, BoxCaption, vcl::MB_OK | vcl::MB_ICONINFORMATION);
  }

  bool StopRequested() override { return MyFormTolvane->StopRunAsked(); }

  void ClosingSequence() override {
    auto& form = *MyFormTolvane;
    for (vcl::TControl* control : form.BusyCursorControls()) control->Cursor = vcl::crDefault;
    form.ProgressBar1->Visible = false;
    form.OkButton->Visible = true;
    // RUN comes back disabled: choosing a file again enables it, provided the other path is set.
    form.OkButton->Enabled = false;
  }
};

}  // namespace

engine::RunView& WindowView() {
  static FormView view;
  return view;
}

}  // namespace ui
