#include "rtl/BinaryFile.h"

#include <cstring>

#include "rtl/IoError.h"

namespace rtl {

bool BinaryFile::Require() {
  if (IsOpen()) return true;
  ReportIo(FileNotOpen);
  return false;
}

void BinaryFile::OpenForReading() {
  if (IsOpen()) Close();
  ReportIo(os_.OpenForReading(path_));
}

void BinaryFile::Create() {
  if (IsOpen()) Close();
  ReportIo(os_.Create(path_));
}

void BinaryFile::ReopenForUpdate() {
  if (IsOpen()) Close();
  ReportIo(os_.ReopenForUpdate(path_));
}

void BinaryFile::Read(void* destination, size_t count) {
  if (!Require()) return;
  Flush();
  ReportIo(os_.Read(destination, count).Outcome(count, ReadPastEnd));
}

void BinaryFile::Write(const void* source, size_t count) {
  if (!Require()) return;
  if (buffer_.empty()) {
    ReportIo(os_.Write(source, count).Outcome(count, ShortWrite));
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
  ReportIo(os_.Write(buffer_.data(), buffered_).Outcome(buffered_, ShortWrite));
  buffered_ = 0;
}

void BinaryFile::Seek(int64_t position) {
  if (!Require()) return;
  Flush();
  ReportIo(os_.Seek(position));
}

int64_t BinaryFile::Size() {
  if (!Require()) return 0;
  Flush();
  int64_t size = 0;
  ReportIo(os_.Size(size));
  return size;
}

int64_t BinaryFile::Position() {
  if (!Require()) return 0;
  Flush();
  int64_t position = 0;
  ReportIo(os_.Position(position));
  return position;
}

void BinaryFile::Truncate(int64_t size) {
  if (!Require()) return;
  Flush();
  int32_t code = os_.Truncate(size);
  ReportIo(code != 0 ? code : os_.Seek(size));
}

void BinaryFile::Close() {
  if (!Require()) return;
  Flush();
  ReportIo(os_.Close());
}

void BinaryFile::SetWriteBuffer(size_t bytes) {
  Flush();
  buffer_.assign(bytes, 0);
  buffered_ = 0;
}

}  // namespace rtl
