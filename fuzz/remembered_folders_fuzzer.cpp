// The remembered-folders file "tolvane.ini" holding arbitrary bytes: the window
// is created over it (which loads it), closed (which saves), and created again.
// Loading never shows anything nor leaves an error pending; a file of 512 bytes
// or more gives its two records, a shorter one an empty input folder; the save
// writes exactly the two records loaded, and the next start reads them back.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/FreshProgram.h"
#include "ui/MyUnitTolvane.h"

using namespace fuzzing;
using namespace testing_support;

namespace {

// The engine as at program start, then the form created over the folder's
// file on a fresh headless backend.
void StartForm(const std::string& program_folder) {
  static std::vector<std::string> no_answers;
  ResetConverterState();
  engine::RunSettings.RememberFolders = true;
  testing_support::StartForm(no_answers, program_folder, [](vcl::Headless& backend) {
    backend.recording = false;
    backend.OnMessageBox = [](const vcl::MessageBoxCall& call) { Require(false, "a box shown", call.text); };
  });
}

std::string Record(const Bytes& file, size_t at) {
  return std::string(reinterpret_cast<const char*>(&file[at + 1]), file[at]);
}

// The window created over the folder's file; nothing may be shown meanwhile.
void Start(const std::string& folder) {
  StartForm(folder);
  Require(engine::PendingIoError.code == 0, "no error pending after the load");
  Require(engine::ConverterState.InputDir.size() <= 255 && engine::ConverterState.OutputDir.size() <= 255,
          "loaded folders fit a record");
}

void Close() {
  vcl::TCloseAction action = vcl::TCloseAction::caFree;
  MyFormTolvane->FormClose(MyFormTolvane, action);
  Require(engine::PendingIoError.code == 0, "no error pending after the save");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = WorkPath("program");
  static const std::string file = folder + "/tolvane.ini";
  static const bool made = std::filesystem::create_directories(folder);
  Require(made || Exists(folder), "the program folder", folder);
  const Bytes original(data, data + size);
  WriteBytes(file, original);

  Start(folder);
  const auto& state = engine::ConverterState;
  const std::string input_dir = state.InputDir;
  const std::string output_dir = state.OutputDir;
  if (original.size() >= 512) {
    Require(input_dir == Record(original, 0), "input folder from the first record");
    Require(output_dir == Record(original, 256), "output folder from the second record");
  } else {
    Require(input_dir.empty(), "a short file gives no input folder");
  }

  Close();
  const Bytes saved = ReadBytes(file);
  Require(saved.size() == 512, "the saved file is two records", std::to_string(saved.size()));
  Require(Record(saved, 0) == input_dir && Record(saved, 256) == output_dir, "the records saved are those loaded");
  for (size_t i = 1 + input_dir.size(); i < 256; ++i) Require(saved[i] == 0, "the first record's padding is zero");

  Start(folder);
  Require(state.InputDir == input_dir && state.OutputDir == output_dir, "the next start loads the same folders");
  return 0;
}
