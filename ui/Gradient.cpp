#include "ui/Gradient.h"

#include <cmath>

#include "ui/MyUnitTolvane.h"

namespace ui {

namespace {

uint8_t Channel(vcl::TColor color, int shift) { return static_cast<uint8_t>(color >> shift); }

// To the nearest integer, halves to the even one, whatever rounding mode is set.
int64_t RoundHalfEven(long double value) {
  long double down = std::floor(value);
  long double rest = value - down;
  if (rest > 0.5L || (rest == 0.5L && std::fmod(down, 2.0L) != 0)) down += 1;
  return static_cast<int64_t>(down);
}

}  // namespace

void PaintGradient(int32_t GradientTop, vcl::TColor TopColor, vcl::TColor BottomColor,
                   int32_t LineLeft, int32_t FirstRow, int32_t LineWidth, int32_t LastRow) {
  constexpr int Shifts[3] = {0, 8, 16};  // red, green, blue
  uint8_t top[3];
  int16_t difference[3];
  for (int c = 0; c < 3; ++c) {
    top[c] = Channel(TopColor, Shifts[c]);
    difference[c] = static_cast<int16_t>(Channel(BottomColor, Shifts[c]) - top[c]);
  }
  if (LastRow < FirstRow) return;
  auto& canvas = MyFormTolvane->Canvas;
  for (int64_t y = FirstRow; y <= LastRow; ++y) {
    // A window resized while it paints changes the fraction of the rows to come.
    int64_t span = static_cast<int64_t>(MyFormTolvane->ClientHeight) - GradientTop;
    // No gradient fits into no height: such a row is left as the system erased it.
    if (span == 0) continue;
    double fraction = static_cast<double>(y - GradientTop) / static_cast<double>(span);
    vcl::TColor color = 0;
    for (int c = 0; c < 3; ++c) {
      // A channel difference times a double is exact in a 64-bit significand,
      // so a product just off a half is never taken for the half itself.
      int64_t step = RoundHalfEven(static_cast<long double>(difference[c]) * fraction);
      color |= static_cast<vcl::TColor>(static_cast<uint8_t>(top[c] + step)) << Shifts[c];
    }
    canvas.Pen.Color = color;
    int row = static_cast<int>(y);
    canvas.Polyline({{LineLeft, row}, {static_cast<int>(int64_t{LineLeft} + LineWidth), row}});
  }
}

}  // namespace ui
