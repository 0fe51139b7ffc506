// The window's background: a vertical gradient drawn one pixel row at a time.
#pragma once

#include <cstdint>

#include "vcl/Controls.h"

namespace ui {

constexpr vcl::TColor GradientTopColor = 14737632;     // 224, 224, 224
constexpr vcl::TColor GradientBottomColor = 15251656;  // 200, 184, 232

// Paints rows FirstRow..LastRow of the main form's canvas as lines from LineLeft,
// LineWidth long; the fraction of the way from TopColor to BottomColor runs from
// 0 at GradientTop to 1 at the bottom edge of the client area, read anew for
// every row. Nothing is painted when LastRow < FirstRow, nor on a row while the
// client area ends at GradientTop (the gradient then has no height).
void PaintGradient(int32_t GradientTop, vcl::TColor TopColor, vcl::TColor BottomColor,
                   int32_t LineLeft, int32_t FirstRow, int32_t LineWidth, int32_t LastRow);

}  // namespace ui
