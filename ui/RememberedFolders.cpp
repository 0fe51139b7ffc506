#include "ui/RememberedFolders.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/ConverterState.h"
#include "rtl/BinaryFile.h"
#include "rtl/Folders.h"
#include "ui/Paths.h"

namespace ui {

using engine::ConverterState;
using engine::TakeIoError;

namespace {

// One folder record: a length byte, the characters, padding to 256 bytes.
using Record = std::array<uint8_t, 256>;
constexpr size_t MaxFolderLength = 255;

rtl::BinaryFile FolderFile;

std::string FileFolder() {
  const std::string& exe_dir = ConverterState.ExeDir;
  return FolderFileFolder(exe_dir, rtl::IsWritableFolder(exe_dir),
                          rtl::EnvironmentVariable("XDG_CONFIG_HOME"), rtl::HomeFolder());
}

// No folder gives an empty name, which no open accepts.
std::string FolderFilePath(const std::string& folder) {
  return folder.empty() ? folder : folder + FolderFileName;
}

std::string RecordText(const Record& record) {
  return std::string(reinterpret_cast<const char*>(record.data()) + 1, record[0]);
}

// Only the length byte and the characters are written: the rest of the record
// keeps what the buffer held. A folder too long for a record is stored as an
// empty one rather than cut into a folder that was never chosen.
void PutRecord(Record& record, const std::string& folder) {
  size_t length = folder.size() <= MaxFolderLength ? folder.size() : 0;
  record[0] = static_cast<uint8_t>(length);
  std::memcpy(record.data() + 1, folder.data(), length);
}

}  // namespace

void LoadRememberedFolders() {
  auto& state = ConverterState;
  if (!engine::RunSettings.RememberFolders) return;
  // Only a regular file is opened: a FIFO or a device there would block the
  // open or the reads before the window ever shows.
  const std::string path = FolderFilePath(FileFolder());
  if (rtl::KindOf(path) != rtl::PathKind::RegularFile) {
    state.InputDir.clear();
    return;
  }
  // Reopened for update, so that a file the program could not save over at
  // close (read-only, locked) is not loaded either.
  FolderFile.Assign(path);
  FolderFile.ReopenForUpdate();
  if (TakeIoError() != 0) {
    FolderFile.Close();
    TakeIoError();
    state.InputDir.clear();
    return;
  }
  // Zeroed, and a short second read gives an empty output folder: no byte that
  // the file did not supply ever becomes part of a folder.
  Record record{};
  FolderFile.Read(record.data(), record.size());
  state.InputDir = RecordText(record);
  int32_t first_read = TakeIoError();
  FolderFile.Read(record.data(), record.size());
  bool second_whole = TakeIoError() == 0;
  state.OutputDir = second_whole ? RecordText(record) : std::string();
  FolderFile.Close();
  if (TakeIoError() != 0 || first_read != 0 || !second_whole) state.InputDir.clear();
}

void SaveRememberedFolders() {
  const auto& state = ConverterState;
  if (!engine::RunSettings.RememberFolders) return;
  const std::string folder = FileFolder();
  // The configuration folder is made when first needed; the program's is there.
  if (folder != state.ExeDir) rtl::MakeFolders(folder);
  TakeIoError();
  const std::string path = FolderFilePath(folder);
  // Whatever else is there (a FIFO, a device, a folder, a link to one) is left alone.
  if (rtl::KindOf(path) == rtl::PathKind::Other) return;
  FolderFile.Assign(path);
  FolderFile.Create();
  Record record{};
  PutRecord(record, state.InputDir);
  FolderFile.Write(record.data(), record.size());
  // The same buffer, not cleared: where InputDir is the longer, its bytes stay
  // in the second record's padding.
  PutRecord(record, state.OutputDir);
  FolderFile.Write(record.data(), record.size());
  FolderFile.Close();
  TakeIoError();
}

}  // namespace ui
