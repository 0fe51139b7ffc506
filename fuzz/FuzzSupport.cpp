#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/ConverterState.h"
#include "engine/Messages.h"
#include "tests/support/FreshProgram.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Headless.h"

namespace fuzzing {

using testing_support::Le16At;
using testing_support::Le32At;

namespace {

namespace fs = std::filesystem;

std::string& Folder() {
  static std::string folder;
  return folder;
}

void RemoveFolder() {
  std::error_code ignored;
  if (!Folder().empty()) fs::remove_all(Folder(), ignored);
}

const std::string& WorkDir() {
  std::string& folder = Folder();
  if (folder.empty()) {
    std::string pattern = (fs::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    folder = pattern;
    std::atexit(RemoveFolder);
  }
  return folder;
}

vcl::Headless* Backend = nullptr;
std::vector<std::string> Messages;
std::vector<std::string> Answers;

}  // namespace

std::string WorkPath(const std::string& name) { return WorkDir() + "/" + name; }

void Remove(const std::string& path) { ::unlink(path.c_str()); }

void Require(bool ok, const char* what, const std::string& detail) {
  if (ok) return;
  std::fprintf(stderr, "\n*** invariant broken: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void StartForm(const std::string& program_folder) {
  testing_support::ResetConverterState();
  engine::RunSettings.RememberFolders = !program_folder.empty();
  Messages.clear();
  Backend = &testing_support::StartForm(Answers, program_folder, [](vcl::Headless& backend) {
    backend.recording = false;
    backend.OnMessageBox = [](const vcl::MessageBoxCall& call) {
      Require(call.caption == engine::BoxCaption && call.flags == 0x30, "warning box caption and flags");
      Messages.push_back(call.text);
    };
  });
}

size_t SmallTextBuffer(const uint8_t* data, size_t size) {
  size_t hash = size;
  for (size_t i = 0; i < size; ++i) hash = hash * 31 + data[i];
  return 1 + hash % 61;
}

RunResult Run(int mode, const std::string& input, const std::string& output, bool ignore_first_column,
              size_t text_buffer) {
  StartForm();
  auto& form = *MyFormTolvane;
  auto& state = engine::ConverterState;
  state.SampleTextFile.SetBufferSize(text_buffer);
  if (form.ComboBox1->ItemIndex != mode) form.ComboBox1->UserSelect(mode);
  if (ignore_first_column) form.CheckBox1->UserClick();
  Answers = {input, output};
  form.ReadButton->Click();
  form.WriteButton->Click();
  Require(form.OkButton->Enabled, "RUN enabled once both files are chosen");
  Messages.clear();

  form.OkButton->Click();

  const auto problems = testing_support::IdleAfterRunProblems();
  Require(problems.empty(), "the window idle after the run", problems.empty() ? "" : problems.front());
  Require(Messages.size() <= 1, "at most one message per run",
          Messages.size() > 1 ? Messages[0] + " | " + Messages[1] : "");
  Require(state.SampleRate == 44100, "the output rate is the frequency box's");
  return {Messages};
}

int CheckWrittenWav(const Bytes& wav, int32_t rate) {
  Require(wav.size() >= 44, "a finished WAV has its header");
  const int channels = Le16At(wav, 22);
  Require(channels == 1 || channels == 2, "written channel count", std::to_string(channels));
  const size_t frame = 2 * static_cast<size_t>(channels);
  const size_t data = wav.size() - 44;
  Require(data >= frame && data % frame == 0, "a finished WAV holds whole frames, at least one",
          std::to_string(wav.size()));
  Require(std::memcmp(wav.data(), "RIFF", 4) == 0 && std::memcmp(wav.data() + 8, "WAVEfmt ", 8) == 0 &&
              std::memcmp(wav.data() + 36, "data", 4) == 0,
          "written tags");
  Require(Le32At(wav, 4) == wav.size() - 8, "RIFF size is the file size - 8");
  Require(Le32At(wav, 40) == data, "data size is the file size - 44");
  Require(Le32At(wav, 16) == 16 && Le16At(wav, 20) == 1 && Le16At(wav, 34) == 16,
          "fmt size, PCM, 16 bits");
  Require(Le32At(wav, 24) == static_cast<uint32_t>(rate), "written rate");
  Require(Le32At(wav, 28) == static_cast<uint32_t>(rate) * frame, "written byte rate");
  Require(Le16At(wav, 32) == frame, "written block align");
  return channels;
}

}  // namespace fuzzing
