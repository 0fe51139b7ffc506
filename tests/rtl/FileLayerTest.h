// The fixture of the file layer's tests: no fault planned and no error
// pending at the start, nothing held in memory at the end, and a folder of
// the test's own.
#pragma once

#include <gtest/gtest.h>

#include "rtl/FaultInjection.h"
#include "rtl/IoError.h"
#include "rtl/MemoryFiles.h"
#include "tests/support/ByteFiles.h"

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::faults::Reset();
    rtl::TakeIoError();
  }
  void TearDown() override {
    rtl::faults::Reset();
    rtl::memory_files::ForgetAll();
  }
  testing_support::TempDir dir;
};
