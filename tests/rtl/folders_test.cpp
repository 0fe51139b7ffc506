// The file layer's view of folders and of the user's environment, as the
// remembered-folders file uses it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtl/Folders.h"
#include "rtl/IoError.h"
#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"

using namespace testing_support;
using rtl::TakeIoError;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & (S_IFMT | 07777) : 0;
}

}  // namespace

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { TakeIoError(); }
  TempDir dir;
};

// A folder with no write bit is read-only also when the tests run as root,
// whom access(2) lets write anything.
TEST_F(FoldersTest, WhichFoldersAreTheUsersToWrite) {
  ASSERT_EQ(::mkdir((dir / "open").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "read-only").c_str(), 0555), 0);
  ASSERT_EQ(::mkdir((dir / "no-search").c_str(), 0600), 0);
  WriteText(dir / "file", "x");
  struct Row {
    const char* name;
    std::string folder;
    bool writable;
  };
  const Row rows[] = {
      {"writable folder", dir / "open", true},
      {"with a trailing separator", dir / "open/", true},
      {"read-only folder", dir / "read-only", false},
      {"missing folder", dir / "missing", false},
      {"a file", dir / "file", false},
      {"empty name", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(rtl::IsWritableFolder(row.folder), row.writable);
    EXPECT_EQ(TakeIoError(), 0);
  }
  // Root may search any folder; anyone else needs the search bit too.
  if (::getuid() != 0) {
    EXPECT_FALSE(rtl::IsWritableFolder(dir / "no-search"));
  }
}

// Parents are made as needed, each for the user alone; a folder already there
// is left as it is; a file anywhere on the way fails with ENOTDIR.
TEST_F(FoldersTest, MakeFoldersWithTheirParents) {
  WriteText(dir / "file", "x");
  ASSERT_EQ(::mkdir((dir / "there").c_str(), 0755), 0);
  struct Row {
    const char* name;
    std::string folder;
    int32_t code;
    std::vector<std::string> made;  // each must be a folder of mode 0700 afterwards
  };
  const Row rows[] = {
      {"three levels", dir / "a/b/c", 0, {dir / "a", dir / "a/b", dir / "a/b/c"}},
      {"trailing separator", dir / "d/e/", 0, {dir / "d", dir / "d/e"}},
      {"doubled separator", dir / "f//g", 0, {dir / "f", dir / "f/g"}},
      {"under a folder already there", dir / "there/h", 0, {dir / "there/h"}},
      {"already there", dir / "there", 0, {}},
      {"a file on the way", dir / "file/sub", ENOTDIR, {}},
      {"the folder is a file", dir / "file", ENOTDIR, {}},
      {"empty name", "", ENOENT, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rtl::MakeFolders(row.folder);
    EXPECT_EQ(TakeIoError(), row.code);
    for (const auto& folder : row.made) EXPECT_EQ(ModeOf(folder), S_IFDIR | 0700) << folder;
  }
  EXPECT_EQ(ModeOf(dir / "there"), S_IFDIR | 0755);
  EXPECT_EQ(ReadText(dir / "file"), "x");
}

TEST_F(FoldersTest, EnvironmentAndHome) {
  ASSERT_EQ(::setenv("TOLVANE_TEST_VARIABLE", "/some/where", 1), 0);
  EXPECT_EQ(rtl::EnvironmentVariable("TOLVANE_TEST_VARIABLE"), "/some/where");
  ASSERT_EQ(::unsetenv("TOLVANE_TEST_VARIABLE"), 0);
  EXPECT_EQ(rtl::EnvironmentVariable("TOLVANE_TEST_VARIABLE"), "");

  const std::string home = rtl::EnvironmentVariable("HOME");
  ASSERT_EQ(::setenv("HOME", dir.path().c_str(), 1), 0);
  EXPECT_EQ(rtl::HomeFolder(), dir.path());
  // Unset, the password database still knows where the user lives.
  ASSERT_EQ(::unsetenv("HOME"), 0);
  const std::string from_database = rtl::HomeFolder();
  EXPECT_FALSE(from_database.empty());
  EXPECT_EQ(from_database.substr(0, 1), "/");
  if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(TakeIoError(), 0);
}
