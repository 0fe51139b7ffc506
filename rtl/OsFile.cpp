#include "rtl/OsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

#include "rtl/FaultInjection.h"
#include "rtl/IoError.h"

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

}  // namespace

OsFile::~OsFile() {
  if (IsOpen()) {
    ::close(fd_);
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
  fd_ = -1;
}

int32_t OsFile::OpenForReading(const std::string& path) {
  if (int32_t code = Injected(Op::Open)) return code;
  // Non-blocking, so that a FIFO cannot hang the open; cleared again below.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat info {};
  int32_t refusal = 0;
  if (::fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (S_ISDIR(info.st_mode)) {
    refusal = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    refusal = ENXIO;  // devices, FIFOs and sockets are no input files
  } else if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    refusal = HeldByWriter;
  }
  if (refusal != 0) {
    ::close(fd);
    return refusal;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  registered_reader_ = true;
  ++OpenReaders()[{device_, inode_}];
  return 0;
}

int32_t OsFile::Create(const std::string& path) { return OpenForWriting(path, true); }

int32_t OsFile::ReopenForUpdate(const std::string& path) { return OpenForWriting(path, false); }

int32_t OsFile::OpenForWriting(const std::string& path, bool empty_it) {
  if (int32_t code = Injected(Op::Open)) return code;
  // Not truncated at open: the file must be left untouched if it is refused.
  int flags = O_CLOEXEC | (empty_it ? O_WRONLY | O_CREAT : O_RDWR);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return LastError();
  struct stat info {};
  int32_t refusal = 0;
  if (::fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (OpenReaders().count({info.st_dev, info.st_ino}) != 0) {
    refusal = SharingViolation;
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
  return 0;
}

Transfer OsFile::Read(void* destination, size_t count) {
  auto* out = static_cast<unsigned char*>(destination);
  Transfer done;
  while (done.count < count) {
    if ((done.error = Injected(Op::Read)) != 0) break;
    ssize_t got = ::read(fd_, out + done.count, count - done.count);
    if (got > 0) {
      done.count += static_cast<size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      done.error = LastError();
      break;
    }
  }
  return done;
}

Transfer OsFile::Write(const void* source, size_t count) {
  const auto* in = static_cast<const unsigned char*>(source);
  Transfer done;
  while (done.count < count) {
    if ((done.error = Injected(Op::Write)) != 0) break;
    ssize_t put = ::write(fd_, in + done.count, count - done.count);
    if (put > 0) {
      done.count += static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      done.error = put < 0 ? LastError() : EIO;
      break;
    }
  }
  return done;
}

int32_t OsFile::Seek(int64_t position) {
  if (int32_t code = Injected(Op::Seek)) return code;
  return ::lseek(fd_, position, SEEK_SET) < 0 ? LastError() : 0;
}

int32_t OsFile::Size(int64_t& size) {
  struct stat info {};
  size = 0;
  if (::fstat(fd_, &info) != 0) return LastError();
  size = info.st_size;
  return 0;
}

int32_t OsFile::Position(int64_t& position) {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  position = at < 0 ? 0 : at;
  return at < 0 ? LastError() : 0;
}

int32_t OsFile::Truncate(int64_t size) {
  if (int32_t code = Injected(Op::Truncate)) return code;
  return ::ftruncate(fd_, size) != 0 ? LastError() : 0;
}

int32_t OsFile::Close() {
  int32_t injected = Injected(Op::Close);
  int result = ::close(fd_);  // the descriptor is gone whatever close says
  int saved = errno;
  Forget();
  if (injected != 0) return injected;
  return result != 0 && saved != EINTR ? saved : 0;
}

}  // namespace rtl
