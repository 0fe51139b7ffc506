/*
 * Brings the engine and the main form to their starting state before each test and plays the user
 * through the form's own controls, so a test reaches the handlers a click reaches.
 */
#include "tests/support/TestSupport.h"

#include <ostream>

#include "engine/ConverterState.h"

namespace testing_support {

void FormTest::SetUp() {
  ResetConverterState();
  engine::RunSettings.RememberFolders = false;
  backend_ = &StartForm(answers);
}

void FormTest::TearDown() {
  ResetConverterState();
}

void FormTest::Choose(int mode, const std::string& input, const std::string& output) {
  if (form().ComboBox1->ItemIndex != mode) form().ComboBox1->UserSelect(mode);
  // Dialogs take answers from the front, so the input path stands first, as ReadButton is clicked
  // first.
  answers = {input, output};
  form().ReadButton->Click();
  form().WriteButton->Click();
  // Drops what choosing recorded.
  ui().Clear();
}

std::vector<std::string> FormTest::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& call : backend_->messages) texts.push_back(call.text);
  return texts;
}

}  // namespace testing_support

namespace vcl {

void PrintTo(const Recorded& recorded, std::ostream* out) {
  *out << "{" << recorded.control << " " << recorded.what << " \"" << recorded.value << "\"}";
}

void PrintTo(const MessageBoxCall& call, std::ostream* out) {
  *out << "{\"" << call.text << "\" \"" << call.caption << "\" 0x" << std::hex << call.flags << std::dec << "}";
}

}  // namespace vcl
