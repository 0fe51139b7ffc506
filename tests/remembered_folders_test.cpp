// "tolvane.ini": two 256-byte folder records beside the program, loaded when the
// window is created and saved when it is closed, silently whatever fails.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "engine/ConverterState.h"
#include "rtl/FaultInjection.h"
#include "tests/support/TestSupport.h"
#include "ui/RememberedFolders.h"
#include "vcl/Application.h"

using namespace testing_support;
using tolvane::ConverterState;

namespace {

// Two records: the length byte and the characters at the start of each half.
Bytes Records(const std::string& input_dir, const std::string& output_dir) {
  Bytes file(512, 0);
  file[0] = static_cast<uint8_t>(input_dir.size());
  std::copy(input_dir.begin(), input_dir.end(), file.begin() + 1);
  file[256] = static_cast<uint8_t>(output_dir.size());
  std::copy(output_dir.begin(), output_dir.end(), file.begin() + 257);
  return file;
}

}  // namespace

// Each Start is a new run of the program from its own temporary folder: the
// shared state as at process start, then the form created and the file loaded.
class RememberedFoldersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetConverterState();
    vcl::Application->Initialize();
  }

  void Start(const std::string& program_folder) {
    ResetConverterState();
    ConverterState.RememberFolders = remember;
    backend_ = &StartForm(answers, program_folder);
  }
  void Start() { Start(dir.path()); }

  // The user closes the window.
  void Close() { MyFormTolvane->UserClose(); }

  // Nothing of the file's handling may reach the user or the conversions.
  void ExpectSilent() {
    EXPECT_TRUE(backend_->messages.empty());
    EXPECT_EQ(tolvane::PendingIoError, 0);
  }

  TempDir dir;
  const std::string ini = dir / "tolvane.ini";
  std::vector<std::string> answers;
  bool remember = true;  // the switch as each Start sets it
  vcl::Headless* backend_ = nullptr;
};

TEST_F(RememberedFoldersTest, AFirstRunStartsEmptyAndLeavesZeroRecords) {
  Start();
  EXPECT_EQ(ConverterState.InputDir, "");
  EXPECT_EQ(ConverterState.OutputDir, "");
  EXPECT_FALSE(Exists(ini));
  ExpectSilent();

  Close();
  EXPECT_EQ(ReadBytes(ini), Bytes(512, 0));
  EXPECT_TRUE(backend_->terminated);
  ExpectSilent();
}

// The second record is built in the first one's buffer: its padding keeps the
// longer InputDir's bytes. A folder of 255 characters fills a record; one of
// 256 cannot be stored and is saved as an empty record.
TEST_F(RememberedFoldersTest, SavedRecordsAndWhatTheNextStartLoads) {
  const std::string long_dir = "/" + std::string(254, 'a');
  const std::string too_long = "/" + std::string(255, 'b');
  struct Row {
    const char* name;
    std::string input_dir, output_dir;
    Bytes file;
    std::string loaded_input, loaded_output;
  };
  Bytes example(512, 0);
  const uint8_t input_record[] = {0x06, 0x43, 0x3A, 0x5C, 0x77, 0x61, 0x76};
  const uint8_t output_record[] = {0x03, 0x43, 0x3A, 0x5C, 0x77, 0x61, 0x76};  // 77 61 76: left over
  std::copy(std::begin(input_record), std::end(input_record), example.begin());
  std::copy(std::begin(output_record), std::end(output_record), example.begin() + 256);
  Bytes full = Records(long_dir, "/o");
  std::copy(long_dir.begin() + 2, long_dir.end(), full.begin() + 259);
  Bytes cut_input = Records("", "/o");
  Bytes cut_output = Records("/in", "");
  cut_output[257] = '/', cut_output[258] = 'i', cut_output[259] = 'n';
  const Row rows[] = {
      {"example folders", "C:\\wav", "C:\\", example, "C:\\wav", "C:\\"},
      {"shorter input", "/a", "/wav/out", Records("/a", "/wav/out"), "/a", "/wav/out"},
      {"255 characters", long_dir, "/o", full, long_dir, "/o"},
      {"input too long", too_long, "/o", cut_input, "", "/o"},
      {"output too long", "/in", too_long, cut_output, "/in", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Start();
    ConverterState.InputDir = row.input_dir;
    ConverterState.OutputDir = row.output_dir;
    Close();
    ExpectSilent();
    ASSERT_EQ(ReadBytes(ini), row.file);

    Start();
    EXPECT_EQ(ConverterState.InputDir, row.loaded_input);
    EXPECT_EQ(ConverterState.OutputDir, row.loaded_output);
    ExpectSilent();
  }
}

// Only a file of 512 bytes or more gives folders: any shorter one gives none,
// and bytes past 512 are not looked at. The input folder of 200 characters
// makes the shorter files end inside a record.
TEST_F(RememberedFoldersTest, LoadByFileLength) {
  const std::string input_dir = "/" + std::string(199, 'i');
  Bytes image = Records(input_dir, "/out");
  std::fill(image.begin() + 201, image.begin() + 256, 'x');  // padding is ignored
  image.resize(600, 0xFF);
  struct Row {
    size_t length;
    bool loaded;
  };
  const Row rows[] = {{0, false}, {1, false}, {255, false}, {256, false},
                      {511, false}, {512, true}, {600, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    Bytes file(image.begin(), image.begin() + static_cast<long>(row.length));
    WriteBytes(ini, file);
    Start();
    EXPECT_EQ(ConverterState.InputDir, row.loaded ? input_dir : "");
    EXPECT_EQ(ConverterState.OutputDir, row.loaded ? "/out" : "");
    EXPECT_EQ(ReadBytes(ini), file);  // opened for update, not emptied
    ExpectSilent();
  }
}

TEST_F(RememberedFoldersTest, AReadOnlyFileIsNeitherLoadedNorReplaced) {
  const Bytes file = Records("/in", "/out");
  WriteBytes(ini, file);
  ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
  Start();
  EXPECT_EQ(ConverterState.InputDir, "");
  EXPECT_EQ(ConverterState.OutputDir, "");
  ConverterState.InputDir = "/new";
  Close();
  EXPECT_EQ(ReadBytes(ini), file);
  ExpectSilent();
}

TEST_F(RememberedFoldersTest, AProgramFolderThatIsGoneSavesNothingSilently) {
  std::string gone = dir / "gone";
  Start(gone);
  ConverterState.InputDir = "/in";
  Close();
  EXPECT_FALSE(Exists(gone));
  ExpectSilent();
}

// Closing the window saves even when nothing changed; a write that fails
// half-way leaves a short file, which the next start does not load.
TEST_F(RememberedFoldersTest, FoldersCarryFromOneStartToTheNext) {
  Start();
  answers = {"/wav/a.wav", "/b.txt"};
  MyFormTolvane->ReadButton->Click();
  MyFormTolvane->WriteButton->Click();
  Close();

  Start();
  EXPECT_EQ(ConverterState.InputDir, "/wav");
  EXPECT_EQ(ConverterState.OutputDir, "/");
  MyFormTolvane->ReadButton->Click();
  MyFormTolvane->WriteButton->Click();
  EXPECT_EQ(MyFormTolvane->OpenDialog1->InitialDir, "/wav");
  EXPECT_EQ(MyFormTolvane->SaveDialog1->InitialDir, "/");
  ::unlink(ini.c_str());
  Close();
  Bytes saved = Records("/wav", "/");
  saved[258] = 'w', saved[259] = 'a', saved[260] = 'v';
  EXPECT_EQ(ReadBytes(ini), saved);

  Start();
  rtl::faults::FailNth(rtl::faults::Op::Write, 2, 28);  // ENOSPC
  Close();
  ExpectSilent();
  EXPECT_EQ(ReadBytes(ini).size(), 256u);
  Start();
  EXPECT_EQ(ConverterState.InputDir, "");
  EXPECT_EQ(ConverterState.OutputDir, "");
  ExpectSilent();
}

TEST_F(RememberedFoldersTest, SwitchedOffTheFileIsNeitherReadNorWritten) {
  const Bytes file = Records("/in", "/out");
  WriteBytes(ini, file);
  remember = false;
  Start();
  EXPECT_EQ(ConverterState.InputDir, "");
  ConverterState.OutputDir = "/new";
  Close();
  EXPECT_EQ(ReadBytes(ini), file);
}
