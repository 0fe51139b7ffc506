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
  const int32_t code = os_.OpenForReading(path_);
  ReportIo(code, IoOp::Open, path_);
  reading_ = code == 0;
}

void TextFile::Create() {
  if (IsOpen()) Close();
  ResetBuffer();
  const int32_t code = os_.Create(path_);
  ReportIo(code, IoOp::Create, path_);
  writing_ = code == 0;
}

void TextFile::Close() {
  if (!IsOpen()) {
    ReportIo(FileNotOpen, IoOp::Close, path_);
    return;
  }
  Flush();
  ReportIo(os_.Close(), IoOp::Close, path_);
  reading_ = writing_ = false;
  ResetBuffer();
}

int TextFile::Underflow() {
  if (!reading_) {
    ReportIo(NotOpenForInput, IoOp::Read, path_);
    return -1;
  }
  const Transfer done = os_.Read(buffer_.data(), buffer_.size());
  ReportIo(done.error, IoOp::Read, path_);  // the end of the file is no failure
  const size_t got = done.count;
  next_ = 0;
  end_ = got;
  fetched_ += got;
  return got > 0 ? buffer_[0] : -1;
}

int64_t TextFile::Size() {
  if (!IsOpen()) {
    ReportIo(FileNotOpen, IoOp::Query, path_);
    return 0;
  }
  int64_t size = 0;
  ReportIo(os_.Size(size), IoOp::Query, path_);
  return size;
}

void TextFile::WriteSlow(const char* text, size_t count) {
  if (!writing_) {
    ReportIo(NotOpenForOutput, IoOp::Write, path_);
    return;
  }
  while (count > 0) {
    if (filled_ == buffer_.size()) Flush();
    if (filled_ == 0 && count > buffer_.size()) {
      // A whole buffer's worth goes out from where it stands: the same writes,
      // of the same bytes and sizes, as copying it into the buffer first, and
      // likewise lost if the device refuses it. The last part, even a whole
      // buffer of it, waits in the buffer as it would have.
      const size_t take = buffer_.size();
      ReportIo(os_.Write(text, take).Outcome(take, ShortWrite), IoOp::Write, path_);
      text += take;
      count -= take;
      continue;
    }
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
  ReportIo(os_.Write(buffer_.data(), filled_).Outcome(filled_, ShortWrite), IoOp::Write, path_);
  filled_ = 0;  // what the device refused is lost, as on the original platform
}

void TextFile::SetBufferSize(size_t bytes) {
  Flush();
  buffer_.assign(bytes < 1 ? 1 : bytes, 0);
  ResetBuffer();
}

}  // namespace rtl
