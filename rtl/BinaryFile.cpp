#include "rtl/BinaryFile.h"

#include <cstring>

#include "rtl/IoError.h"

namespace rtl {

bool BinaryFile::Require(IoOp op) {
  if (IsOpen()) return true;
  ReportIo(FileNotOpen, op, path_);
  return false;
}

void BinaryFile::OpenForReading() {
  if (IsOpen()) Close();
  ReportIo(os_.OpenForReading(path_), IoOp::Open, path_);
}

void BinaryFile::Create() {
  if (IsOpen()) Close();
  ReportIo(os_.Create(path_), IoOp::Create, path_);
}

void BinaryFile::ReopenForUpdate() {
  if (IsOpen()) Close();
  ReportIo(os_.ReopenForUpdate(path_), IoOp::Reopen, path_);
}

void BinaryFile::Read(void* destination, size_t count) {
  if (!Require(IoOp::Read)) return;
  Flush();
  ReportIo(os_.Read(destination, count).Outcome(count, ReadPastEnd), IoOp::Read, path_);
}

IoFailure BinaryFile::TryRead(void* destination, size_t count) {
  if (!IsOpen()) return {FileNotOpen, IoOp::Read, path_};
  Flush();
  return {os_.Read(destination, count).Outcome(count, ReadPastEnd), IoOp::Read, path_};
}

IoFailure BinaryFile::TryReadAt(int64_t offset, void* destination, size_t count, size_t& delivered) {
  delivered = 0;
  if (!IsOpen()) return {FileNotOpen, IoOp::Read, path_};
  Flush();
  if (int32_t code = os_.Seek(offset)) return {code, IoOp::Seek, path_};
  const Transfer done = os_.Read(destination, count);
  delivered = done.count;
  return {done.Outcome(count, ReadPastEnd), IoOp::Read, path_};
}

IoFailure BinaryFile::TrySize(int64_t& size) {
  size = 0;
  if (!IsOpen()) return {FileNotOpen, IoOp::Query, path_};
  Flush();
  return {os_.Size(size), IoOp::Query, path_};
}

void BinaryFile::WriteSlow(const void* source, size_t count) {
  if (!Require(IoOp::Write)) return;
  if (buffer_.empty()) {
    ReportIo(os_.Write(source, count).Outcome(count, ShortWrite), IoOp::Write, path_);
    return;
  }
  const auto* in = static_cast<const unsigned char*>(source);
  while (count > 0) {
    if (buffered_ == buffer_.size()) {
      Flush();
      // A failed flush drops what it could not write, so the buffer is free again.
    }
    size_t take = std::min(count, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, in, take);
    buffered_ += take;
    in += take;
    count -= take;
  }
}

void BinaryFile::Flush() {
  if (buffered_ == 0 || !IsOpen()) return;
  ReportIo(os_.Write(buffer_.data(), buffered_).Outcome(buffered_, ShortWrite), IoOp::Write, path_);
  buffered_ = 0;
}

void BinaryFile::Seek(int64_t position) {
  if (!Require(IoOp::Seek)) return;
  Flush();
  ReportIo(os_.Seek(position), IoOp::Seek, path_);
}

int64_t BinaryFile::Size() {
  if (!Require(IoOp::Query)) return 0;
  Flush();
  int64_t size = 0;
  ReportIo(os_.Size(size), IoOp::Query, path_);
  return size;
}

int64_t BinaryFile::Position() {
  if (!Require(IoOp::Query)) return 0;
  Flush();
  int64_t position = 0;
  ReportIo(os_.Position(position), IoOp::Query, path_);
  return position;
}

void BinaryFile::Truncate(int64_t size) {
  if (!Require(IoOp::Truncate)) return;
  Flush();
  int32_t code = os_.Truncate(size);
  ReportIo(code != 0 ? code : os_.Seek(size), IoOp::Truncate, path_);
}

void BinaryFile::Close() {
  if (!Require(IoOp::Close)) return;
  Flush();
  ReportIo(os_.Close(), IoOp::Close, path_);
}

void BinaryFile::SetWriteBuffer(size_t bytes) {
  Flush();
  buffer_.assign(bytes, 0);
  buffered_ = 0;
}

}  // namespace rtl
