// Paths on this platform: "/" separates folders and the root "/" is one
// character long.
#pragma once

#include <string>

namespace tolvane {

constexpr char PathSeparator = '/';
constexpr size_t RootLength = 1;

// The folder a dialog starts in next time, from the path just chosen: up to the
// last separator after the root, without it; the root when there is none.
std::string FolderOf(const std::string& path);

// The program's folder, with its trailing separator.
std::string ExeDirOf(const std::string& exe_name);

}  // namespace tolvane
