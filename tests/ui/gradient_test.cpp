// The background gradient, read back from the lines the headless backend
// records: one colour and one two-point line per row.
#include "tests/support/TestSupport.h"
#include "ui/Gradient.h"

using namespace testing_support;
using ui::GradientBottomColor;
using ui::GradientTopColor;
using ui::PaintGradient;
using vcl::RGB;

class GradientTest : public FormTest {
 protected:
  void Paint() {
    ui().Clear();
    form().OnPaint(&form());
  }
};

TEST_F(GradientTest, DesignHeightPaintsEveryRowAcrossTheWholeWindow) {
  Paint();
  ASSERT_EQ(ui().lines.size(), 217u);
  const int right = form().Width - 1;  // the outer width: past the client area
  for (int y = 0; y < 217; ++y) {
    const auto& points = ui().lines[y].points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].X, 0);
    EXPECT_EQ(points[0].Y, y);
    EXPECT_EQ(points[1].X, right);
    EXPECT_EQ(points[1].Y, y);
  }
  struct Row {
    int y;
    vcl::TColor color;
  };
  const Row rows[] = {{0, RGB(224, 224, 224)},   {5, RGB(223, 223, 224)},   {108, RGB(212, 204, 228)},
                      {160, RGB(206, 195, 230)}, {216, RGB(200, 184, 232)}};
  for (const auto& row : rows) EXPECT_EQ(ui().lines[row.y].color, row.color) << "row " << row.y;
}

TEST_F(GradientTest, NoClientHeightPaintsNothing) {
  form().ClientHeight = 0;
  Paint();
  EXPECT_TRUE(ui().lines.empty());
}

// Single rows painted with a chosen client height and gradient top. The
// differences are -24 (red), -40 (green) and +8 (blue). Covered: products on a
// half round to the even neighbour; a product a hair off a half (the double
// nearest 5/48, times -24) rounds to its true nearest; rows past the bottom
// wrap to the low 8 bits; swapped colours; a gradient of no height.
TEST_F(GradientTest, SingleRows) {
  struct Row {
    const char* name;
    int client_height, gradient_top, y;
    vcl::TColor top, bottom;
    std::vector<vcl::TColor> colors;  // empty: nothing painted
  };
  const Row rows[] = {
      {"1/48: -24 gives -0.5, adds 0", 217, 169, 170, GradientTopColor, GradientBottomColor,
       {RGB(224, 223, 224)}},
      {"5/16: 8 gives 2.5, adds 2; -40 gives -12.5, adds -12", 217, 201, 206, GradientTopColor,
       GradientBottomColor, {RGB(216, 212, 226)}},
      {"5/48: -24 gives a hair below -2.5, adds -3", 48, 0, 5, GradientTopColor, GradientBottomColor,
       {RGB(221, 220, 225)}},
      {"fraction 10 wraps", 1, 0, 10, GradientTopColor, GradientBottomColor, {RGB(240, 80, 48)}},
      {"colours swapped, fraction 1/2", 16, 0, 8, GradientBottomColor, GradientTopColor,
       {RGB(212, 204, 228)}},
      {"no height between top and bottom", 217, 217, 100, GradientTopColor, GradientBottomColor, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    form().ClientHeight = row.client_height;
    ui().Clear();
    PaintGradient(row.gradient_top, row.top, row.bottom, 7, row.y, 20, row.y);
    std::vector<vcl::TColor> colors;
    for (const auto& line : ui().lines) colors.push_back(line.color);
    EXPECT_EQ(colors, row.colors);
    if (!ui().lines.empty()) {
      EXPECT_EQ(ui().lines[0].points[0].X, 7);
      EXPECT_EQ(ui().lines[0].points[1].X, 27);
    }
  }
}

TEST_F(GradientTest, ALastRowBeforeTheFirstPaintsNothing) {
  ui().Clear();
  PaintGradient(0, GradientTopColor, GradientBottomColor, 0, 5, 100, 4);
  EXPECT_TRUE(ui().lines.empty());
}
