// SIGINT and SIGTERM ask the run to stop at its next frame boundary. The
// handler only records which signal came; a second one of the same kind ends
// the program at once, as if it had no handler.
#pragma once

namespace cli {

void CatchStopSignals();
// The signal that asked for a stop, or 0.
int StopSignal();

}  // namespace cli
