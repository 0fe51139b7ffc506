#include "engine/RunSettings.h"

#include <algorithm>

#include "rtl/ThreadPriority.h"

namespace engine {

TRunSettings RunSettings;

int DefaultFormatThreads() { return std::min(rtl::CoresToRunOn(), 4); }

}  // namespace engine
