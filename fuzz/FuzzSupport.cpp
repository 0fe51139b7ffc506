#include "fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/ConverterState.h"
#include "tests/support/FreshProgram.h"
#include "ui/MyUnitTolvane.h"
#include "ui/RememberedFolders.h"
#include "vcl/Application.h"
#include "vcl/Headless.h"

namespace fuzzing {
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

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Require(fd >= 0, "create a work file", path);
  size_t done = 0;
  while (done < size) {
    ssize_t put = ::write(fd, data + done, size - done);
    Require(put > 0, "write a work file", path);
    done += static_cast<size_t>(put);
  }
  ::close(fd);
}

Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  uint8_t block[65536];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + got);
  ::close(fd);
  return bytes;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void Remove(const std::string& path) { ::unlink(path.c_str()); }

void Require(bool ok, const char* what, const std::string& detail) {
  if (ok) return;
  std::fprintf(stderr, "\n*** invariant broken: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void StartForm(const std::string& program_folder) {
  testing_support::ResetConverterState();
  tolvane::RememberFolders = !program_folder.empty();
  Messages.clear();
  Backend = &testing_support::StartForm(Answers, program_folder, [](vcl::Headless& backend) {
    backend.recording = false;
    backend.OnMessageBox = [](const vcl::MessageBoxCall& call) {
      Require(call.caption == "Tolvane Converter" && call.flags == 0x30, "warning box caption and flags");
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
  auto& state = tolvane::ConverterState;
  state.SampleTextFile.SetBufferSize(text_buffer);
  if (form.ComboBox1->ItemIndex != mode) form.ComboBox1->UserSelect(mode);
  if (ignore_first_column) form.CheckBox1->UserClick();
  Answers = {input, output};
  form.ReadButton->Click();
  form.WriteButton->Click();
  Require(form.OkButton->Enabled, "RUN enabled once both files are chosen");
  Messages.clear();

  form.OkButton->Click();

  Require(!state.WavFile.IsOpen(), "WavFile closed after the run");
  Require(!state.SampleTextFile.IsOpen(), "SampleTextFile closed after the run");
  Require(tolvane::PendingIoError == 0, "no error pending after the run", std::to_string(tolvane::PendingIoError));
  Require(!form.ProgressBar1->Visible, "progress bar hidden after the run");
  Require(form.OkButton->Visible && !form.OkButton->Enabled, "RUN shown and disabled after the run");
  for (vcl::TControl* control : form.BusyCursorControls()) {
    Require(control->Cursor == vcl::crDefault, "normal cursor after the run", control->Name);
  }
  Require(Messages.size() <= 1, "at most one message per run",
          Messages.size() > 1 ? Messages[0] + " | " + Messages[1] : "");
  Require(state.SampleRate == 44100, "the output rate is the frequency box's");
  return {Messages};
}

uint32_t Le32(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t Le16(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

int CheckWrittenWav(const Bytes& wav, int32_t rate) {
  Require(wav.size() >= 44, "a finished WAV has its header");
  const int channels = Le16(wav, 22);
  Require(channels == 1 || channels == 2, "written channel count", std::to_string(channels));
  const size_t frame = 2 * static_cast<size_t>(channels);
  const size_t data = wav.size() - 44;
  Require(data >= frame && data % frame == 0, "a finished WAV holds whole frames, at least one",
          std::to_string(wav.size()));
  Require(std::memcmp(wav.data(), "RIFF", 4) == 0 && std::memcmp(wav.data() + 8, "WAVEfmt ", 8) == 0 &&
              std::memcmp(wav.data() + 36, "data", 4) == 0,
          "written tags");
  Require(Le32(wav, 4) == wav.size() - 8, "RIFF size is the file size - 8");
  Require(Le32(wav, 40) == data, "data size is the file size - 44");
  Require(Le32(wav, 16) == 16 && Le16(wav, 20) == 1 && Le16(wav, 34) == 16, "fmt size, PCM, 16 bits");
  Require(Le32(wav, 24) == static_cast<uint32_t>(rate), "written rate");
  Require(Le32(wav, 28) == static_cast<uint32_t>(rate) * frame, "written byte rate");
  Require(Le16(wav, 32) == frame, "written block align");
  return channels;
}

}  // namespace fuzzing
