#include "rtl/OsFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <utility>

#include "rtl/FaultInjection.h"
#include "rtl/IoError.h"
#include "rtl/MemoryFiles.h"

namespace rtl {
namespace {

using faults::Op;

// Files this program holds open for reading, by identity, so that a create
// through another path, a hard link or a symbolic link is refused too.
// Never destroyed: files in static storage may still close during exit.
std::map<std::pair<uint64_t, uint64_t>, int>& OpenReaders() {
  static auto* readers = new std::map<std::pair<uint64_t, uint64_t>, int>;
  return *readers;
}

// The planned failure of this call, or 0.
int32_t Injected(Op op) {
  int32_t code = 0;
  return faults::ShouldFail(op, code) ? code : 0;
}

int32_t LastError() { return errno != 0 ? errno : EIO; }

// The wake-up of waits: a pipe that a stop makes readable for good.
int wake_read = -1;
int wake_write = -1;
volatile std::sig_atomic_t stop_asked = 0;

constexpr int GraceMilliseconds = 1000;

// Waits until `fd` is ready for `events` (0), or a stop is asked while it is
// not (Stopped); with `grace`, a stop is no reason, and after `grace_left`
// milliseconds in all the wait gives up with Stopped.
int32_t WaitUntilReady(int fd, short events, bool grace, int& grace_left) {
  for (;;) {
    pollfd waits[2] = {{fd, events, 0}, {wake_read, POLLIN, 0}};
    const int count = grace || wake_read < 0 ? 1 : 2;
    const auto start = std::chrono::steady_clock::now();
    const int got = ::poll(waits, count, grace ? grace_left : -1);
    if (grace) {
      const auto spent = std::chrono::steady_clock::now() - start;
      grace_left -= static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
      if (grace_left < 0) grace_left = 0;
    }
    if (got < 0 && errno != EINTR) return LastError();
    if (got > 0 && waits[0].revents != 0) return 0;  // ready, or an error that the transfer reports
    if (grace ? grace_left == 0 : (stop_asked != 0)) return Stopped;
  }
}

// How often a FIFO that no one reads is tried again.
constexpr int ReaderLookMilliseconds = 20;

// Opens `path` with `flags` for writing, the errno in `error` when it fails.
// A FIFO that no one reads is waited for, as a blocking open waits, until a
// reader comes, or a stop is asked (Stopped). A blocking open would miss a
// stop asked just before it: the open is tried without blocking, again and
// again, between waits that a stop ends.
int OpenForWritingWhenRead(const std::string& path, int flags, int32_t& error) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    error = LastError();
    struct stat info {};
    if (error != ENXIO || ::stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
    pollfd wake{wake_read, POLLIN, 0};
    if (stop_asked == 0) ::poll(&wake, wake_read >= 0 ? 1 : 0, ReaderLookMilliseconds);
    if (stop_asked != 0) {
      error = Stopped;
      return -1;
    }
  }
}

}  // namespace

bool NamesStandardInput(const std::string& path) { return path == "-" || path == "/dev/stdin"; }

bool NamesStandardOutput(const std::string& path) { return path == "-" || path == "/dev/stdout"; }

void FillClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: `fd` itself, those below it being open.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void PrepareForStops() {
  int ends[2];
  if (wake_read >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Above the standard streams, whatever was closed at start: a read of "-"
  // must never meet the wake-up.
  for (int& end : ends) {
    if (end > STDERR_FILENO) continue;
    const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(end);
    end = moved;
  }
  wake_read = ends[0];
  wake_write = ends[1];
}

void AskToStop() {
  const int saved = errno;
  stop_asked = 1;
  if (wake_write >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = ::write(wake_write, &byte, 1);
  }
  errno = saved;
}

OsFile::~OsFile() {
  if (IsOpen()) {
    if (fd_ >= 0) ::close(fd_);
    Forget();
  }
}

void OsFile::Forget() {
  if (registered_reader_) {
    auto& readers = OpenReaders();
    auto it = readers.find({device_, inode_});
    if (it != readers.end() && --it->second == 0) readers.erase(it);
  }
  registered_reader_ = false;
  stream_ = false;
  terminal_ = false;
  fd_ = -1;
  memory_.reset();
  memory_at_ = 0;
  memory_piece_ = 0;
}

int32_t OsFile::OpenForReading(const std::string& path) {
  if (int32_t code = Injected(Op::Open)) return code;
  if (const memory_files::Held* held = memory_files::Find(path)) {
    memory_ = held->contents;
    memory_piece_ = held->piece;
    waits_ = false;
    stream_ = held->kind == memory_files::Kind::Stream;
    return 0;
  }
  // A copy of standard input, so that a close leaves the program's own alone;
  // its flags are shared with whoever else reads it and stay as they are.
  const bool standard = NamesStandardInput(path);
  // Non-blocking, so that a FIFO cannot hang the open; cleared again below.
  int fd = standard ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat info {};
  int32_t refusal = 0;
  if (::fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (standard && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
    refusal = EBADF;  // as its read would fail
  } else if (S_ISDIR(info.st_mode)) {
    refusal = EISDIR;
  } else if (!S_ISREG(info.st_mode) && !standard) {
    refusal = ENXIO;  // devices, FIFOs and sockets by name are no input files
  } else if (!standard && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    refusal = HeldByWriter;
  }
  if (refusal != 0) {
    ::close(fd);
    return refusal;
  }
  if (!standard) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  waits_ = !S_ISREG(info.st_mode);
  // Standard input is read once from where it stands, even a file behind it.
  stream_ = standard;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  registered_reader_ = S_ISREG(info.st_mode);
  if (registered_reader_) ++OpenReaders()[{device_, inode_}];
  return 0;
}

int32_t OsFile::Create(const std::string& path) { return OpenForWriting(path, true); }

int32_t OsFile::ReopenForUpdate(const std::string& path) { return OpenForWriting(path, false); }

int32_t OsFile::OpenForWriting(const std::string& path, bool empty_it) {
  if (int32_t code = Injected(Op::Open)) return code;
  // Contents held in memory and open for reading keep writers away, as a file does.
  const memory_files::Held* held = memory_files::Find(path);
  if (held != nullptr && held->contents.use_count() > 1) return SharingViolation;
  const bool standard = empty_it && NamesStandardOutput(path);
  // Not truncated at open: the file must be left untouched if it is refused.
  int flags = O_CLOEXEC | (empty_it ? O_WRONLY | O_CREAT : O_RDWR);
  int32_t error = 0;
  int fd = standard ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : OpenForWritingWhenRead(path, flags, error);
  if (fd < 0) return standard ? LastError() : error;
  struct stat info {};
  int32_t refusal = 0;
  if (::fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (OpenReaders().count({info.st_dev, info.st_ino}) != 0) {
    refusal = SharingViolation;
  } else if (standard && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    refusal = EBADF;  // closed at start, or opened for reading: its writes would fail
  } else if (standard) {
    // Written as the shell opened it: a copy, not emptied, not locked.
  } else if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
    refusal = EACCES;  // a read-only file stays read-only, also for root
  } else if (S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    // Devices such as /dev/null stay free for any number of writers. Readers
    // share their lock, a writer keeps its own: a shared lock tells which.
    refusal = ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? SharingViolation : HeldByWriter;
  } else if (empty_it && S_ISREG(info.st_mode) && info.st_size != 0) {
    refusal = Injected(Op::Truncate);
    if (refusal == 0 && ::ftruncate(fd, 0) != 0) refusal = LastError();
  }
  if (refusal != 0) {
    ::close(fd);
    return refusal;
  }
  fd_ = fd;
  waits_ = !S_ISREG(info.st_mode);
  // Devices such as /dev/null and /dev/full move; a pipe, terminal or socket
  // does not. Standard output is gone back over only as a regular file that
  // the shell opened at its start, not for appending: elsewhere its start is
  // someone else's.
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  const bool from_start = S_ISREG(info.st_mode) && at == 0 && (::fcntl(fd, F_GETFL) & O_APPEND) == 0;
  stream_ = at < 0 || (standard && !from_start);
  terminal_ = ::isatty(fd) == 1;
  return 0;
}

Transfer OsFile::Read(void* destination, size_t count) { return ReadIn(destination, count, false); }

Transfer OsFile::ReadAvailable(void* destination, size_t count) {
  return ReadIn(destination, count, stream_ || waits_);
}

Transfer OsFile::ReadIn(void* destination, size_t count, bool available) {
  auto* out = static_cast<unsigned char*>(destination);
  Transfer done;
  int grace_left = 0;
  while (done.count < count) {
    if ((done.error = Injected(Op::Read)) != 0) break;
    // Once ready, a pipe's read takes what is there without waiting.
    if (waits_ && (done.error = WaitUntilReady(fd_, POLLIN, false, grace_left)) != 0) break;
    int64_t got = ReadSome(out + done.count, count - done.count);
    if (got > 0) {
      done.count += static_cast<size_t>(got);
      if (available) break;
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      done.error = LastError();
      break;
    } else if (stop_asked != 0) {
      done.error = Stopped;
      break;
    }
  }
  return done;
}

Transfer OsFile::Write(const void* source, size_t count) { return WriteOut(source, count, false); }

Transfer OsFile::WriteWithGrace(const void* source, size_t count) { return WriteOut(source, count, true); }

Transfer OsFile::WriteOut(const void* source, size_t count, bool grace) {
  const auto* in = static_cast<const unsigned char*>(source);
  Transfer done;
  int grace_left = GraceMilliseconds;
  while (done.count < count) {
    if ((done.error = Injected(Op::Write)) != 0) break;
    size_t piece = count - done.count;
    if (waits_) {
      if ((done.error = WaitUntilReady(fd_, POLLOUT, grace, grace_left)) != 0) break;
      // A pipe that is ready takes this much without waiting.
      if (piece > PIPE_BUF) piece = PIPE_BUF;
    }
    int64_t put = WriteSome(in + done.count, piece);
    if (put > 0) {
      done.count += static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      if (stop_asked != 0 && !grace) {
        done.error = Stopped;
        break;
      }
    } else {
      done.error = put < 0 ? LastError() : EIO;
      break;
    }
  }
  return done;
}

int64_t OsFile::ReadSome(unsigned char* destination, size_t count) {
  if (memory_ == nullptr) return ::read(fd_, destination, count);
  if (memory_at_ >= memory_->size()) return 0;  // a Seek may have gone past the end
  size_t got = std::min(count, memory_->size() - memory_at_);
  if (memory_piece_ != 0) got = std::min(got, memory_piece_);
  std::memcpy(destination, memory_->data() + memory_at_, got);
  memory_at_ += got;
  return static_cast<int64_t>(got);
}

int64_t OsFile::WriteSome(const unsigned char* source, size_t count) {
  if (memory_ == nullptr) return ::write(fd_, source, count);
  errno = EBADF;  // as a descriptor open for reading only
  return -1;
}

int32_t OsFile::Seek(int64_t position) {
  if (int32_t code = Injected(Op::Seek)) return code;
  if (memory_ != nullptr) {
    if (stream_) return ESPIPE;
    if (position < 0) return EINVAL;
    memory_at_ = static_cast<size_t>(position);
    return 0;
  }
  return ::lseek(fd_, position, SEEK_SET) < 0 ? LastError() : 0;
}

int32_t OsFile::Size(int64_t& size) {
  struct stat info {};
  size = 0;
  if (memory_ != nullptr) {
    if (!stream_) size = static_cast<int64_t>(memory_->size());  // a pipe has no size
    return 0;
  }
  if (::fstat(fd_, &info) != 0) return LastError();
  size = info.st_size;
  return 0;
}

int32_t OsFile::Position(int64_t& position) {
  if (memory_ != nullptr) {
    position = stream_ ? 0 : static_cast<int64_t>(memory_at_);
    return stream_ ? ESPIPE : 0;
  }
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  position = at < 0 ? 0 : at;
  return at < 0 ? LastError() : 0;
}

int32_t OsFile::Truncate(int64_t size) {
  if (int32_t code = Injected(Op::Truncate)) return code;
  if (memory_ != nullptr) return EINVAL;  // as a file open for reading only
  return ::ftruncate(fd_, size) != 0 ? LastError() : 0;
}

int32_t OsFile::Close() {
  int32_t injected = Injected(Op::Close);
  int result = fd_ >= 0 ? ::close(fd_) : 0;  // the descriptor is gone whatever close says
  int saved = errno;
  Forget();
  if (injected != 0) return injected;
  return result != 0 && saved != EINTR ? saved : 0;
}

}  // namespace rtl
