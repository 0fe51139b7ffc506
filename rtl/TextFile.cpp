#include "rtl/TextFile.h"

#include "rtl/IoError.h"

namespace rtl {

void TextFile::ResetBuffer() {
  next_ = end_ = 0;
  fetched_ = 0;
  filled_ = 0;
}

void TextFile::OpenForReading() {
  if (IsOpen()) Close();
  ResetBuffer();
  reading_ = os_.OpenForReading(path_);
}

void TextFile::Create() {
  if (IsOpen()) Close();
  ResetBuffer();
  writing_ = os_.Create(path_);
}

void TextFile::Close() {
  if (!IsOpen()) {
    SetIoError(FileNotOpen);
    return;
  }
  Flush();
  os_.Close();
  reading_ = writing_ = false;
  ResetBuffer();
}

int TextFile::Underflow() {
  if (!reading_) {
    SetIoError(NotOpenForInput);
    return -1;
  }
  int32_t before = PendingIoError;
  PendingIoError = 0;
  size_t got = os_.Read(buffer_.data(), buffer_.size());
  if (PendingIoError == 0) PendingIoError = before;
  next_ = 0;
  end_ = got;
  fetched_ += got;
  return got > 0 ? buffer_[0] : -1;
}

int64_t TextFile::Size() {
  if (!IsOpen()) {
    SetIoError(FileNotOpen);
    return 0;
  }
  return os_.Size();
}

void TextFile::WriteSlow(const char* text, size_t count) {
  if (!writing_) {
    SetIoError(NotOpenForOutput);
    return;
  }
  while (count > 0) {
    if (filled_ == buffer_.size()) Flush();
    size_t take = std::min(count, buffer_.size() - filled_);
    std::memcpy(buffer_.data() + filled_, text, take);
    filled_ += take;
    text += take;
    count -= take;
  }
}

char* TextFile::ReserveAside(size_t count) {
  if (aside_.size() < count) aside_.resize(count);
  reserved_aside_ = true;
  return aside_.data();
}

void TextFile::Flush() {
  if (!writing_ || filled_ == 0) return;
  int32_t before = PendingIoError;
  PendingIoError = 0;
  size_t put = os_.Write(buffer_.data(), filled_);
  if (PendingIoError == 0) PendingIoError = put < filled_ ? ShortWrite : before;
  filled_ = 0;  // what the device refused is lost, as on the original platform
}

void TextFile::SetBufferSize(size_t bytes) {
  Flush();
  buffer_.assign(bytes < 1 ? 1 : bytes, 0);
  ResetBuffer();
}

}  // namespace rtl
