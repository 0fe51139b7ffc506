// The window as the view of every run: the progress bar in RUN's place, the
// busy cursor, and the warning box.
#pragma once

#include "engine/RunView.h"

namespace ui {

// Shows runs on the main form MyFormTolvane, whichever form that is at the time.
engine::RunView& WindowView();

}  // namespace ui
