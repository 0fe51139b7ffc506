// `tolvane FILE`: the file a desktop's "Open with" hands over, chosen as INPUT
// in the mode its extension names.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "tests/support/TestSupport.h"
#include "ui/Paths.h"

using namespace testing_support;
using engine::ConverterState;

class GivenFileTest : public FormTest {
 protected:
  TempDir dir;
};

// Extensions in any case; a name that only looks like one, or any other, picks nothing.
TEST(ModeForGivenFileTest, ByExtension) {
  struct Row {
    const char* path;
    std::optional<engine::ConversionMode> mode;
  };
  const std::vector<Row> rows = {
      {"/a/tone.wav", engine::WavToText},  {"TONE.WAV", engine::WavToText},
      {"/a/data.txt", engine::IntTextToWav}, {"data.TxT", engine::IntTextToWav},
      {"/a/.wav", std::nullopt},            {"/a/tone.wav.flac", std::nullopt},
      {"/a/wav", std::nullopt},             {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(ui::ModeForGivenFile(row.path), row.mode) << row.path;
}

// The window as after the user picked the mode and confirmed the file: RUN
// waits for an output; anything else starts the window as usual.
TEST_F(GivenFileTest, StartsWithTheFileChosen) {
  WriteBytes(dir / "tone.wav", MakeWav(1, 16, 8000, Ramp16(0, 10, 1)));
  WriteText(dir / "data.txt", "1\r\n");
  WriteText(dir / "tone.flac", "fLaC");
  ::mkdir((dir / "folder.wav").c_str(), 0700);
  struct Row {
    std::string given;
    int mode;
    std::string chosen;
  };
  const std::vector<Row> rows = {
      {dir / "tone.wav", engine::WavToText, dir / "tone.wav"},
      {dir / "data.txt", engine::IntTextToWav, dir / "data.txt"},
      {dir / "missing.wav", engine::WavToText, ""},
      {dir / "tone.flac", engine::WavToText, ""},
      {dir / "folder.wav", engine::WavToText, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    TearDown();
    SetUp();
    form().OpenGivenFile(row.given);
    EXPECT_EQ(form().ComboBox1->ItemIndex, row.mode);
    EXPECT_EQ(form().ComboBox2->Enabled, row.mode != engine::WavToText);
    EXPECT_EQ(ConverterState.InputPath, row.chosen);
    EXPECT_EQ(ConverterState.InputChosen, !row.chosen.empty());
    EXPECT_EQ(form().Label1->Caption.Get(), row.chosen);
    EXPECT_EQ(ConverterState.InputDir, row.chosen.empty() ? "" : dir.path());
    EXPECT_FALSE(form().OkButton->Enabled);
  }
}

// A relative name is taken from the folder the program was started in.
TEST_F(GivenFileTest, ARelativeNameBecomesAbsolute) {
  WriteText(dir / "data.txt", "1\r\n");
  std::string before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  form().OpenGivenFile("data.txt");
  std::filesystem::current_path(before);
  EXPECT_EQ(ConverterState.InputPath, dir / "data.txt");
}
