/*
 * Builds the line that says what failed and where, to go with the window's message. ReasonFor
 * chooses a helper by the message first and by the code of the I/O failure after that; an empty
 * string means that there is nothing to add. Several helpers look at the files again, to count
 * lines or get a size, so they describe a file as it is when the reason is made, not as it was
 * when the run failed.
 */
#include "cli/Reasons.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/Interruption.h"
#include "cli/WavReasons.h"
#include "engine/ConverterState.h"
#include "engine/Messages.h"

namespace cli {
namespace {

using rtl::IoOp;
using engine::ConverterState;

// A value of the text as the reader took it, quoted: printable ASCII as it is,
// other bytes as \xNN, a long one shortened.
std::string Quoted(const std::string& token, bool cut) {
  // The length is measured after the escapes are written, so a byte shown as \xNN counts as four
  // characters. A text of 41 characters becomes 37 and "...", 40 in all, and the dots are not
  // added a second time for a cut token.
  std::string text = Printable(token);
  if (text.size() > 40) {
    text = text.substr(0, 37) + "...";
  } else if (cut) {
    text += "...";  // only the token's start was kept
  }
  return "'" + text + "'";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The real grammar of the sample text: sign, digits, ".", digits, exponent.
bool LooksReal(const std::string& token) {
  size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
  const size_t start = i;
  while (i < token.size() && IsDigit(token[i])) ++i;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && IsDigit(token[i])) ++i;
  }
  if (i == start) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    // An exponent needs at least one digit: "1e5" and "1e+5" pass, "1e" and "1e+" do not.
    if (i == token.size() || !IsDigit(token[i])) return false;
    while (i < token.size() && IsDigit(token[i])) ++i;
  }
  return i == token.size();
}

// Checks the form, not the range. A token of this form that the integer reader refused is taken to
// be out of range, which is what ValueReason reports.
bool LooksDecimal(const std::string& token) {
  size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
  if (i == token.size()) return false;
  for (; i < token.size(); ++i) {
    if (!IsDigit(token[i])) return false;
  }
  return true;
}

bool LooksHex(const std::string& token) {
  // A prefix is required: one character for "$" or "x", two for "0x". With no digit after it, as
  // in "$" or "0x", the token is not taken as hexadecimal.
  size_t i = token[0] == '$' || token[0] == 'x' || token[0] == 'X' ? 1 : 0;
  if (i == 0 && token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) i = 2;
  if (i == 0 || i == token.size()) return false;
  for (; i < token.size(); ++i) {
    // The cast is needed because isxdigit is undefined for negative values, which a plain char may
    // hold for bytes from 0x80 on.
    if (!std::isxdigit(static_cast<unsigned char>(token[i]))) return false;
  }
  return true;
}

std::string ValueReason(const Request& request, const std::string& message, const engine::TBadValue& bad) {
  // An End of 0 gives no place to look for. LineAt also returns 0 when the input cannot be opened,
  // and in both cases the reason names the file without a line.
  const uint64_t line = bad.End > 0 ? LineAt(request.input, bad.End - 1) : 0;
  const std::string where = request.input + (line > 0 ? " line " + std::to_string(line) : "") + ": ";
  // This case comes before the test for an empty token because its message is made from Value and
  // needs no token.
  if (bad.TooLarge) {
    char value[40];
    std::snprintf(value, sizeof value, "%g", bad.Value);
    return where + value + " is too large for a sample (2^63 or more once rounded)";
  }
  if (bad.Token.empty()) return "";
  // The first column is read as a real in both modes, and so is every value of float-to-wav.
  const bool first_column = message.rfind("Invalid value in line", 0) == 0 ||
                            message.rfind("Invalid time value in line", 0) == 0;
  const bool as_integer = request.mode == engine::IntTextToWav && !first_column;
  const std::string quoted = Quoted(bad.Token, bad.Length > bad.Token.size());
  if (as_integer) {
    // The order matters, since each decimal token also looks like a real. For int-to-wav
    // "99999999999" is out of range, "$1FFFFFFFF" needs more than 32 bits, "1.5" is not an
    // integer, and "abc" falls through to the last line.
    if (LooksDecimal(bad.Token)) return where + quoted + " lies outside -2147483648..2147483647";
    if (LooksHex(bad.Token)) return where + quoted + " needs more than 32 bits";
    if (LooksReal(bad.Token)) return where + quoted + " is not an integer (float-to-wav reads reals)";
  } else if (LooksReal(bad.Token)) {
    return where + quoted + " is beyond the largest double";
  }
  return where + quoted + " is not a number";
}

std::string FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  return std::to_string(info.st_size) + (info.st_size == 1 ? " byte" : " bytes");
}

// "the input in.wav" or "the output out.txt": by what was asked of the file,
// since an output may name the input.
std::string Named(const Request& request, const rtl::IoFailure& failure) {
  const bool reading = failure.op == IoOp::Open || failure.op == IoOp::Read;
  // If input and output are the same path, a failed open or read is blamed on the input and
  // everything else, such as a failed create, on the output.
  if (failure.path == request.input && (reading || failure.path != request.output)) return "the input " + failure.path;
  if (failure.path == request.output) return "the output " + failure.path;
  return failure.path;
}

std::string IoReason(const Request& request, const std::string& message, const rtl::IoFailure& failure) {
  const std::string file = Named(request, failure);
  // For codes 100 to 106 no system text is looked up and `system` stays empty. The cases for seek,
  // query, truncate and close then say that the file is not open.
  const std::string system = failure.code < 100 || failure.code > 106 ? std::strerror(failure.code) : "";
  switch (failure.op) {
    case IoOp::Open:
      if (failure.code == ENXIO) return "cannot open " + file + ": it is no regular file";
      if (failure.code == rtl::SharingViolation) return "cannot open " + file + ": another program is writing it";
      return "cannot open " + file + ": " + system;
    case IoOp::Create:
      if (failure.code == rtl::SharingViolation) {
        return "cannot create " + file + ": it is open for reading (it is the input, or another program reads it)";
      }
      return "cannot create " + file + ": " + system;
    case IoOp::Reopen:
      return "cannot reopen " + file + " to write its header: " + system;
    case IoOp::Read:
      // For a WAV input that ends too early, the message tells where: MsgDiskError stands for an
      // end inside the header, any other for samples that are missing.
      if (failure.code == rtl::ReadPastEnd && request.mode == engine::WavToText) {
        if (message == engine::MsgDiskError) {
          return failure.path + " ends after " + FileSize(failure.path) + ", inside its header";
        }
        return ShortDataReason(failure.path);
      }
      if (failure.code == rtl::NotOpenForInput || failure.code == rtl::FileNotOpen) {
        return "cannot read " + file + ": it could not be opened again";
      }
      return "cannot read " + file + ": " + system;
    case IoOp::Write:
      if (failure.code == rtl::ShortWrite) return "cannot write " + file + ": the device took only part of the data";
      if (failure.code == rtl::NotOpenForOutput || failure.code == rtl::FileNotOpen) {
        return "cannot write " + file + ": it is not open";
      }
      return "cannot write " + file + ": " + system;
    case IoOp::Seek:
      return "cannot move within " + file + ": " + (system.empty() ? "it is not open" : system);
    case IoOp::Query:
      return "cannot get the size of " + file + ": " + (system.empty() ? "it is not open" : system);
    case IoOp::Truncate:
      return "cannot cut " + file + " back to whole frames: " + (system.empty() ? "it is not open" : system);
    case IoOp::Close:
      return "cannot close " + file + ": " + (system.empty() ? "it is not open" : system);
    // Listed in place of a default, so that a compiler that warns about switches can point out an
    // operation added to IoOp and not handled here.
    case IoOp::None:
      break;
  }
  return "";
}

std::string FirstLineReason(const Request& request, const std::string& message) {
  const std::string& line = ConverterState.LineText;
  if (message == engine::MsgLineTooLong) {
    // A line that fills MaxTextLength may have gone on beyond it, so its length is given as a
    // lower bound.
    const std::string length = line.size() >= engine::MaxTextLength ? std::to_string(line.size()) + " or more"
                                                                      : std::to_string(line.size());
    return request.input + " line 1 has " + length + " characters; 127 at most are taken";
  }
  if (message == engine::MsgLineTooShort) {
    // The same message covers an empty file and an empty first line, and the size tells them
    // apart. If stat fails, the line is named.
    struct stat info {};
    if (::stat(request.input.c_str(), &info) == 0 && info.st_size == 0) return request.input + " is empty";
    return request.input + " line 1 is empty";
  }
  return request.input + " line 1 (" + Quoted(line, false) +
         ") has nothing after its first column; without --ignore-first-column it is read as values";
}

std::string InterruptionReason(const Request& request) {
  const char* signal = StopSignal() == SIGTERM ? "SIGTERM" : "SIGINT";
  if (request.mode == engine::WavToText) {
    return std::string("stopped by ") + signal + ": " + request.output + " ends with the last whole line";
  }
  return std::string("stopped by ") + signal + ": " + request.output +
         " holds whole frames under a zero header and is no finished WAV file";
}

}  // namespace

uint64_t LineAt(const std::string& path, uint64_t offset) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::vector<unsigned char> block(1 << 16);
  uint64_t line = 1;
  uint64_t seen = 0;
  // Kept across blocks, so that a CR at the end of one block and its LF at the start of the next
  // count as one line end.
  bool after_cr = false;
  while (seen < offset) {
    // The last read stops at `offset`, so that no line end from there on is counted: for offset
    // 70000 the reads ask for 65536 and then 4464 bytes.
    const size_t want = offset - seen < block.size() ? static_cast<size_t>(offset - seen) : block.size();
    const size_t got = std::fread(block.data(), 1, want, file);
    // Covers the end of the file and a read error alike; without it the loop would not end.
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      const unsigned char c = block[i];
      // A CR ends a line by itself unless an LF follows; that LF then ends it.
      if (c == '\n' && !after_cr) ++line;
      if (c == '\r') ++line;
      after_cr = c == '\r';
    }
    seen += got;
  }
  std::fclose(file);
  return line;
}

std::string ReasonFor(const Request& request, const TerminalView& view) {
  const std::string& message = view.message;
  if (message.empty()) return "";
  // Comes before the I/O failure is looked at: a stop makes waiting reads and writes give up, so a
  // failure noted along the way must not hide the interruption.
  if (message == engine::MsgInterrupted) return InterruptionReason(request);
  if (request.mode == engine::WavToText && IsHeaderMessage(message)) return HeaderReason(message, request.input);
  if (message == engine::MsgLineTooLong || message == engine::MsgLineTooShort ||
      message == engine::MsgLineFormat) {
    return FirstLineReason(request, message);
  }
  if (message == engine::MsgTooManySamples) {
    return "the output " + request.output + " would pass " + std::to_string(engine::RunSettings.MaxWavFileSize) +
           " bytes, the most that a WAV file's 32-bit sizes describe";
  }
  // Must come before the general test below, which would hand a value that did not convert to
  // IoReason as if the file had failed.
  if (view.io_failure.code == rtl::InvalidNumber) return ValueReason(request, message, view.bad_value);
  if (view.io_failure.code != 0) return IoReason(request, message, view.io_failure);
  return "";
}

}  // namespace cli
