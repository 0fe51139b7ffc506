// SIGINT, SIGTERM and SIGHUP ask the run to stop at its next frame boundary. The
// handler only records which signal came. It stays in place after the first
// one: a sender such as timeout(1) signals both the program and its process
// group, and the second delivery must not end the program in mid-line.
#pragma once

namespace cli {

void CatchStopSignals();
// The signal that asked for a stop last, or 0.
int StopSignal();
// Its name: "SIGINT", "SIGTERM", "SIGHUP".
const char* StopSignalName();

}  // namespace cli
