/*
 * Defines the shared settings; an unknown core count (0) gives 2 threads.
 */
#include "engine/RunSettings.h"

#include <algorithm>
#include <thread>

namespace engine {

TRunSettings RunSettings;

int DefaultFormatThreads() { return std::max(2, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace engine
