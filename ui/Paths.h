// Paths on this platform: "/" separates folders and the root "/" is one
// character long.
#pragma once

#include <optional>
#include <string>

#include "engine/ConversionMode.h"

namespace ui {

constexpr char PathSeparator = '/';
constexpr size_t RootLength = 1;

// The folder a dialog starts in next time, from the path just chosen: up to the
// last separator after the root, without it; the root when there is none.
std::string FolderOf(const std::string& path);

// A chosen file as a screen reader is to say it, the name first: "take.wav in
// /home/me/rec", "take.wav in /" for the root; a path that names no folder, or
// ends in a separator, as it stands.
std::string SpokenPath(const std::string& path);

// The program's folder, with its trailing separator.
std::string ExeDirOf(const std::string& exe_name);

// Where the remembered-folders file lives. Beside the program (`exe_dir`, with
// its trailing separator) when that folder is the user's to write and no system
// folder (under /usr, /bin or /opt); otherwise in the user's configuration
// folder: `config_home` ($XDG_CONFIG_HOME) + "/tolvane/", or `home` +
// "/.config/tolvane/" when `config_home` is empty or relative. Empty when there
// is no such folder either (no absolute home).
std::string FolderFileFolder(const std::string& exe_dir, bool exe_dir_writable,
                             const std::string& config_home, const std::string& home);

// The mode a file given on the command line starts in, by its extension as the
// dialogs' filters read it (any case): ".wav" "wav to ascii", ".txt" "ascii
// (integer) to wav"; nothing for any other name.
std::optional<engine::ConversionMode> ModeForGivenFile(const std::string& path);

}  // namespace ui
