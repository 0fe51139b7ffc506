// A binary file under the pending-error rules: every operation is carried out
// whether an error is pending or not, a failure replaces the pending code, and
// nothing throws or returns a status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/IoError.h"
#include "rtl/OsFile.h"

namespace rtl {

class BinaryFile {
 public:
  // Gives the file the name that the next open or create uses.
  void Assign(const std::string& path) { path_ = path; }

  // Each of these closes the file first if it is still open; a failure leaves it
  // closed.
  void OpenForReading();
  void Create();
  void ReopenForUpdate();

  // Fewer bytes than asked because the file ends: the delivered bytes land at the
  // start of `destination`, the rest keeps its content, and 100 is set.
  void Read(void* destination, size_t count);
  // Read, but the end of the file is no failure: `delivered` says how many came.
  void ReadUpTo(void* destination, size_t count, size_t& delivered);
  // ReadUpTo, but a stream gives what has come once at least one byte has
  // (OsFile::ReadAvailable): `delivered` is 0 only at its end or on a failure.
  void ReadAvailable(void* destination, size_t count, size_t& delivered);
  // Read, but its outcome is returned instead of reported: the pending error
  // stays as it is (a read ahead of its turn, whose outcome counts only then).
  IoFailure TryRead(void* destination, size_t count);
  // Up to `count` bytes from `offset`, their number in `delivered`; the outcome
  // is returned, not reported. The position is left anywhere.
  IoFailure TryReadAt(int64_t offset, void* destination, size_t count, size_t& delivered);
  // Size, its outcome returned, not reported.
  IoFailure TrySize(int64_t& size);
  // With a write buffer (below) the bytes may reach the file only at the next
  // Flush, Seek, Size, Position or Close, and a failure is set then.
  void Write(const void* source, size_t count) {
    // A write that the buffer takes whole, as a text mode's frame is: no call.
    if (!buffer_.empty() && count <= buffer_.size() - buffered_ && IsOpen()) {
      std::memcpy(buffer_.data() + buffered_, source, count);
      buffered_ += count;
    } else {
      WriteSlow(source, count);
    }
  }
  void Flush();
  void Seek(int64_t position);
  int64_t Size();
  int64_t Position();
  // Writes out the buffer, then cuts the file to `size` bytes and moves there.
  void Truncate(int64_t size);
  void Close();

  // A stream (OsFile.h) read from its start keeps its first KeptHead bytes: a
  // Seek, Position or TryReadAt among them works as on a file, and a Seek
  // forward reads up to its place. Its Size is the bytes it has given so far.
  static constexpr size_t KeptHead = 4096;
  bool IsStream() const { return os_.IsStream(); }
  bool IsTerminal() const { return os_.IsTerminal(); }

  // Writes collect in a buffer of this many bytes (0: every write goes out at once).
  void SetWriteBuffer(size_t bytes);
  bool IsOpen() const { return os_.IsOpen(); }

 private:
  bool Require(IoOp op);
  Transfer ReadIn(void* destination, size_t count, bool available = false);
  int32_t SeekIn(int64_t position);
  void Forget();
  void WriteSlow(const void* source, size_t count);

  std::string path_;
  OsFile os_;
  std::vector<unsigned char> buffer_;
  size_t buffered_ = 0;
  std::vector<unsigned char> head_;  // a stream's first bytes
  int64_t stream_at_ = 0;            // a stream's position
  int64_t stream_read_ = 0;          // bytes taken from a stream
};

}  // namespace rtl
