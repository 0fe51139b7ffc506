#include "rtl/TextFile.h"

#include <algorithm>
#include <cstring>

#include "rtl/IoError.h"

namespace rtl {

void TextFile::ResetBuffer() {
  next_ = end_ = 0;
  fetched_ = 0;
  line_ends_ = 0;
  after_cr_ = false;
  filled_ = 0;
  in_line_ = false;
  stopped_ = false;
  refills_ = 0;
  given_refill_ = 0;
  text_ = buffer_.data();
  ahead_ended_ = false;
}

void TextFile::OpenForReading() {
  if (IsOpen()) CloseFile();
  ResetBuffer();
  ahead_.ReleaseAll();  // no one looks at what was read ahead before
  const int32_t code = os_.OpenForReading(path_);
  ReportIo(code, IoOp::Open, path_);
  reading_ = code == 0;
  keeping_ = reading_ && os_.IsStream();
  kept_.clear();
  if (source_ != nullptr) source_->Restart();
}

void TextFile::ReadThrough(TextSource* source) {
  source_ = source;
  ResetBuffer();
  ahead_.ReleaseAll();
  keeping_ = reading_ && os_.IsStream();
  kept_.clear();
}

void TextFile::ReadFromStart() {
  if (!reading_ || !os_.IsStream()) return OpenForReading();
  if (!keeping_) return Close();
  std::vector<unsigned char> again = std::move(kept_);
  kept_.clear();
  again.insert(again.end(), text_, text_ + end_);
  const size_t given = again.size();
  again.resize(std::max(given, buffer_.size()));
  buffer_.swap(again);
  ResetBuffer();
  end_ = given;
  fetched_ = given;
  keeping_ = false;
}

void TextFile::Create() {
  if (IsOpen()) Close();
  source_ = nullptr;
  ResetBuffer();
  ahead_.ReleaseAll();
  const int32_t code = os_.Create(path_);
  ReportIo(code, IoOp::Create, path_);
  writing_ = code == 0;
}

void TextFile::Close() {
  source_ = nullptr;
  CloseFile();
}

void TextFile::CloseFile() {
  if (!IsOpen()) {
    ReportIo(FileNotOpen, IoOp::Close, path_);
    return;
  }
  Flush();
  ReportIo(os_.Close(), IoOp::Close, path_);
  reading_ = writing_ = false;
  keeping_ = false;
  std::vector<unsigned char>().swap(kept_);
  ResetBuffer();
  ahead_.PassAll();  // what was read ahead stays in place until released
}

int TextFile::Underflow() {
  if (!reading_) {
    ReportIo(NotOpenForInput, IoOp::Read, path_);
    return -1;
  }
  if (given_refill_ == refills_ && refills_ > 0) {
    // Counted as from a start after no CR: an LF first ends no line after one.
    line_ends_ += given_line_ends_ - (after_cr_ && end_ > 0 && text_[0] == '\n');
    if (end_ > 0) after_cr_ = text_[end_ - 1] == '\r';
  } else {
    line_ends_ += CountLineEnds(text_, end_, after_cr_);
  }
  if (keeping_ && kept_.size() + end_ <= MostKept) {
    kept_.insert(kept_.end(), text_, text_ + end_);
  } else if (keeping_) {
    keeping_ = false;
    std::vector<unsigned char>().swap(kept_);
  }
  Transfer done;
  if (ahead_.Ahead() > 0) {
    text_ = ahead_.TakeOldest(done);
  } else {
    // Others may still look at a buffer read ahead: the file reads into its own.
    ahead_.PassTaken();
    // A stream's refill takes what has come, so that what it holds is read
    // before the file waits for more. A source may lend its own characters.
    text_ = buffer_.data();
    if (source_ != nullptr) text_ = source_->Lend(os_, buffer_.data(), buffer_.size(), done);
    else done = ReadInto(buffer_.data(), buffer_.size());
    // Its first refill holds its first characters, where a byte-order mark
    // is looked for, as a file's does.
    const size_t head = std::min(FirstCharacters, buffer_.size());
    while (refills_ == 0 && done.error == 0 && done.count > 0 && done.count < head && os_.IsStream() &&
           source_ == nullptr) {
      const Transfer more = os_.ReadAvailable(buffer_.data() + done.count, head - done.count);
      done.count += more.count;
      done.error = more.error;
      if (more.count == 0) break;
    }
  }
  ++refills_;
  ReportIo(done.error, IoOp::Read, path_);  // the end of the file is no failure
  const size_t got = done.count;
  next_ = 0;
  end_ = got;
  fetched_ += got;
  return got > 0 ? text_[0] : -1;
}

std::span<const unsigned char> TextFile::ReadAhead() {
  if (!reading_ || os_.IsStream() || ahead_ended_) return {};
  ahead_.Place(buffer_.size());
  // A source may lend its own bytes in the place's stead.
  const Transfer done = source_ != nullptr ? source_->Fill(os_, ahead_.Placed(), buffer_.size())
                                           : ReadInto(ahead_.Placed().data(), buffer_.size());
  // A source gives what it has made, which may be less than asked: it ends
  // with nothing.
  ahead_ended_ = done.error != 0 || done.count < (source_ != nullptr ? 1 : buffer_.size());
  return ahead_.Lend(done);
}

Transfer TextFile::ReadInto(unsigned char* into, size_t size) {
  return os_.IsStream() ? os_.ReadAvailable(into, size) : os_.Read(into, size);
}

void TextFile::GiveLineEnds(uint64_t refill, uint64_t line_ends) {
  given_refill_ = refill;
  given_line_ends_ = line_ends;
}

uint64_t TextFile::LineOfLastConsumed() const { return LineAt(next_ > 0 ? next_ - 1 : 0); }

uint64_t TextFile::LineAt(size_t offset) const {
  bool after_cr = after_cr_;
  return 1 + line_ends_ + CountLineEnds(text_, offset, after_cr);
}

int64_t TextFile::Size() {
  if (!IsOpen()) {
    ReportIo(FileNotOpen, IoOp::Query, path_);
    return 0;
  }
  if (os_.IsStream()) return static_cast<int64_t>(fetched_);
  int64_t size = 0;
  ReportIo(os_.Size(size), IoOp::Query, path_);
  return source_ != nullptr ? source_->SizeOf(size) : size;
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
      PutOut(reinterpret_cast<const unsigned char*>(text), take);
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
  PutOut(buffer_.data(), filled_);
  filled_ = 0;  // what the device refused is lost, as on the original platform
}

void TextFile::WriteAndFlush(const char* text, size_t count) {
  if (!writing_ || filled_ != 0) {
    Write(text, count);
    Flush();
    return;
  }
  // From an empty buffer, Write and Flush would put the text out in
  // buffer-sized pieces and then the rest: the same writes go out from where
  // the text stands.
  while (count > 0) {
    const size_t take = std::min(count, buffer_.size());
    PutOut(reinterpret_cast<const unsigned char*>(text), take);
    text += take;
    count -= take;
  }
}

void TextFile::PutOut(const unsigned char* bytes, size_t count) {
  if (stopped_) return;
  const Transfer done = os_.Write(bytes, count);
  if (done.count > 0) in_line_ = bytes[done.count - 1] != '\n';
  if (done.error != Stopped) {
    ReportIo(done.Outcome(count, ShortWrite), IoOp::Write, path_);
    return;
  }
  stopped_ = true;
  int32_t code = Stopped;
  if (in_line_) {
    const unsigned char* rest = bytes + done.count;
    const auto* end = static_cast<const unsigned char*>(std::memchr(rest, '\n', count - done.count));
    const size_t length = end != nullptr ? static_cast<size_t>(end + 1 - rest) : 0;
    // A line whose end is not at hand stays cut.
    if (length == 0 || os_.WriteWithGrace(rest, length).count != length) code = StoppedMidLine;
  }
  ReportIo(code, IoOp::Write, path_);
}

void TextFile::SetBufferSize(size_t bytes) {
  Flush();
  buffer_.assign(bytes < 1 ? 1 : bytes, 0);
  ResetBuffer();
}

}  // namespace rtl
