/*
 * Holds the one pending failure, which noting overwrites whole and taking hands over, leaving code
 * 0 behind.
 */
#include "rtl/IoError.h"

#include <utility>

namespace rtl {

IoFailure PendingIoError;

void NoteIoFailure(int32_t code, IoOp op, const std::string& path) {
  PendingIoError.code = code;
  PendingIoError.op = op;
  PendingIoError.path = path;
}

IoFailure TakePendingIoFailure() { return std::exchange(PendingIoError, {}); }

}  // namespace rtl
