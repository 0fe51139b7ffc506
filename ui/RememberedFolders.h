// "tolvane.ini" beside the program: the folders the two dialogs start in.
#pragma once

namespace tolvane {

constexpr const char* FolderFileName = "tolvane.ini";

// Off in tolvane-cli, which never touches the file.
extern bool RememberFolders;

// Fills InputDir and OutputDir from the file; silent on any failure.
void LoadRememberedFolders();
// Writes InputDir and OutputDir to the file; silent on any failure.
void SaveRememberedFolders();

}  // namespace tolvane
