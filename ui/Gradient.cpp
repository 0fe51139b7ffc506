#include "ui/Gradient.h"

namespace tolvane {

void PaintGradient(int32_t, vcl::TColor, vcl::TColor, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace tolvane
