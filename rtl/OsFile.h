// The operating system's file, as the binary and text files use it. Every call
// returns what happened, the system's errno for a failure; it never touches the
// pending I/O error, and nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rtl {

// errno given to a create or reopen that an open for reading of the same file
// forbids; one that an open for writing forbids gets HeldByWriter (IoError.h).
constexpr int32_t SharingViolation = 16;  // EBUSY

// Standard input and output go by the names "-", "/dev/stdin" and
// "/dev/stdout": a read of "-" or "/dev/stdin" reads standard input, a create
// of "-" or "/dev/stdout" writes standard output, which is neither created nor
// emptied.
bool NamesStandardInput(const std::string& path);
bool NamesStandardOutput(const std::string& path);

// Once, first thing: descriptors 0, 1 and 2 that the program was started
// without are opened on /dev/null, read only, so that no file the program
// opens later takes their place. Standard input then reads as empty, and a
// create of standard output fails with EBADF (as does one whose descriptor is
// not open for writing, and an open of a standard input not open for reading).
void FillClosedStandardStreams();

// Stops asked from outside. A read or write that waits for a pipe, FIFO,
// terminal or socket wakes up when a stop is asked and gives up with Stopped
// (IoError.h) if the file is still not ready; one that is ready goes on. A
// regular file never waits long and is read and written as ever.
// Once, before any stop can be asked: makes the wake-up.
void PrepareForStops();
// Safe in a signal handler. From now on every such wait gives up.
void AskToStop();

// Bytes moved, and the errno that stopped the transfer early (0: none).
struct Transfer {
  size_t count = 0;
  int32_t error = 0;

  // The result of asking for `asked` bytes: the system's error, else
  // `short_code` when fewer came, else 0.
  int32_t Outcome(size_t asked, int32_t short_code) const {
    if (error != 0) return error;
    return count < asked ? short_code : 0;
  }
};

class OsFile {
 public:
  OsFile() = default;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  ~OsFile();

  // Opens, creates and the rest return 0 on success, else the errno.

  // An existing regular file, read only; or contents held in memory under the
  // path (MemoryFiles.h), read instead of any file. While it stays open, no create or
  // reopen for update of the same file (by any path or link) succeeds.
  // Standard input is taken whatever it is: a file, pipe, FIFO, terminal or socket.
  int32_t OpenForReading(const std::string& path);
  // A new empty file, or an existing one emptied; write only. A FIFO that no
  // one reads yet is waited for, until a reader comes or a stop is asked
  // (Stopped: it was never opened).
  int32_t Create(const std::string& path);
  // An existing file for reading and writing, not emptied, position 0.
  int32_t ReopenForUpdate(const std::string& path);

  // Fewer bytes than asked: at the end of the file (no error), or on a failure.
  Transfer Read(void* destination, size_t count);
  // Read, but a stream gives what has come once at least one byte has: a
  // short read of a stream is neither its end nor a failure. A file gives
  // what Read gives.
  Transfer ReadAvailable(void* destination, size_t count);
  // Fewer bytes than asked only on a failure.
  Transfer Write(const void* source, size_t count);
  // Write, but a wait goes on after a stop, for at most about a second in all:
  // for the rest of a line that a stop cut. Then it gives up with Stopped.
  Transfer WriteWithGrace(const void* source, size_t count);
  int32_t Seek(int64_t position);
  // Size and position: 0 when the query fails.
  int32_t Size(int64_t& size);
  int32_t Position(int64_t& position);
  // Cuts the file to `size` bytes; the position is left alone.
  int32_t Truncate(int64_t size);
  int32_t Close();

  bool IsOpen() const { return fd_ >= 0 || memory_ != nullptr; }
  // Read or written forward only: standard input or output, a pipe, FIFO,
  // terminal or socket. Seek, Position and Truncate fail on it.
  bool IsStream() const { return stream_; }
  // A terminal, opened for writing.
  bool IsTerminal() const { return terminal_; }

 private:
  int32_t OpenForWriting(const std::string& path, bool empty_it);
  Transfer ReadIn(void* destination, size_t count, bool available);
  Transfer WriteOut(const void* source, size_t count, bool grace);
  void Forget();
  // The system's read and write, or their stand-ins over memory.
  int64_t ReadSome(unsigned char* destination, size_t count);
  int64_t WriteSome(const unsigned char* source, size_t count);

  int fd_ = -1;
  bool waits_ = false;  // not a regular file: reads and writes may wait without end
  bool stream_ = false;
  bool terminal_ = false;
  bool registered_reader_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  std::shared_ptr<const std::string> memory_;  // contents read instead of a file, or none
  size_t memory_at_ = 0;                       // the position in them
  size_t memory_piece_ = 0;                    // the most one read of them gives (0: any)
};

}  // namespace rtl
