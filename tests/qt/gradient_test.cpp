// The background gradient as the window really paints it: the client area is
// grabbed to an image and its rows are read back left of the controls.
#include <QColor>
#include <QImage>
#include <QWidget>

#include "tests/qt/WindowFixture.h"

using QtGradientTest = window_testing::WindowTest;

TEST_F(QtGradientTest, PaintedRowsCarryTheGradientColours) {
  QWidget* client = this->client();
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
