/*
 * Starts the whole program on a headless backend whose file dialogs are answered from a list, and
 * afterwards checks that the form and the engine are back at rest.
 */
#include "tests/support/FreshProgram.h"

#include <memory>

#include "engine/ConverterState.h"
#include "ui/MyUnitTolvane.h"
#include "ui/ProgramStart.h"

namespace testing_support {

// The dialog handler holds `answers` by reference and removes entries as it uses them, so the list
// must outlive the dialogs. The returned reference is to the backend handed over to StartProgram
// and does not own it.
vcl::Headless& StartForm(std::vector<std::string>& answers, const std::string& program_folder,
                         const std::function<void(vcl::Headless&)>& prepare) {
  auto backend = std::make_unique<vcl::Headless>();
  vcl::Headless& headless = *backend;
  headless.OnDialog = [&answers](vcl::TOpenDialog& dialog) {
    if (answers.empty()) return false;
    std::string answer = answers.front();
    answers.erase(answers.begin());
    // An empty answer is used up and gives false, as an exhausted list does: with "a", "" and "b",
    // the second dialog gets no file and the third gets b.
    if (answer.empty()) return false;
    dialog.FileName = answer;
    return true;
  };
  // Runs before the start, so what it sets up is in place from the beginning; a handler it assigns
  // to OnDialog replaces the one above.
  if (prepare) prepare(headless);
  ui::StartProgram(std::move(backend), program_folder.empty() ? "" : program_folder + "/tolvane");
  return headless;
}

// Needs a started form, as MyFormTolvane is dereferenced at once.
std::vector<std::string> IdleAfterRunProblems() {
  std::vector<std::string> problems;
  const auto& state = engine::ConverterState;
  const auto& form = *MyFormTolvane;
  if (state.WavFile.IsOpen()) problems.push_back("WavFile still open");
  if (state.SampleTextFile.IsOpen()) problems.push_back("SampleTextFile still open");
  if (engine::PendingIoError.code != 0) problems.push_back("error " + std::to_string(engine::PendingIoError.code) + " pending");
  if (form.ProgressBar1->Visible) problems.push_back("progress bar still shown");
  // The button must be visible again but still disabled; either one missing gives the same text.
  if (!form.OkButton->Visible || form.OkButton->Enabled) problems.push_back("RUN not back and disabled");
  for (vcl::TControl* control : MyFormTolvane->BusyCursorControls()) {
    if (control->Cursor != vcl::crDefault) problems.push_back("hourglass left on " + control->Name);
  }
  return problems;
}

}  // namespace testing_support
