// The operating system's file, as the binary and text files use it. Failures set
// the pending I/O error to the system's errno; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl {

// errno given to an open or create that another open of the same file forbids.
constexpr int32_t SharingViolation = 16;  // EBUSY

class OsFile {
 public:
  OsFile() = default;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  ~OsFile();

  // An existing regular file, read only. While it stays open, no create or
  // reopen for update of the same file (by any path or link) succeeds.
  bool OpenForReading(const std::string& path);
  // A new empty file, or an existing one emptied; write only.
  bool Create(const std::string& path);
  // An existing file for reading and writing, not emptied, position 0.
  bool ReopenForUpdate(const std::string& path);

  // Bytes delivered; fewer than asked at the end of the file (no error) or on a
  // failure (error set).
  size_t Read(void* destination, size_t count);
  // Bytes written; fewer than asked only on a failure (error set).
  size_t Write(const void* source, size_t count);
  bool Seek(int64_t position);
  int64_t Size();
  int64_t Position();
  // Cuts the file to `size` bytes; the position is left alone.
  bool Truncate(int64_t size);
  bool Close();

  bool IsOpen() const { return fd_ >= 0; }

 private:
  bool OpenForWriting(const std::string& path, bool empty_it);
  void Forget();

  int fd_ = -1;
  bool registered_reader_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

}  // namespace rtl
