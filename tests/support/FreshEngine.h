// The engine as at process start, for tests and fuzz targets alike: its shared
// state and settings, the injected faults and the pending error put back, so
// that nothing leans on what the run before left behind. No window involved.
#pragma once

namespace testing_support {

void ResetConverterState();

}  // namespace testing_support
