// The frame every conversion runs in: RUN dispatch, the first checks and their
// order, the busy cursor lists and the closing sequence.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ConverterState.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
using engine::ConverterState;
using vcl::Recorded;

namespace {

// What a run records last, in this order. WriteButton gets its normal cursor back in every mode,
// even where it never had the hourglass, and these entries come even when a run is refused before
// any cursor changed. RUN is shown again only once the bar is hidden.
const std::vector<Recorded> ClosingLog = {
    {"MyFormTolvane", "Cursor", "crDefault"}, {"OkButton", "Cursor", "crDefault"},
    {"ProgressBar1", "Cursor", "crDefault"},  {"Label1", "Cursor", "crDefault"},
    {"Label2", "Cursor", "crDefault"},        {"ReadButton", "Cursor", "crDefault"},
    {"WriteButton", "Cursor", "crDefault"},   {"ProgressBar1", "Visible", "false"},
    {"OkButton", "Visible", "true"},          {"OkButton", "Enabled", "false"},
};

// Takes `a` by value, so the shared lists stay as they are. Logs are compared as sequences, so the
// order of the two parts matters.
std::vector<Recorded> Concat(std::vector<Recorded> a, const std::vector<Recorded>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

class ConversionFrameTest : public FormTest {};

TEST_F(ConversionFrameTest, AnIndexWithoutAConversionDoesNothing) {
  // Enabled by hand, so that the last check can tell: the closing sequence would have disabled
  // RUN.
  form().OkButton->Enabled = true;
  form().ComboBox1->ItemIndex = -1;
  ui().Clear();
  Run();
  EXPECT_TRUE(ui().log.empty());
  EXPECT_TRUE(form().OkButton->Visible);
  EXPECT_TRUE(form().OkButton->Enabled);
}

TEST_F(ConversionFrameTest, OpeningAndClosingSequencesPerMode) {
  // A message box goes into the same log as the property changes, with its caption and text, so
  // its place between opening and closing is checked too.
  const std::vector<Recorded> message = {{"MessageBox", "Tolvane Converter", "No input file specified"}};
  struct Row {
    int mode;
    std::vector<Recorded> opening;
  };
  // The text modes set the whole range of the bar, with Position before Max; the WAV mode sets
  // Position alone.
  const Row rows[] = {
      {engine::WavToText,
       {{"ProgressBar1", "Position", "0"}, {"ProgressBar1", "Visible", "true"}, {"OkButton", "Visible", "false"}}},
      {engine::IntTextToWav,
       {{"ProgressBar1", "Min", "0"}, {"ProgressBar1", "Position", "0"}, {"ProgressBar1", "Max", "100"},
        {"ProgressBar1", "Visible", "true"}, {"OkButton", "Visible", "false"}}},
      {engine::FloatTextToWav,
       {{"ProgressBar1", "Min", "0"}, {"ProgressBar1", "Position", "0"}, {"ProgressBar1", "Max", "100"},
        {"ProgressBar1", "Visible", "true"}, {"OkButton", "Visible", "false"}}},
  };
  for (const auto& row : rows) {
    form().ComboBox1->ItemIndex = row.mode;
    ui().Clear();
    // The later rows need Click to reach the handler of a disabled button, since the first run's
    // closing sequence leaves RUN disabled.
    Run();
    EXPECT_EQ(ui().log, Concat(Concat(row.opening, message), ClosingLog)) << "mode " << row.mode;
    // 0x30 is the warning icon with a single OK button, as MB_OK is 0.
    EXPECT_EQ(ui().messages.front().flags, 0x30u);
  }
}

TEST_F(ConversionFrameTest, FirstChecksReportInTheirOrder) {
  TempDir dir;
  std::string input = dir / "in.wav";
  // One 16-bit mono sample, a complete input, so that only the missing output can stop the run in
  // the first loop.
  WriteBytes(input, MakeWav(1, 16, 44100, {0, 0}));

  // Neither file chosen: only the first message.
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No input file specified"});

  // Input and output chosen, the save dialog then cancelled, the input chosen
  // again: RUN is enabled by the old output path, but no output is chosen.
  for (int mode : {engine::WavToText, engine::IntTextToWav}) {
    Choose(mode, input, dir / "out");
    answers = {""};
    form().WriteButton->Click();
    answers = {input};
    form().ReadButton->Click();
    // Guards the premise: the case is about a RUN that is enabled while no output is chosen.
    ASSERT_TRUE(form().OkButton->Enabled);
    ui().Clear();
    Run();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No output file specified"}) << "mode " << mode;
  }

  // The input went away after it was chosen.
  for (int mode : {engine::WavToText, engine::FloatTextToWav}) {
    // gone.wav is never written. The dialog's answer is taken all the same, which gives the state
    // of a file deleted after it was chosen.
    Choose(mode, dir / "gone.wav", dir / "out");
    Run();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Input file doesn't exist any more"}) << "mode " << mode;
    EXPECT_FALSE(Exists(dir / "out")) << "nothing is created";
    EXPECT_FALSE(form().OkButton->Enabled);
    EXPECT_TRUE(form().OkButton->Visible);
    EXPECT_FALSE(form().ProgressBar1->Visible);
  }
}

TEST_F(ConversionFrameTest, BusyCursorListsPerMode) {
  auto hourglass = [](const char* name) { return Recorded{name, "Cursor", "crHourGlass"}; };
  const std::vector<Recorded> all = {hourglass("MyFormTolvane"), hourglass("OkButton"), hourglass("ProgressBar1"),
                                     hourglass("Label1"),        hourglass("Label2"),   hourglass("ReadButton")};
  ui().Clear();
  // Asked of the view directly, without a run, so the log holds cursor changes alone.
  engine::View().SetBusyCursor(engine::IntTextToWav);
  EXPECT_EQ(ui().log, all) << "the text modes leave WriteButton's arrow alone";
  ui().Clear();
  engine::View().SetBusyCursor(engine::WavToText);
  EXPECT_EQ(ui().log, Concat(all, {hourglass("WriteButton")}));
}

TEST_F(ConversionFrameTest, ClosingAFileNeverOpenedLeavesNoError) {
  engine::CloseWavFile();
  EXPECT_EQ(engine::PendingIoError.code, 0);
  // Plants a pending error. Closing must clear it although no text file is open, or the next check
  // for errors would report a failure that is not its own.
  rtl::ReportIo(100);
  engine::CloseTextFile();
  EXPECT_EQ(engine::PendingIoError.code, 0);
}

TEST_F(ConversionFrameTest, AnOutputNamingTheInputIsRefusedAndTheInputKept) {
  TempDir dir;
  std::string input = dir / "in.wav";
  // 100 stereo frames of a nonzero byte, so a truncated or overwritten input can't compare equal.
  const Bytes wav = MakeWav(2, 16, 44100, Bytes(400, 7));
  WriteBytes(input, wav);
  ASSERT_EQ(::link(input.c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(::symlink(input.c_str(), (dir / "soft").c_str()), 0);
  // Four names for one file: the same path, a second directory entry, a symbolic link and another
  // spelling. Comparing path strings would catch only the first; the refusal must come before the
  // output is opened for writing, which would empty the input.
  for (const std::string& output : {input, dir / "hard", dir / "soft", dir.path() + "/./in.wav"}) {
    Choose(engine::WavToText, input, output);
    Run();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Disk error"}) << output;
    EXPECT_EQ(ReadBytes(input), wav) << output;
  }
}

TEST_F(ConversionFrameTest, AReadOnlyInputIsReadNormally) {
  TempDir dir;
  std::string input = dir / "in.wav";
  WriteBytes(input, MakeWav(1, 8, 8000, {128, 129}));
  ::chmod(input.c_str(), 0444);
  // For an ordinary user mode 0444 makes an open for writing fail, so a run without a message
  // shows that the input is opened for reading only.
  Choose(engine::WavToText, input, dir / "out.txt");
  Run();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(ConverterState.WavFile.IsOpen());
}

// Every kind of run in the window, in each mode: a success, line 1 or the
// header refused before the busy cursor, and a failure after it. Each leaves
// the window idle, shows at most its one warning box, the form's cursor back to
// normal before a late box, the hourglass only once the run is under way (the
// text modes' without WriteButton), and the run's progress on the bar.
TEST_F(ConversionFrameTest, EveryKindOfRunInTheWindow) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "1234\r\n";
  // 40000 sample bytes for a header that promises 100000, so the data ends in the middle of the
  // run. The values wrap at 256: index 37 holds 259 - 256 = 3.
  Bytes ramp(40000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7);
  struct Row {
    const char* name;
    int mode;
    std::string input;  // text, or WAV bytes
    std::string message;
    // The form's cursor values and "box" for each message box, merged in the order they were
    // logged. The short WAV gives crHourGlass, crDefault, box, crDefault: the cursor is normal
    // before the box, and the closing sequence sets it once more.
    std::vector<std::string> form_cursor_then_box;
    // The controls given the hourglass, in order; empty when the run is refused before it is busy.
    std::vector<std::string> hourglass;
    // Every value assigned to Position, repeats included. The leading 0 comes from the opening
    // sequence, so a refused run has it too.
    std::vector<std::string> positions;
  };
  const std::vector<std::string> text_busy = {"MyFormTolvane", "OkButton", "ProgressBar1", "Label1", "Label2",
                                              "ReadButton"};
  std::vector<std::string> wav_busy = text_busy;
  wav_busy.push_back("WriteButton");
  // Built from iterators, as the zero bytes of a WAV header would end a C string.
  const auto wav = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
  const std::vector<Row> rows = {
      {"integer text", engine::IntTextToWav, text, "", {"crHourGlass", "crDefault"}, text_busy,
       {"0", "15", "41", "67", "93"}},
      {"floating-point text", engine::FloatTextToWav, text, "", {"crHourGlass", "crDefault"}, text_busy,
       {"0", "15", "41", "67", "93"}},
      {"line 1 refused", engine::IntTextToWav, "", "Too short line no.1", {"box", "crDefault"}, {}, {"0"}},
      {"a bad value", engine::FloatTextToWav, "1\nx\n", "Disk error", {"crHourGlass", "box", "crDefault"}, text_busy,
       {"0"}},
      {"wav", engine::WavToText, wav(MakeWav(2, 16, 44100, Bytes(400, 7))), "", {"crHourGlass", "crDefault"},
       wav_busy, {"0"}},
      {"header refused", engine::WavToText, "RIFF", "Not a valid PCM WAV file", {"box", "crDefault"}, {}, {"0"}},
      {"input short of its data size", engine::WavToText, wav(MakeWav(1, 16, 44100, ramp, 100000)),
       "Disk error reading input file 1 100", {"crHourGlass", "crDefault", "box", "crDefault"}, wav_busy,
       {"0", "0", "1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share the folder, the form and the file names: each row overwrites the input of the
    // one before, and its run starts from the window that run left.
    const std::string input = dir / (row.mode == engine::WavToText ? "in.wav" : "in.txt");
    WriteText(input, row.input);
    Choose(row.mode, input, dir / "out");
    Run();
    EXPECT_EQ(IdleAfterRunProblems(), std::vector<std::string>{});
    EXPECT_EQ(MessageTexts(), row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message});
    for (const auto& call : ui().messages) {
      EXPECT_EQ(call.caption, "Tolvane Converter");
      EXPECT_EQ(call.flags, 0x30u);
    }
    std::vector<std::string> form_cursor_then_box, hourglass, positions;
    for (const auto& entry : ui().log) {
      if ((entry.control == "MyFormTolvane" && entry.what == "Cursor") || entry.control == "MessageBox") {
        // One list for both kinds of entry, since separate lists would lose whether the box came
        // before or after the cursor change.
        form_cursor_then_box.push_back(entry.control == "MessageBox" ? "box" : entry.value);
      }
      if (entry.value == "crHourGlass") hourglass.push_back(entry.control);
      if (entry.control == "ProgressBar1" && entry.what == "Position") positions.push_back(entry.value);
    }
    EXPECT_EQ(form_cursor_then_box, row.form_cursor_then_box);
    EXPECT_EQ(hourglass, row.hourglass);
    EXPECT_EQ(positions, row.positions);
  }
}
