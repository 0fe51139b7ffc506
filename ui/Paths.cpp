/*
 * Works on path text alone, without touching the disk: it splits a chosen path into folder and
 * name, picks the folder for the remembered-folders file and maps an extension to a conversion
 * mode. Folders meant for appending a file name end in a separator; FolderOf drops it, except for
 * the root.
 */
#include "ui/Paths.h"

#include <array>
#include <cctype>
#include <string_view>

namespace ui {

std::string FolderOf(const std::string& path) {
  if (path.size() < RootLength + 1) return path;
  size_t last = path.rfind(PathSeparator);
  if (last == std::string::npos || last < RootLength) return path.substr(0, RootLength);
  return path.substr(0, last);
}

std::string SpokenPath(const std::string& path) {
  size_t last = path.rfind(PathSeparator);
  if (last == std::string::npos || last + 1 == path.size()) return path;
  // In "/take.wav" the separator is at 0, so cutting before it would leave no folder to say.
  std::string folder = last == 0 ? path.substr(0, RootLength) : path.substr(0, last);
  return path.substr(last + 1) + " in " + folder;
}

std::string ExeDirOf(const std::string& exe_name) {
  size_t last = exe_name.rfind(PathSeparator);
  return last == std::string::npos ? std::string() : exe_name.substr(0, last + 1);
}

namespace {

// Matches whole folder names: "/usr" and "/usr/bin/" are under "/usr", "/usrlocal" is not. The
// size test keeps the index within the path.
bool IsUnder(const std::string& path, std::string_view folder) {
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == PathSeparator);
}

// Installed programs live here, and the folders are not the user's even when
// the user happens to be allowed to write them (root, or a copy under /opt).
bool IsSystemFolder(const std::string& folder) {
  constexpr std::array<std::string_view, 3> system_folders = {"/usr", "/bin", "/opt"};
  for (auto system : system_folders) {
    if (IsUnder(folder, system)) return true;
  }
  return false;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == PathSeparator; }

// `folder` must not be empty, as back() needs a character; callers check IsAbsolute first.
std::string WithSeparator(std::string folder) {
  if (folder.back() != PathSeparator) folder += PathSeparator;
  return folder;
}

}  // namespace

std::string FolderFileFolder(const std::string& exe_dir, bool exe_dir_writable,
                             const std::string& config_home, const std::string& home) {
  if (exe_dir_writable && !IsSystemFolder(exe_dir)) return exe_dir;
  // A relative XDG_CONFIG_HOME is as good as unset.
  if (IsAbsolute(config_home)) return WithSeparator(config_home) + "tolvane/";
  if (IsAbsolute(home)) return WithSeparator(home) + ".config/tolvane/";
  return "";
}

std::optional<engine::ConversionMode> ModeForGivenFile(const std::string& path) {
  auto ends_with = [&](std::string_view extension) {
    // At least one character must precede the extension, which also keeps `start - 1` valid below.
    if (path.size() <= extension.size()) return false;
    size_t start = path.size() - extension.size();
    if (path[start - 1] == PathSeparator) return false;  // a bare ".wav" names no file of sound
    for (size_t i = 0; i < extension.size(); ++i) {
      // Only the path is lowered, so `extension` must be lower case. The cast keeps bytes above
      // 127 from reaching tolower as negative values, which is undefined.
      if (std::tolower(static_cast<unsigned char>(path[start + i])) != extension[i]) return false;
    }
    return true;
  };
  if (ends_with(".wav")) return engine::WavToText;
  if (ends_with(".txt")) return engine::IntTextToWav;
  return std::nullopt;
}

}  // namespace ui
