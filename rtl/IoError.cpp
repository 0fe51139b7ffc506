#include "rtl/IoError.h"

namespace rtl {

int32_t PendingIoError = 0;
IoFailure LastIoFailure;

void NoteIoFailure(int32_t code, IoOp op, const std::string& path) {
  LastIoFailure.code = code;
  LastIoFailure.op = op;
  LastIoFailure.path = path;
}

void NoteIoFailure(int32_t code) {
  LastIoFailure.code = code;
  LastIoFailure.op = IoOp::None;
  LastIoFailure.path.clear();
}

}  // namespace rtl
