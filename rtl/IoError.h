// The pending I/O error: every file operation reports failure only here.
#pragma once

#include <cstdint>
#include <string>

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

// What was asked of a file when it failed.
enum class IoOp : uint8_t { None, Open, Create, Reopen, Read, Write, Seek, Query, Truncate, Close };

// The last failure reported and where it arose. TakeIoError leaves it; only the
// next failure replaces it. It lets a front end say which file failed and why;
// the conversions never look at it.
struct IoFailure {
  int32_t code = 0;
  IoOp op = IoOp::None;
  std::string path;  // empty when no file was asked (a token that does not convert)
};
extern IoFailure LastIoFailure;

// Out of line: failures are rare, and the path is copied.
void NoteIoFailure(int32_t code, IoOp op, const std::string& path);
void NoteIoFailure(int32_t code);

// The one way a file operation reports: a failure (non-zero) overwrites the
// pending code, a success (0) leaves it as it is.
inline void ReportIo(int32_t code) {
  if (code != 0) {
    PendingIoError = code;
    NoteIoFailure(code);
  }
}
inline void ReportIo(int32_t code, IoOp op, const std::string& path) {
  if (code != 0) {
    PendingIoError = code;
    NoteIoFailure(code, op, path);
  }
}

// Returns the pending code and resets it to 0.
inline int32_t TakeIoError() {
  int32_t code = PendingIoError;
  PendingIoError = 0;
  return code;
}

}  // namespace rtl
