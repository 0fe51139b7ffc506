#include "ui/Paths.h"

namespace tolvane {

std::string FolderOf(const std::string& path) {
  if (path.size() < RootLength + 1) return path;
  size_t last = path.rfind(PathSeparator);
  if (last == std::string::npos || last < RootLength) return path.substr(0, RootLength);
  return path.substr(0, last);
}

std::string ExeDirOf(const std::string& exe_name) {
  size_t last = exe_name.rfind(PathSeparator);
  return last == std::string::npos ? std::string() : exe_name.substr(0, last + 1);
}

}  // namespace tolvane
