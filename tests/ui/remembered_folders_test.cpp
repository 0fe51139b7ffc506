// "tolvane.ini": two 256-byte folder records beside the program (or in the user's
// configuration folder when the program's is not the user's), loaded when the
// window is created and saved when it is closed, silently whatever fails.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/ConverterState.h"
#include "rtl/FaultInjection.h"
#include "tests/support/TestSupport.h"
#include "ui/Paths.h"
#include "ui/RememberedFolders.h"
#include "vcl/Application.h"

using namespace testing_support;
using engine::ConverterState;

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
// A program folder that is not the user's sends the file to the configuration
// folder, which is kept inside the test's own folder.
class RememberedFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1); }

  void TearDown() override {
    ResetConverterState();
    vcl::Application->Initialize();
    ::unsetenv("XDG_CONFIG_HOME");
  }

  void Start(const std::string& program_folder) {
    ResetConverterState();
    engine::RunSettings.RememberFolders = remember;
    backend_ = &StartForm(answers, program_folder);
  }
  void Start() { Start(dir.path()); }

  // The user closes the window.
  void Close() { MyFormTolvane->UserClose(); }

  // Nothing of the file's handling may reach the user or the conversions.
  void ExpectSilent() {
    EXPECT_TRUE(backend_->messages.empty());
    EXPECT_EQ(engine::PendingIoError.code, 0);
  }

  TempDir dir;
  const std::string ini = dir / "tolvane.ini";
  const std::string config_home = dir / "config";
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

TEST_F(RememberedFoldersTest, AProgramFolderThatIsGoneIsNotMadeAgain) {
  std::string gone = dir / "gone";
  Start(gone);
  ConverterState.InputDir = "/in";
  ConverterState.OutputDir = "/out";
  Close();
  EXPECT_FALSE(Exists(gone));
  EXPECT_EQ(ReadBytes(config_home + "/tolvane/tolvane.ini"), Records("/in", "/out"));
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

// Beside the program when its folder is the user's to write and no system
// folder; else the configuration folder, $XDG_CONFIG_HOME/tolvane or
// ~/.config/tolvane. Boundaries: /usr, /bin and /opt themselves and below them,
// names that only begin like them, an XDG_CONFIG_HOME that is empty, relative
// or ends in a separator, and no usable home.
TEST(FolderFileFolderTest, ByProgramFolderAndEnvironment) {
  struct Row {
    const char* name;
    const char* exe_dir;
    bool writable;
    const char* config_home;
    const char* home;
    const char* folder;
  };
  const Row rows[] = {
      {"writable build folder", "/home/u/src/build/", true, "/home/u/cfg", "/home/u", "/home/u/src/build/"},
      {"read-only folder", "/srv/tools/", false, "/home/u/cfg", "/home/u", "/home/u/cfg/tolvane/"},
      {"read-only folder, XDG_CONFIG_HOME unset", "/srv/tools/", false, "", "/home/u",
       "/home/u/.config/tolvane/"},
      {"XDG_CONFIG_HOME ends in a separator", "/srv/tools/", false, "/home/u/cfg/", "/home/u",
       "/home/u/cfg/tolvane/"},
      {"relative XDG_CONFIG_HOME is ignored", "/srv/tools/", false, "cfg", "/home/u", "/home/u/.config/tolvane/"},
      {"home ends in a separator", "/srv/tools/", false, "", "/root/", "/root/.config/tolvane/"},
      {"installed in /usr/bin, root may write it", "/usr/bin/", true, "/root/cfg", "/root", "/root/cfg/tolvane/"},
      {"/usr/local/bin", "/usr/local/bin/", true, "", "/home/u", "/home/u/.config/tolvane/"},
      {"/usr itself", "/usr/", true, "", "/home/u", "/home/u/.config/tolvane/"},
      {"/bin", "/bin/", true, "", "/home/u", "/home/u/.config/tolvane/"},
      {"a copy under /opt owned by the user", "/opt/tolvane/", true, "", "/home/u", "/home/u/.config/tolvane/"},
      {"/usrlocal is no system folder", "/usrlocal/", true, "", "/home/u", "/usrlocal/"},
      {"/binaries is no system folder", "/binaries/", true, "", "/home/u", "/binaries/"},
      {"an opt folder in a home", "/home/u/opt/", true, "", "/home/u", "/home/u/opt/"},
      {"program folder unknown", "", false, "", "/home/u", "/home/u/.config/tolvane/"},
      {"no home and no XDG_CONFIG_HOME", "/srv/tools/", false, "", "", ""},
      {"relative home", "/srv/tools/", false, "", "u", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ui::FolderFileFolder(row.exe_dir, row.writable, row.config_home, row.home), row.folder);
  }
}

namespace {

namespace fs = std::filesystem;

// How a child process's run of the program ended.
constexpr int RunSilent = 0;
constexpr int RunNoisy = 1;
constexpr int NoTemporaryRoot = 77;

enum class Folder { Writable, ReadOnly, Missing };

// A run of the program from a program folder, with the environment of the row.
// Paths are relative to the run's root: a temporary folder, or, for a row in a
// temporary root, "/" after a chroot there.
struct PlaceRow {
  const char* name;
  const char* program;
  Folder program_folder;
  const char* config_home;  // null: XDG_CONFIG_HOME unset
  const char* file;         // where tolvane.ini goes; empty: nowhere
};

// One start and close of the program in a child process, so that it has an
// environment of its own and, when `chrooted`, sees `root` as "/" (which needs
// root). `during` runs between the start and the close.
int RunProgram(const std::string& root, bool chrooted, const PlaceRow& row, const std::function<void()>& during) {
  const std::string base = chrooted ? "" : root;
  pid_t child = ::fork();
  if (child == 0) {
    if (chrooted && (::chroot(root.c_str()) != 0 || ::chdir("/") != 0)) ::_exit(NoTemporaryRoot);
    if (row.config_home != nullptr) {
      ::setenv("XDG_CONFIG_HOME", (base + "/" + row.config_home).c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    ::setenv("HOME", (base + "/home").c_str(), 1);
    ResetConverterState();
    std::vector<std::string> answers;
    vcl::Headless& backend = StartForm(answers, base + "/" + row.program);
    during();
    MyFormTolvane->UserClose();
    bool silent = backend.messages.empty() && engine::PendingIoError.code == 0;
    ::_exit(silent ? RunSilent : RunNoisy);  // no destructors: the parent owns the folders
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> FolderFilesUnder(const std::string& root) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() == "tolvane.ini") found.insert(fs::relative(entry.path(), root).string());
  }
  return found;
}

// Each row in a fresh root: a first run saves two folders; the file must be
// where the row says and nowhere else; a second run must load them from there
// (it saves them swapped, which only a load can do).
void CheckPlaces(const std::vector<PlaceRow>& rows, bool chrooted) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir root;
    for (const char* folder : {"home", "usr/lib/tolvane", "opt/tolvane", "bin", "build"}) {
      fs::create_directories(root / folder);
    }
    WriteText(root / "file", "not a folder");
    std::string program = root / row.program;
    if (row.program_folder == Folder::ReadOnly) {
      ASSERT_EQ(::mkdir(program.c_str(), 0555), 0);
    } else if (row.program_folder == Folder::Missing) {
      ASSERT_FALSE(Exists(program));
    }

    auto& state = ConverterState;
    int first = RunProgram(root.path(), chrooted, row, [&] {
      state.InputDir = "/aa";
      state.OutputDir = "/bb";
    });
    if (first == NoTemporaryRoot) GTEST_SKIP() << "no temporary root: chroot needs root";
    EXPECT_EQ(first, RunSilent);
    const bool saved = row.file[0] != '\0';
    EXPECT_EQ(FolderFilesUnder(root.path()), saved ? std::set<std::string>{row.file} : std::set<std::string>{});
    if (saved) {
      EXPECT_EQ(ReadBytes(root / row.file), Records("/aa", "/bb"));
    }

    int second = RunProgram(root.path(), chrooted, row, [&] { std::swap(state.InputDir, state.OutputDir); });
    EXPECT_EQ(second, RunSilent);
    if (saved) {
      EXPECT_EQ(ReadBytes(root / row.file), Records("/bb", "/aa"));
    }
    ::chmod(program.c_str(), 0755);
  }
}

}  // namespace

// A configuration folder that cannot be made (a file in its place) saves
// nothing, silently.
TEST(FolderFilePlaceTest, WhereTheFileGoesByProgramFolder) {
  CheckPlaces({
      {"writable build folder", "build", Folder::Writable, "config", "build/tolvane.ini"},
      {"writable build folder, XDG_CONFIG_HOME unset", "build", Folder::Writable, nullptr, "build/tolvane.ini"},
      {"read-only folder", "tools", Folder::ReadOnly, "config", "config/tolvane/tolvane.ini"},
      {"read-only folder, XDG_CONFIG_HOME unset", "tools", Folder::ReadOnly, nullptr,
       "home/.config/tolvane/tolvane.ini"},
      {"program folder gone", "gone", Folder::Missing, "config", "config/tolvane/tolvane.ini"},
      {"configuration folder blocked by a file", "tools", Folder::ReadOnly, "file", ""},
  }, false);
}

// Folders that an installed program lives in, writable here because the run is
// root's: the file goes to the configuration folder all the same.
TEST(FolderFilePlaceTest, WritableSystemFoldersInATemporaryRoot) {
  CheckPlaces({
      {"/usr/lib/tolvane", "usr/lib/tolvane", Folder::Writable, "config", "config/tolvane/tolvane.ini"},
      {"/opt/tolvane, XDG_CONFIG_HOME unset", "opt/tolvane", Folder::Writable, nullptr,
       "home/.config/tolvane/tolvane.ini"},
      {"/bin", "bin", Folder::Writable, "config", "config/tolvane/tolvane.ini"},
      {"a build folder there", "build", Folder::Writable, "config", "build/tolvane.ini"},
  }, true);
}

// Only a regular file, or a link to one, is the remembered-folders file.
// Anything else at its place would block an open or a read (a FIFO with no
// writer, a terminal) or is no file at all: it counts as missing at start, so
// the window opens at once, and is left as it is at close.
TEST_F(RememberedFoldersTest, NothingButARegularFileIsOpened) {
  const std::string target = dir / "elsewhere";
  struct Row {
    const char* name;
    std::function<void()> make;
    bool left_alone;  // false: a link to a regular file, used as one
  };
  const std::vector<Row> rows = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }, true},
      {"folder", [&] { ASSERT_EQ(::mkdir(ini.c_str(), 0700), 0); }, true},
      {"link to a device", [&] { ASSERT_EQ(::symlink("/dev/zero", ini.c_str()), 0); }, true},
      {"link to a fifo",
       [&] {
         ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
         ASSERT_EQ(::symlink(target.c_str(), ini.c_str()), 0);
       },
       true},
      {"link to nothing", [&] { ASSERT_EQ(::symlink(target.c_str(), ini.c_str()), 0); }, true},
      {"link to a regular file",
       [&] {
         WriteBytes(target, Bytes(512, 0));
         ASSERT_EQ(::symlink(target.c_str(), ini.c_str()), 0);
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(ini);
    std::filesystem::remove_all(target);
    row.make();
    struct stat before {};
    ASSERT_EQ(::lstat(ini.c_str(), &before), 0);
    Start();
    EXPECT_EQ(ConverterState.InputDir, "");
    EXPECT_EQ(ConverterState.OutputDir, "");
    ConverterState.InputDir = "/in";
    Close();
    ExpectSilent();
    struct stat after {};
    ASSERT_EQ(::lstat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (row.left_alone) {
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      EXPECT_EQ(std::filesystem::exists(target) && std::filesystem::is_regular_file(target), false);
    } else {
      EXPECT_EQ(ReadBytes(target)[0], 3);  // saved through the link
    }
  }
}
