#include "engine/RunSettings.h"

#include <algorithm>
#include <thread>

namespace engine {

TRunSettings RunSettings;

int DefaultFormatThreads() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 4); }

}  // namespace engine
