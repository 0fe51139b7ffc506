// The main window's handlers on the headless backend: start state, the choice
// of files as a table of events, the dialogs' settings, modes and rates, and
// the folder rule for "/" paths.
#include <optional>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "tests/support/TestSupport.h"
#include "ui/Paths.h"
#include "vcl/Application.h"

using namespace testing_support;
using engine::ConverterState;

class MainWindowTest : public FormTest {};

TEST_F(MainWindowTest, StartState) {
  auto& f = form();
  EXPECT_EQ(f.ComboBox1->ItemIndex, 0);
  EXPECT_EQ(f.ComboBox2->ItemIndex, 1);
  EXPECT_EQ(f.ComboBox2->Items[1], "44100");
  EXPECT_EQ(ConverterState.SampleRate, 44100);
  EXPECT_FALSE(ConverterState.IgnoreFirstColumn);
  EXPECT_FALSE(f.CheckBox1->Checked);
  EXPECT_FALSE(f.Label3->Enabled);
  EXPECT_FALSE(f.ComboBox2->Enabled);
  EXPECT_FALSE(f.CheckBox1->Enabled);
  EXPECT_EQ(f.Label3->Caption.Get(), "Frequency:");
  // Centred at creation: (194 - 97) / 2 and (194 - 163) / 2, remainders dropped.
  EXPECT_EQ(f.OkButton->Left, 48);
  EXPECT_TRUE(f.OkButton->Visible);
  EXPECT_FALSE(f.OkButton->Enabled);
  EXPECT_EQ(f.ProgressBar1->Left, 15);
  EXPECT_FALSE(f.ProgressBar1->Visible);
  EXPECT_EQ(f.Label1->Caption.Get(), "");
  EXPECT_EQ(f.Label2->Caption.Get(), "");
  EXPECT_FALSE(ConverterState.InputChosen);
  EXPECT_FALSE(ConverterState.OutputChosen);
  EXPECT_EQ(ConverterState.InputPath, "");
  EXPECT_EQ(ConverterState.OutputPath, "");
  ASSERT_FALSE(ConverterState.ExeDir.empty());
  EXPECT_EQ(ConverterState.ExeDir.back(), '/');
  EXPECT_EQ(ConverterState.ExeDir, ui::ExeDirOf(vcl::Application->ExeName));
}

// Every row of the choice table, in one session, so that each event meets the
// state the earlier ones left: RUN follows the other side's path, not its flag;
// only the output dialog disables RUN when cancelled; the folders move only on
// a confirmed choice; the menu entries act as the buttons.
TEST_F(MainWindowTest, ChoicesFollowTheStateTable) {
  enum class Event { Input, Output, ReadFrom, WriteTo, ClearAll, Mode, Run };
  struct Row {
    const char* name;
    Event event;
    std::string answer;  // the file confirmed; empty: the dialog is cancelled
    bool input_chosen;
    bool output_chosen;
    std::string input_path;
    std::string output_path;
    std::string label1;
    std::string label2;
    bool run_enabled;
    std::string input_dir;
    std::string output_dir;
  };
  const std::string a = "/d/a.wav", b = "/b.txt", c = "/d/e/c.wav", x = "/x/y.txt";
  const std::vector<Row> rows = {
      {"input confirmed, no output", Event::Input, a, true, false, a, "", a, "", false, "/d", ""},
      {"output confirmed enables RUN", Event::Output, b, true, true, a, b, a, b, true, "/d", "/"},
      {"input cancelled keeps RUN and the path", Event::Input, "", false, true, a, b, "", b, true, "/d", "/"},
      {"input confirmed again", Event::ReadFrom, c, true, true, c, b, c, b, true, "/d/e", "/"},
      {"output cancelled disables RUN", Event::Output, "", true, false, c, b, c, "", false, "/d/e", "/"},
      {"input confirmed: the old output path enables RUN", Event::Input, a, true, false, a, b, a, "", true, "/d",
       "/"},
      {"a run ends with RUN disabled", Event::Run, "", true, false, a, b, a, "", false, "/d", "/"},
      {"output confirmed by the menu", Event::WriteTo, x, true, true, a, x, a, x, true, "/d", "/x"},
      {"clear all keeps the folders", Event::ClearAll, "", false, false, "", "", "", "", false, "/d", "/x"},
      {"output first: no input path, RUN stays off", Event::Output, b, false, true, "", b, "", b, false, "/d", "/"},
      {"input cancelled with RUN off", Event::Input, "", false, true, "", b, "", b, false, "/d", "/"},
      {"input confirmed", Event::Input, c, true, true, c, b, c, b, true, "/d/e", "/"},
      {"mode changed clears like clear all", Event::Mode, "", false, false, "", "", "", "", false, "/d/e", "/"},
  };

  auto& f = form();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    answers = {row.answer};
    ui().Clear();
    switch (row.event) {
      case Event::Input: f.ReadButton->Click(); break;
      case Event::Output: f.WriteButton->Click(); break;
      case Event::ReadFrom: f.Open1->Click(); break;
      case Event::WriteTo: f.Writeto1->Click(); break;
      case Event::ClearAll: f.Clearall1->Click(); break;
      case Event::Mode: f.ComboBox1->UserSelect(f.ComboBox1->ItemIndex == 0 ? 1 : 0); break;
      case Event::Run: Run(); break;
    }
    EXPECT_EQ(ConverterState.InputChosen, row.input_chosen);
    EXPECT_EQ(ConverterState.OutputChosen, row.output_chosen);
    EXPECT_EQ(ConverterState.InputPath, row.input_path);
    EXPECT_EQ(ConverterState.OutputPath, row.output_path);
    EXPECT_EQ(f.Label1->Caption.Get(), row.label1);
    EXPECT_EQ(f.Label2->Caption.Get(), row.label2);
    EXPECT_EQ(f.OkButton->Enabled.Get(), row.run_enabled);
    EXPECT_EQ(ConverterState.InputDir, row.input_dir);
    EXPECT_EQ(ConverterState.OutputDir, row.output_dir);
    if (row.event == Event::Run) {
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No output file specified"});
    }
  }
}

// The open dialog starts on the input type, the save dialog on the output type;
// both start in their remembered folder on the first pair of the list, whatever
// was picked last; only the save dialog's options change, to exactly the
// overwrite question.
TEST_F(MainWindowTest, DialogSettingsPerMode) {
  struct Seen {
    std::string name, initial_dir, filter;
    int filter_index;
    unsigned options;
  };
  std::vector<Seen> seen;
  ui().OnDialog = [&](vcl::TOpenDialog& dialog) {
    seen.push_back({dialog.Name, dialog.InitialDir, dialog.Filter, dialog.FilterIndex, dialog.Options});
    dialog.FilterIndex = 2;  // the user picked the second pair
    return false;
  };
  const std::string wav = "wav files|*.wav|all files|*.*", text = "text files|*.txt|all files|*.*";
  const unsigned open_defaults = vcl::ofHideReadOnly | vcl::ofEnableSizing;
  struct Row {
    int mode;
    std::string open_filter, save_filter;
  };
  const std::vector<Row> rows = {{0, wav, text}, {1, text, wav}, {2, text, wav}, {0, wav, text}};
  ConverterState.InputDir = "/in";
  ConverterState.OutputDir = "/out";
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode));
    if (form().ComboBox1->ItemIndex != row.mode) form().ComboBox1->UserSelect(row.mode);
    seen.clear();
    form().ReadButton->Click();
    form().WriteButton->Click();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "OpenDialog1");
    EXPECT_EQ(seen[0].initial_dir, "/in");
    EXPECT_EQ(seen[0].filter, row.open_filter);
    EXPECT_EQ(seen[0].filter_index, 0);
    EXPECT_EQ(seen[0].options, open_defaults);
    EXPECT_EQ(seen[1].name, "SaveDialog1");
    EXPECT_EQ(seen[1].initial_dir, "/out");
    EXPECT_EQ(seen[1].filter, row.save_filter);
    EXPECT_EQ(seen[1].filter_index, 0);
    EXPECT_EQ(seen[1].options, static_cast<unsigned>(vcl::ofOverwritePrompt));
  }
}

TEST_F(MainWindowTest, ModeChangeEnablesTheTextControlsAndKeepsTheirValues) {
  auto& f = form();
  ui().Clear();
  f.ComboBox1->UserSelect(1);
  std::vector<vcl::Recorded> enabled;
  for (const auto& entry : ui().log) {
    if (entry.what == "Enabled" && entry.control != "OkButton") enabled.push_back(entry);
  }
  const std::vector<vcl::Recorded> order = {
      {"Label3", "Enabled", "true"}, {"ComboBox2", "Enabled", "true"}, {"CheckBox1", "Enabled", "true"}};
  EXPECT_EQ(enabled, order);

  f.CheckBox1->UserClick();
  EXPECT_TRUE(ConverterState.IgnoreFirstColumn);
  f.ComboBox2->UserSelect(4);
  EXPECT_EQ(ConverterState.SampleRate, 11025);

  f.ComboBox1->UserSelect(0);
  EXPECT_FALSE(f.Label3->Enabled);
  EXPECT_FALSE(f.ComboBox2->Enabled);
  EXPECT_FALSE(f.CheckBox1->Enabled);
  EXPECT_TRUE(f.CheckBox1->Checked);
  EXPECT_TRUE(ConverterState.IgnoreFirstColumn);
  EXPECT_EQ(f.ComboBox2->ItemIndex, 4);
  EXPECT_EQ(ConverterState.SampleRate, 11025);

  f.ComboBox1->UserSelect(2);
  f.CheckBox1->UserClick();
  EXPECT_FALSE(ConverterState.IgnoreFirstColumn);
}

TEST_F(MainWindowTest, RateFollowsTheFrequencyBox) {
  const std::vector<int32_t> rates = {48000, 44100, 32000, 22050, 11025};
  form().ComboBox1->UserSelect(1);
  for (int index : {4, 0, 3, 2, 1}) {
    form().ComboBox2->UserSelect(index);
    EXPECT_EQ(ConverterState.SampleRate, rates[index]) << "item " << index;
  }
}

// A chosen path is kept whole: a path cut to 255 characters could name another,
// existing file. The label shows it whole; the folder comes from the whole path.
TEST_F(MainWindowTest, LongPathsAreKeptWhole) {
  std::string folder = "/" + std::string(200, 'f');
  std::string input = folder + "/" + std::string(300 - folder.size() - 5, 'i') + ".wav";
  std::string output = folder + "/" + std::string(300 - folder.size() - 5, 'o') + ".txt";
  ASSERT_EQ(input.size(), 300u);
  Choose(0, input, output);
  EXPECT_EQ(ConverterState.InputPath, input);
  EXPECT_EQ(ConverterState.OutputPath, output);
  EXPECT_EQ(form().Label1->Caption.Get(), input);
  EXPECT_EQ(form().Label2->Caption.Get(), output);
  EXPECT_EQ(ConverterState.InputDir, folder);
  EXPECT_EQ(ConverterState.OutputDir, folder);
  EXPECT_TRUE(form().OkButton->Enabled);
}

// The folder rule on "/" paths: up to the last "/" after the root, without it;
// the root for a file in it; a name without any "/" keeps its root-length start.
TEST(PathsTest, FolderOf) {
  struct Row {
    std::string path, folder;
  };
  const std::vector<Row> rows = {
      {"/home/u/a.wav", "/home/u"},
      {"/home/u/sub/b.txt", "/home/u/sub"},
      {"/a.wav", "/"},
      {"/home/u/", "/home/u"},
      {"/", "/"},
      {"", ""},
      {"a.wav", "a"},
  };
  for (const Row& row : rows) EXPECT_EQ(ui::FolderOf(row.path), row.folder) << row.path;
}

// What a screen reader hears of a chosen file: the name, then its folder,
// blanks kept; the root as a folder; what names no file as it stands.
TEST(PathsTest, SpokenPath) {
  struct Row {
    std::string path, spoken;
  };
  const std::vector<Row> rows = {
      {"/home/me/rec/take.wav", "take.wav in /home/me/rec"},
      {"/music/take 1.wav", "take 1.wav in /music"},
      {"/a.wav", "a.wav in /"},
      {"/home/me/", "/home/me/"},
      {"a.wav", "a.wav"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(ui::SpokenPath(row.path), row.spoken) << row.path;
}

TEST(PathsTest, ExeDirEndsAtTheLastSeparator) {
  EXPECT_EQ(ui::ExeDirOf("/opt/tolvane/bin/tolvane"), "/opt/tolvane/bin/");
  EXPECT_EQ(ui::ExeDirOf("/tolvane"), "/");
}
