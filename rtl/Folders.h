// Folders and the user's environment, as the program start and the
// remembered-folders file need them: where the program file lies, whether a
// folder is the user's to write, the user's home and configuration variables,
// and making a folder with its parents.
#pragma once

#include <string>

namespace rtl {

// The full path of the program file; empty when the system cannot tell.
std::string ProgramFilePath();

// True when the user may make files in `folder` (access(2): write and search).
// Root passes access(2) for any folder, so for root a folder that no one may
// write counts as read-only, as a read-only file does. False for anything that
// is missing or no folder. Sets no error.
bool IsWritableFolder(const std::string& folder);

// The value of the environment variable `name`; empty when it is unset.
std::string EnvironmentVariable(const char* name);

// The user's home folder: $HOME when set, else the user's entry in the password
// database; empty when neither gives one.
std::string HomeFolder();

// Makes `folder` and each missing parent, readable by the user alone (0700).
// A folder that is already there is no failure; any other failure sets the
// pending I/O error to its errno and makes nothing further.
void MakeFolders(const std::string& folder);

enum class PathKind { Missing, RegularFile, Other };

// What lies at `path`. A link counts as what it leads to, and a link that
// leads nowhere as Other, so that nothing made through it lands elsewhere.
// Sets no error.
PathKind KindOf(const std::string& path);

// `path` made absolute against the current folder (not resolved further);
// unchanged when it is absolute already or the current folder is unknown.
std::string AbsolutePath(const std::string& path);

}  // namespace rtl
