// "tolvane.ini": the folders the two dialogs start in, beside the program, or in
// the user's configuration folder when the program's is not the user's to write
// (FolderFileFolder in ui/Paths.h).
#pragma once

namespace ui {

constexpr const char* FolderFileName = "tolvane.ini";

// Two records of 256 bytes: InputDir, then OutputDir, each a length byte and
// up to 255 characters.
//
// Both do nothing while RunSettings.RememberFolders is off.
//
// Fills InputDir and OutputDir from the file. A file that cannot be opened for
// reading and writing empties InputDir and leaves OutputDir alone; one shorter
// than 512 bytes empties both. Shows nothing and ends with no error pending.
void LoadRememberedFolders();
// Creates the file anew from InputDir and OutputDir, changed or not. Shows
// nothing and ends with no error pending.
void SaveRememberedFolders();

}  // namespace ui
