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
  Stopped = 107,           // a read or write gave up waiting: a stop was asked
  StoppedMidLine = 108,    // the same, and the output did not take the rest of the line it had begun
  HeldByWriter = 109,      // an open or create refused: another open writes the file
  SourceRefused = 110,     // a text's source (TextFile::ReadThrough) refused what it read; it says why
};

// What was asked of a file when it failed.
enum class IoOp : uint8_t { None, Open, Create, Reopen, Read, Write, Seek, Query, Truncate, Close };

// A failure of a file operation: its code, what was asked, and of which file.
struct IoFailure {
  int32_t code = 0;  // 0: no failure
  IoOp op = IoOp::None;
  std::string path;  // empty when no file was asked (a token that does not convert)

  explicit operator bool() const { return code != 0; }
  bool operator==(const IoFailure&) const = default;
};

// The pending I/O error, code 0 when nothing is pending. A failing operation
// overwrites it whole (the last failure wins); a succeeding one leaves it alone.
// Only the UI thread does file work.
extern IoFailure PendingIoError;

// Out of line: failures are rare, and the path is copied.
void NoteIoFailure(int32_t code, IoOp op, const std::string& path);

// The one way a file operation reports: a failure (non-zero) overwrites the
// pending error, a success (0) leaves it as it is.
inline void ReportIo(int32_t code, IoOp op = IoOp::None, const std::string& path = {}) {
  if (code != 0) NoteIoFailure(code, op, path);
}
inline void ReportIo(const IoFailure& failure) {
  if (failure) PendingIoError = failure;
}

// Out of line: the failure's path is moved out.
IoFailure TakePendingIoFailure();

// The pending failure, whole; nothing is pending afterwards. Loops ask this
// after every step, and nothing is pending nearly always: that costs no call.
inline IoFailure TakeIoFailure() {
  if (PendingIoError.code == 0) return {};
  return TakePendingIoFailure();
}

// The pending code; nothing is pending afterwards.
inline int32_t TakeIoError() {
  const int32_t code = PendingIoError.code;
  if (code != 0) PendingIoError = {};
  return code;
}

}  // namespace rtl
