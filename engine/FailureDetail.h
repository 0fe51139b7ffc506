// What a failed run knows beyond its message, for a front end that explains it
// (tolvane-cli); the window shows the message alone. The file layer keeps the
// last failed file operation (rtl::LastIoFailure); this keeps the last value of
// the text that did not convert (the failure with code 106).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// How much of a token that does not convert is kept for its report.
constexpr size_t BadTokenHeadLength = 64;

struct TBadValue {
  uint64_t End = 0;       // characters of the text consumed, the value's last one included
  std::string Token;      // the token's first BadTokenHeadLength characters at most
  uint64_t Length = 0;    // the whole token's length
  bool TooLarge = false;  // a real that converts, but rounds to 2^63 or more in magnitude
  double Value = 0;       // that real
};

// Called where a value sets 106, with the read position just past it.
void NoteBadToken(const unsigned char* head, size_t kept, uint64_t length);
void NoteRealTooLarge(double value);

}  // namespace engine
