#include "rtl/BinaryFile.h"

#include <cstring>

#include "rtl/IoError.h"

namespace rtl {

bool BinaryFile::Require() {
  if (IsOpen()) return true;
  SetIoError(FileNotOpen);
  return false;
}

void BinaryFile::OpenForReading() {
  if (IsOpen()) Close();
  os_.OpenForReading(path_);
}

void BinaryFile::Create() {
  if (IsOpen()) Close();
  os_.Create(path_);
}

void BinaryFile::ReopenForUpdate() {
  if (IsOpen()) Close();
  os_.ReopenForUpdate(path_);
}

void BinaryFile::Read(void* destination, size_t count) {
  if (!Require()) return;
  Flush();
  int32_t before = PendingIoError;
  PendingIoError = 0;
  size_t got = os_.Read(destination, count);
  if (PendingIoError == 0) PendingIoError = got < count ? ReadPastEnd : before;
}

void BinaryFile::Write(const void* source, size_t count) {
  if (!Require()) return;
  if (buffer_.empty()) {
    int32_t before = PendingIoError;
    PendingIoError = 0;
    size_t put = os_.Write(source, count);
    if (PendingIoError == 0) PendingIoError = put < count ? ShortWrite : before;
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
  int32_t before = PendingIoError;
  PendingIoError = 0;
  size_t put = os_.Write(buffer_.data(), buffered_);
  if (PendingIoError == 0) PendingIoError = put < buffered_ ? ShortWrite : before;
  buffered_ = 0;
}

void BinaryFile::Seek(int64_t position) {
  if (!Require()) return;
  Flush();
  os_.Seek(position);
}

int64_t BinaryFile::Size() {
  if (!Require()) return 0;
  Flush();
  return os_.Size();
}

int64_t BinaryFile::Position() {
  if (!Require()) return 0;
  Flush();
  return os_.Position();
}

void BinaryFile::Truncate(int64_t size) {
  if (!Require()) return;
  Flush();
  if (os_.Truncate(size)) os_.Seek(size);
}

void BinaryFile::Close() {
  if (!Require()) return;
  Flush();
  os_.Close();
}

void BinaryFile::SetWriteBuffer(size_t bytes) {
  Flush();
  buffer_.assign(bytes, 0);
  buffered_ = 0;
}

}  // namespace rtl
