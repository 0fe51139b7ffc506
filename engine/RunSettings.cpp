#include "engine/RunSettings.h"

#include <algorithm>

#include "rtl/ThreadPriority.h"

namespace engine {

TRunSettings RunSettings;

int DefaultFormatThreads() { return std::clamp(rtl::CoresToRunOn(), 2, 4); }

}  // namespace engine
