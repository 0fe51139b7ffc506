// Shared fixtures: temporary folders, byte files, canonical WAV headers, the
// main form on the headless backend, and running tolvane-cli.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/FreshProgram.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Headless.h"

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);
Bytes ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);

// The canonical 44-byte header of a PCM file followed by `data`; the header's
// data size is data.size() unless given.
Bytes MakeWav(int channels, int bits, int32_t rate, const Bytes& data, int64_t data_size = -1);
void PutLe16(Bytes& bytes, size_t at, uint16_t value);
void PutLe32(Bytes& bytes, size_t at, uint32_t value);
uint32_t Le32At(const Bytes& bytes, size_t at);

// The main form, created anew on a fresh headless backend for every test.
// Dialogs are answered from `answers` (an empty answer cancels).
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TMyFormTolvane& form() { return *MyFormTolvane; }
  vcl::Headless& ui() { return *backend_; }

  // The user picks mode, input and output as in the window, then presses RUN.
  void Choose(int mode, const std::string& input, const std::string& output);
  void Run() { form().OkButton->Click(); }
  std::vector<std::string> MessageTexts() const;

  std::vector<std::string> answers;

 private:
  vcl::Headless* backend_ = nullptr;
};

struct CliResult {
  int status;
  std::string err;
  std::string out;
};
CliResult RunCli(const std::vector<std::string>& args);

}  // namespace testing_support

namespace vcl {
// Readable failure output for recorded UI operations.
void PrintTo(const Recorded& recorded, std::ostream* out);
void PrintTo(const MessageBoxCall& call, std::ostream* out);
}  // namespace vcl
