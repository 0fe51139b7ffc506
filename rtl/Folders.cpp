/*
 * Answers questions about paths and the user's surroundings straight from the system, keeping no
 * state between calls. The queries turn a failure into an empty string, false, a path kind or the
 * unchanged path. MakeFolders alone reports one, through ReportIo, and leaves an earlier pending
 * error standing when it succeeds.
 */
#include "rtl/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "rtl/IoError.h"

namespace rtl {

std::string ProgramFilePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no closing zero, so the returned length must bound the string.
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool IsWritableFolder(const std::string& folder) {
  struct stat info {};
  if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  // For root, mode 0555 gives false and 0755 true.
  return ::getuid() != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvironmentVariable("HOME");
  if (!home.empty()) return home;
  const struct passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
}

void MakeFolders(const std::string& folder) {
  if (folder.empty()) {
    ReportIo(ENOENT);
    return;
  }
  // Each prefix that ends before a separator, then the whole: "/a/b" makes "/a",
  // then "/a/b". A part that is a file fails the next mkdir with ENOTDIR.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    // The search began at 1, so a leading slash yields no empty part; at npos substr takes the
    // whole.
    std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      ReportIo(errno);
      return;
    }
    if (end == std::string::npos) break;
  }
  // mkdir also gives EEXIST for a file or dangling link in the last place, so stat must settle it.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    ReportIo(errno);
  } else if (!S_ISDIR(info.st_mode)) {
    ReportIo(ENOTDIR);
  }
}

PathKind KindOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISREG(info.st_mode) ? PathKind::RegularFile : PathKind::Other;
  return ::lstat(path.c_str(), &info) == 0 ? PathKind::Other : PathKind::Missing;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  std::string folder(buffer);
  // In the root folder "x" becomes "/x", not "//x".
  if (folder.back() != '/') folder += '/';
  return folder + path;
}

}  // namespace rtl
