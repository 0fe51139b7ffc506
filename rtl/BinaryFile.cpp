/*
 * Puts a write buffer and a re-readable stream head between callers and the `os_` handle. Public
 * operations check that the file is open and write out buffered bytes before they touch the
 * handle, so reads, seeks and sizes see earlier writes. Regular files go straight to `os_`; for
 * streams, `ReadIn` and `SeekIn` keep their own position and serve early bytes again from `head_`.
 * Outcomes end in the pending error, except in the `Try` forms, which return theirs.
 */
#include "rtl/BinaryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rtl/IoError.h"

namespace rtl {

bool BinaryFile::Require(IoOp op) {
  if (IsOpen()) return true;
  ReportIo(FileNotOpen, op, path_);
  return false;
}

// The kept bytes and both counters go together: `SeekIn` compares them, and a leftover head would
// be served as the next stream's data.
void BinaryFile::Forget() {
  head_.clear();
  stream_at_ = stream_read_ = 0;
}

Transfer BinaryFile::ReadIn(void* destination, size_t count, bool available) {
  if (!os_.IsStream()) return os_.Read(destination, count);
  auto* out = static_cast<unsigned char*>(destination);
  Transfer done;
  if (stream_at_ < stream_read_) {  // among the kept bytes: SeekIn went back only there
    done.count = std::min(count, static_cast<size_t>(stream_read_ - stream_at_));
    std::memcpy(out, head_.data() + stream_at_, done.count);
    stream_at_ += static_cast<int64_t>(done.count);
  }
  // With `available`, kept bytes alone are enough: asking the stream for more could wait.
  if (done.count < count && !(available && done.count > 0)) {
    const Transfer more = available ? os_.ReadAvailable(out + done.count, count - done.count)
                                    : os_.Read(out + done.count, count - done.count);
    // `head_` grows only while it holds everything read so far. After reads of 4000 and 200 bytes
    // it takes 96 of the second and stops at 4096 while `stream_read_` is 4200, so later bytes
    // can't be appended out of place.
    if (head_.size() == static_cast<size_t>(stream_read_) && head_.size() < KeptHead) {
      const size_t keep = std::min(more.count, KeptHead - head_.size());
      head_.insert(head_.end(), out + done.count, out + done.count + keep);
    }
    // Both counters move alike: the kept bytes are used up here, so the two were equal.
    stream_at_ += static_cast<int64_t>(more.count);
    stream_read_ += static_cast<int64_t>(more.count);
    done.count += more.count;
    done.error = more.error;
  }
  return done;
}

int32_t BinaryFile::SeekIn(int64_t position) {
  if (!os_.IsStream()) return os_.Seek(position);
  if (position < 0) return EINVAL;
  // Going back needs the whole stream so far in `head_`. With 4096 bytes read, position 100 works;
  // with 4200 read it gives ESPIPE, though byte 100 is still kept.
  if (position <= stream_read_ && stream_read_ <= static_cast<int64_t>(head_.size())) {
    stream_at_ = position;
    return 0;
  }
  if (position < stream_read_) return ESPIPE;  // behind what was kept
  // Forward: the bytes between are read and passed over; a stream that ends
  // before stays at its end, where reads give nothing, as past a file's end.
  if (stream_at_ < stream_read_) stream_at_ = stream_read_;  // all kept: none to read again
  unsigned char passed[512];
  while (stream_at_ < position) {
    // Through `ReadIn`, so that skipped bytes enter `head_` too and a later seek can return to
    // them.
    const Transfer done = ReadIn(passed, static_cast<size_t>(std::min<int64_t>(position - stream_at_, sizeof passed)));
    if (done.error != 0) return done.error;
    if (done.count == 0) break;
  }
  return 0;
}

void BinaryFile::OpenForReading() {
  if (IsOpen()) Close();
  Forget();
  ReportIo(os_.OpenForReading(path_), IoOp::Open, path_);
}

void BinaryFile::Create() {
  if (IsOpen()) Close();
  Forget();
  ReportIo(os_.Create(path_), IoOp::Create, path_);
}

void BinaryFile::ReopenForUpdate() {
  if (IsOpen()) Close();
  Forget();
  ReportIo(os_.ReopenForUpdate(path_), IoOp::Reopen, path_);
}

void BinaryFile::Read(void* destination, size_t count) {
  if (!Require(IoOp::Read)) return;
  // Reads and writes share the handle's position, so buffered bytes must land before it moves.
  Flush();
  ReportIo(ReadIn(destination, count).Outcome(count, ReadPastEnd), IoOp::Read, path_);
}

void BinaryFile::ReadUpTo(void* destination, size_t count, size_t& delivered) {
  delivered = 0;
  if (!Require(IoOp::Read)) return;
  Flush();
  const Transfer done = ReadIn(destination, count);
  delivered = done.count;
  // Only the error is passed on; a short count shows in `delivered` alone.
  ReportIo(done.error, IoOp::Read, path_);
}

void BinaryFile::ReadAvailable(void* destination, size_t count, size_t& delivered) {
  delivered = 0;
  if (!Require(IoOp::Read)) return;
  Flush();
  const Transfer done = ReadIn(destination, count, true);
  delivered = done.count;
  ReportIo(done.error, IoOp::Read, path_);
}

IoFailure BinaryFile::TryRead(void* destination, size_t count) {
  if (!IsOpen()) return {FileNotOpen, IoOp::Read, path_};
  Flush();
  return {ReadIn(destination, count).Outcome(count, ReadPastEnd), IoOp::Read, path_};
}

IoFailure BinaryFile::TryReadAt(int64_t offset, void* destination, size_t count, size_t& delivered) {
  delivered = 0;
  if (!IsOpen()) return {FileNotOpen, IoOp::Read, path_};
  Flush();
  if (int32_t code = SeekIn(offset)) return {code, IoOp::Seek, path_};
  const Transfer done = ReadIn(destination, count);
  delivered = done.count;
  return {done.Outcome(count, ReadPastEnd), IoOp::Read, path_};
}

IoFailure BinaryFile::TrySize(int64_t& size) {
  size = 0;
  if (!IsOpen()) return {FileNotOpen, IoOp::Query, path_};
  Flush();
  if (os_.IsStream()) {
    size = stream_read_;
    return {};
  }
  return {os_.Size(size), IoOp::Query, path_};
}

// Reached when the buffer is off, lacks room or the file is closed. With 500 of 512 bytes
// buffered, a write of 600 takes 12, flushes, takes 512, flushes, and leaves 76 waiting.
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
  ReportIo(SeekIn(position), IoOp::Seek, path_);
}

int64_t BinaryFile::Size() {
  if (!Require(IoOp::Query)) return 0;
  Flush();
  int64_t size = 0;
  ReportIo(TrySize(size));
  return size;
}

int64_t BinaryFile::Position() {
  if (!Require(IoOp::Query)) return 0;
  Flush();
  // After a seek back, a stream's handle stands ahead of the caller, so `stream_at_` is what
  // counts.
  int64_t position = stream_at_;
  if (!os_.IsStream()) ReportIo(os_.Position(position), IoOp::Query, path_);
  return position;
}

void BinaryFile::Truncate(int64_t size) {
  if (!Require(IoOp::Truncate)) return;
  Flush();
  int32_t code = os_.Truncate(size);
  // Cutting doesn't move the handle, hence the seek; its failure is reported as a Truncate too.
  ReportIo(code != 0 ? code : os_.Seek(size), IoOp::Truncate, path_);
}

void BinaryFile::Close() {
  if (!Require(IoOp::Close)) return;
  // Must precede the close, as `Flush` does nothing on a closed file. A failure here stays pending
  // when the close succeeds.
  Flush();
  ReportIo(os_.Close(), IoOp::Close, path_);
  Forget();
}

void BinaryFile::SetWriteBuffer(size_t bytes) {
  // Written out first, because `assign` overwrites the waiting bytes.
  Flush();
  buffer_.assign(bytes, 0);
  buffered_ = 0;
}

}  // namespace rtl
