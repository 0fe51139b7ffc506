// The pending I/O error: every file operation reports failure only here.
#pragma once

#include <cstdint>

namespace rtl {

// Codes of our own; any other non-zero value is the system's errno.
enum IoCode : int32_t {
  ReadPastEnd = 100,       // a binary read delivered fewer bytes than asked
  ShortWrite = 101,        // a binary write wrote fewer bytes than asked
  FileNotOpen = 103,       // binary operation or close on a file that is not open
  NotOpenForInput = 104,   // text read on a file not open for reading
  NotOpenForOutput = 105,  // text write on a file not open for writing
  InvalidNumber = 106,     // a text token does not convert to a number
};

// 0 when nothing is pending. A failing operation overwrites it (the last failure
// wins); a succeeding one leaves it alone. Only the UI thread does file work.
extern int32_t PendingIoError;

// The one way a file operation reports: a failure (non-zero) overwrites the
// pending code, a success (0) leaves it as it is.
inline void ReportIo(int32_t code) {
  if (code != 0) PendingIoError = code;
}

// Returns the pending code and resets it to 0.
inline int32_t TakeIoError() {
  int32_t code = PendingIoError;
  PendingIoError = 0;
  return code;
}

}  // namespace rtl
