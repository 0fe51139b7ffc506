// Widget tests run on Qt's offscreen platform: no display is needed. The first
// test to make a Qt backend creates the QApplication; it goes after the last.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vcl/qt/QtBackend.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  vcl::qt::EndQt();
  return status;
}
