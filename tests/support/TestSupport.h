// The main form on the headless backend, for the window's tests; byte files
// and WAV headers come with ByteFiles.h, other programs with Programs.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ByteFiles.h"
#include "tests/support/FreshProgram.h"
#include "tests/support/Programs.h"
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

}  // namespace testing_support

namespace vcl {
// Readable failure output for recorded UI operations.
void PrintTo(const Recorded& recorded, std::ostream* out);
void PrintTo(const MessageBoxCall& call, std::ostream* out);
}  // namespace vcl
