// The engine as the window drives it, without the window: a test sets the
// choices in ConverterState and runs a conversion on a recording view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ByteFiles.h"
#include "tests/support/EngineRun.h"
#include "tests/support/Programs.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The choices the window's controls make: mode, input and output; then RUN
  // runs the conversion on a fresh recording view.
  void Choose(int mode, const std::string& input, const std::string& output);
  void SetIgnoreFirstColumn(bool ignore);
  void SetSampleRate(int32_t rate);
  void Run();
  // The view of the last run.
  const RecordingView& view() const { return view_; }
  const std::vector<std::string>& MessageTexts() const { return view_.messages; }
  // What is not as it must be after every run, whatever its input: both files
  // closed, no error pending, the run's opening matched by its closing, the
  // busy cursor gone. Empty when all is well.
  std::vector<std::string> IdleAfterRunProblems() const;

 private:
  int mode_ = 0;
  RecordingView view_;
};

}  // namespace testing_support
