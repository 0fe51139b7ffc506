// Shared fixtures: the main form on the headless backend, and running
// tolvane-cli; byte files and WAV headers come with ByteFiles.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ByteFiles.h"
#include "tests/support/FreshProgram.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Headless.h"

namespace testing_support {

// The main form, created anew on a fresh headless backend for every test.
// Dialogs are answered from `answers` (an empty answer cancels).
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TMyFormTolvane& form() { return *MyFormTolvane; }
  vcl::Headless& ui() { return *backend_; }

  // The user picks mode, input and output as in the window, then presses RUN.
  void Choose(int mode, const std::string& input, const std::string& output);
  void Run() { form().OkButton->Click(); }
  std::vector<std::string> MessageTexts() const;

  std::vector<std::string> answers;

 private:
  vcl::Headless* backend_ = nullptr;
};

// Whether the command `name` (sox, ffmpeg...) is on the PATH.
bool HasTool(const std::string& name);

struct CliResult {
  int status;
  std::string err;
  std::string out;
};
// Runs tolvane-cli with `args`, each passed as one word; `prefix` (a command and
// its words, such as "setpriv ...") runs it.
CliResult RunCli(const std::vector<std::string>& args, const std::string& prefix = "");

}  // namespace testing_support

namespace vcl {
// Readable failure output for recorded UI operations.
void PrintTo(const Recorded& recorded, std::ostream* out);
void PrintTo(const MessageBoxCall& call, std::ostream* out);
}  // namespace vcl
