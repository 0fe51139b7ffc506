/*
 * Reads the system's link to the running executable and returns its target, or empty on failure.
 */
#include "rtl/ProgramFile.h"

#include <unistd.h>

#include <climits>

namespace rtl {

std::string ProgramFilePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace rtl
