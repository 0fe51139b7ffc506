// The background gradient as the window really paints it: the client area is
// grabbed to an image and its rows are read back left of the controls.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <memory>

#include "tests/support/TestSupport.h"
#include "ui/RememberedFolders.h"
#include "vcl/Application.h"
#include "vcl/qt/QtBackend.h"

using testing_support::ResetConverterState;

namespace {

int qt_argc = 1;
char qt_program[] = "tolvane_qt_tests";
char* qt_argv[] = {qt_program, nullptr};

}  // namespace

class QtGradientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConverterState();
    tolvane::RememberFolders = false;
    auto backend = vcl::qt::MakeQtBackend(qt_argc, qt_argv);
    backend_ = backend.get();
    vcl::Application->DestroyMainForm();
    vcl::Application->SetBackend(std::move(backend));
    vcl::Application->Initialize();
    vcl::Application->Title = "Tolvane Converter";
    vcl::Application->CreateForm(MyFormTolvane);
  }

  void TearDown() override {
    // The widgets go before the form they show.
    vcl::Application->SetBackend(nullptr);
    vcl::Application->DestroyMainForm();
    ResetConverterState();
    tolvane::RememberFolders = true;
  }

  vcl::qt::QtBackend* backend_ = nullptr;
};

TEST_F(QtGradientTest, PaintedRowsCarryTheGradientColours) {
  QWidget* client = backend_->WidgetOf(*MyFormTolvane);
  ASSERT_NE(client, nullptr);
  QImage image = client->grab().toImage();
  ASSERT_EQ(image.width(), 194);
  ASSERT_EQ(image.height(), 217);

  // Column 5 lies left of every control, from the top row to the bottom one.
  struct Row {
    int y;
    QColor color;
  };
  const Row rows[] = {{0, QColor(224, 224, 224)}, {108, QColor(212, 204, 228)}, {216, QColor(200, 184, 232)}};
  for (const auto& row : rows) {
    QColor painted = image.pixelColor(5, row.y);
    EXPECT_EQ(painted.rgb(), row.color.rgb()) << "row " << row.y << ": " << painted.red() << ", "
                                              << painted.green() << ", " << painted.blue();
  }
}
