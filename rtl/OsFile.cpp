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

bool Injected(Op op) {
  int32_t code = 0;
  if (!faults::ShouldFail(op, code)) return false;
  SetIoError(code);
  return true;
}

void SetErrno() { SetIoError(errno != 0 ? errno : EIO); }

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

bool OsFile::OpenForReading(const std::string& path) {
  if (Injected(Op::Open)) return false;
  // Non-blocking, so that a FIFO cannot hang the open; cleared again below.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetErrno();
    return false;
  }
  struct stat info {};
  int32_t refusal = 0;
  if (::fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (S_ISDIR(info.st_mode)) {
    refusal = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    refusal = ENXIO;  // devices, FIFOs and sockets are no input files
  } else if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    refusal = SharingViolation;  // another program is writing it
  }
  if (refusal != 0) {
    ::close(fd);
    SetIoError(refusal);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  registered_reader_ = true;
  ++OpenReaders()[{device_, inode_}];
  return true;
}

bool OsFile::Create(const std::string& path) { return OpenForWriting(path, true); }

bool OsFile::ReopenForUpdate(const std::string& path) { return OpenForWriting(path, false); }

bool OsFile::OpenForWriting(const std::string& path, bool empty_it) {
  if (Injected(Op::Open)) return false;
  // Not truncated at open: the file must be left untouched if it is refused.
  int flags = O_CLOEXEC | (empty_it ? O_WRONLY | O_CREAT : O_RDWR);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    SetErrno();
    return false;
  }
  struct stat info {};
  int32_t refusal = 0;
  if (::fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (OpenReaders().count({info.st_dev, info.st_ino}) != 0) {
    refusal = SharingViolation;
  } else if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
    refusal = EACCES;  // a read-only file stays read-only, also for root
  } else if (S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    // Devices such as /dev/null stay free for any number of writers.
    refusal = SharingViolation;  // another program has it open for reading
  } else if (empty_it && S_ISREG(info.st_mode) && info.st_size != 0 &&
             (Injected(Op::Truncate) || ::ftruncate(fd, 0) != 0)) {
    refusal = PendingIoError != 0 ? PendingIoError : errno;
  }
  if (refusal != 0) {
    ::close(fd);
    SetIoError(refusal);
    return false;
  }
  fd_ = fd;
  return true;
}

size_t OsFile::Read(void* destination, size_t count) {
  auto* out = static_cast<unsigned char*>(destination);
  size_t done = 0;
  while (done < count) {
    if (Injected(Op::Read)) break;
    ssize_t got = ::read(fd_, out + done, count - done);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      SetErrno();
      break;
    }
  }
  return done;
}

size_t OsFile::Write(const void* source, size_t count) {
  const auto* in = static_cast<const unsigned char*>(source);
  size_t done = 0;
  while (done < count) {
    if (Injected(Op::Write)) break;
    ssize_t put = ::write(fd_, in + done, count - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      if (put < 0) SetErrno(); else SetIoError(EIO);
      break;
    }
  }
  return done;
}

bool OsFile::Seek(int64_t position) {
  if (Injected(Op::Seek)) return false;
  if (::lseek(fd_, position, SEEK_SET) < 0) {
    SetErrno();
    return false;
  }
  return true;
}

int64_t OsFile::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    SetErrno();
    return 0;
  }
  return info.st_size;
}

int64_t OsFile::Position() {
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) {
    SetErrno();
    return 0;
  }
  return at;
}

bool OsFile::Truncate(int64_t size) {
  if (Injected(Op::Truncate)) return false;
  if (::ftruncate(fd_, size) != 0) {
    SetErrno();
    return false;
  }
  return true;
}

bool OsFile::Close() {
  bool injected = Injected(Op::Close);
  int result = ::close(fd_);  // the descriptor is gone whatever close says
  int saved = errno;
  Forget();
  if (injected) return false;
  if (result != 0 && saved != EINTR) {
    SetIoError(saved);
    return false;
  }
  return true;
}

}  // namespace rtl
