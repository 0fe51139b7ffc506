/*
 * Builds the main window in code and turns what the user does in it into settings in
 * ConverterState. The mode box decides which file types the dialogs offer and which conversion RUN
 * starts, and changing it drops the files already chosen. RUN becomes available once a file is
 * confirmed while the path of the other is set. The conversion runs inside the RUN handler, so Esc
 * and a close reach the form through StopRunAsked, which the run calls, and are kept as flags
 * until the run ends.
 */
#include "ui/MyUnitTolvane.h"

#include <cstdlib>
#include <optional>

#include "engine/ConverterState.h"
#include "engine/Messages.h"
#include "engine/TextToWav.h"
#include "engine/WavToText.h"
#include "rtl/Folders.h"
#include "ui/Gradient.h"
#include "ui/Paths.h"
#include "ui/RememberedFolders.h"
#include "vcl/Application.h"

using namespace vcl;
using engine::ConverterState;

// Null until a form is assigned. The run view and PaintGradient dereference it without a test, so
// it must be set before the first paint or run.
TMyFormTolvane* MyFormTolvane = nullptr;

const char* const NotesText =
    "reading WAV files:\r\n"
    "This program can process only mono or stereo 8-bit or 16-bit PCM WAV files!\r\n\n"
    "writing WAV files:\r\n"
    "This program creates 16-bit PCM WAV files as output!\r\n"
    "Time is not taken from input file. Output frequency must be specified.";

const char* const AboutText =
    "Tolvane Converter, by the Tolvane developers, 2026\r\n"
    "v1.02 rebuilt 2012.\r\n"
    "https://tolvane.example.org/";

namespace {

constexpr TColor ComboColor = RGB(225, 225, 225);
// Description and pattern alternate, separated by bars. Both dialogs pick one of these two filters
// by mode, in opposite ways.
constexpr const char* WavFilter = "wav files|*.wav|all files|*.*";
constexpr const char* TextFilter = "text files|*.txt|all files|*.*";

// A negative height gives the size of the characters without the leading above them, as in Windows
// fonts: -11 at 96 dpi is 11 * 72 / 96, about 8 points, and -12 is 9.
TFont MakeFont(const char* name, int height, TColor color, bool bold = false) {
  return TFont{name, height, bold, color};
}

}  // namespace

// The form as designed, at 96 dpi.
TMyFormTolvane::TMyFormTolvane() : TForm("MyFormTolvane") {
  Caption = "Tolvane";
  SetBounds(275, 154, 200, 271);
  ClientWidth = 194;
  ClientHeight = 217;
  Color = RGB(224, 224, 224);
  Font = MakeFont("MS Sans Serif", -11, clWindowText);
  IconResource = ":/tolvane.ico";

  // Everything is created before anything is set up, because the setup links controls to each
  // other: Label1 and Label2 point at their buttons and Label3 at ComboBox2.
  OkButton = Make<TButton>("OkButton");
  ReadButton = Make<TButton>("ReadButton");
  WriteButton = Make<TButton>("WriteButton");
  Label1 = Make<TLabel>("Label1");
  Label2 = Make<TLabel>("Label2");
  OpenDialog1 = Keep<TOpenDialog>("OpenDialog1");
  SaveDialog1 = Keep<TSaveDialog>("SaveDialog1");
  ProgressBar1 = Make<TProgressBar>("ProgressBar1");
  ComboBox1 = Make<TComboBox>("ComboBox1");
  ComboBox2 = Make<TComboBox>("ComboBox2");
  Label3 = Make<TLabel>("Label3");
  CheckBox1 = Make<TCheckBox>("CheckBox1");

  ComboBox1->SetBounds(13, 12, 169, 23);
  // The order is fixed by engine::ConversionMode: OkButtonClick compares the item's index with
  // those values, so moving an entry here would start the wrong conversion.
  ComboBox1->Items = {"wav to ascii", "ascii (integer) to wav", "ascii (floating point) to wav"};
  ComboBox1->Font = MakeFont("Times New Roman", -12, clBlack);
  ComboBox1->Color = ComboColor;
  ComboBox1->TabOrder = 0;
  ComboBox1->AccessibleName = "Mode";

  ReadButton->SetBounds(13, 44, 57, 25);
  ReadButton->Caption = "INPUT";
  ReadButton->Font = MakeFont("Arial", -11, clWindowText);
  ReadButton->TabOrder = 1;

  Label1->SetBounds(77, 44, 108, 25);
  Label1->Alignment = TAlignment::taRightJustify;
  Label1->Layout = TTextLayout::tlCenter;
  Label1->Font = MakeFont("MS Sans Serif", -11, clBlack);
  Label1->EmptyDescription = "no input file chosen";
  // Tab reaches INPUT, not the label: the button tells what it has chosen.
  Label1->Describes = ReadButton;
  Label1->DescribedAs = ui::SpokenPath;

  WriteButton->SetBounds(13, 82, 57, 25);
  WriteButton->Caption = "OUTPUT";
  WriteButton->Font = MakeFont("Arial", -11, clWindowText);
  WriteButton->TabOrder = 2;

  Label2->SetBounds(77, 82, 108, 25);
  Label2->Alignment = TAlignment::taRightJustify;
  Label2->Layout = TTextLayout::tlCenter;
  Label2->Font = MakeFont("MS Sans Serif", -11, clBlack);
  Label2->EmptyDescription = "no output file chosen";
  Label2->Describes = WriteButton;
  Label2->DescribedAs = ui::SpokenPath;

  Label3->SetBounds(13, 120, 81, 17);
  Label3->Caption = "Frequency:";
  Label3->Alignment = TAlignment::taCenter;
  Label3->Layout = TTextLayout::tlBottom;
  Label3->Font = MakeFont("Arial", -11, clBlack);
  Label3->Enabled = false;
  Label3->FocusControl = ComboBox2;

  ComboBox2->SetBounds(93, 120, 89, 21);
  // FormCreate selects entry 1 and sets the rate 44100 separately, so a change of order here needs
  // a change there. Each entry must be a plain decimal number, since ComboBox2Change parses its
  // text.
  ComboBox2->Items = {"48000", "44100", "32000", "22050", "11025"};
  ComboBox2->Font = MakeFont("Verdana", -11, clBlack);
  ComboBox2->Color = ComboColor;
  ComboBox2->Enabled = false;
  ComboBox2->TabOrder = 3;

  CheckBox1->SetBounds(15, 152, 166, 17);
  CheckBox1->Caption = " Ignore first column of text file";
  CheckBox1->Font = MakeFont("Arial", -11, clBlack);
  // Row 160 is the middle of the box, which covers rows 152 to 168. At a client height of 217 the
  // fraction is 160 / 217 = 0.737, which gives 224 - 18 = 206, 224 - 29 = 195 and 224 + 6 = 230. A
  // change to the gradient's colours, the client height or the box's place needs a new value.
  CheckBox1->Color = RGB(206, 195, 230);  // the gradient's colour at row 160
  CheckBox1->Enabled = false;
  CheckBox1->TabOrder = 4;
  CheckBox1->AccessibleName = "Ignore first column of text file";  // without the caption's blank

  OkButton->SetBounds(56, 180, 97, 25);
  OkButton->Caption = "RUN";
  OkButton->Font = MakeFont("Trebuchet MS", -11, clWindowText, true);
  OkButton->Enabled = false;
  OkButton->TabOrder = 5;

  // Shares the row and height of RUN; the run view shows one of the two at a time.
  ProgressBar1->SetBounds(15, 180, 163, 25);
  ProgressBar1->Min = 0;
  ProgressBar1->Max = 100;
  ProgressBar1->Position = 100;
  ProgressBar1->Visible = false;
  ProgressBar1->TabOrder = 6;
  ProgressBar1->AccessibleName = "Progress";

  MainMenu1 = Keep<TMainMenu>();
  OI1 = Keep<TMenuItem>("OI1", "File");
  Open1 = Keep<TMenuItem>("Open1", "&Read from");
  Writeto1 = Keep<TMenuItem>("Writeto1", "&Write to");
  Clearall1 = Keep<TMenuItem>("Clearall1", "&Clear all");
  About1 = Keep<TMenuItem>("About1", "Info");
  Notes1 = Keep<TMenuItem>("Notes1", "Notes");
  About2 = Keep<TMenuItem>("About2", "About");
  OI1->Items = {Open1, Writeto1, Clearall1};
  About1->Items = {Notes1, About2};
  MainMenu1->Items = {OI1, About1};
  Menu = MainMenu1;

  // The handlers are attached last, so none of the settings above can reach them.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyDown = [this](TObject* s, uint16_t& k) { FormKeyDown(s, k); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
  OkButton->OnClick = [this](TObject* s) { OkButtonClick(s); };
  ReadButton->OnClick = [this](TObject* s) { ReadButtonClick(s); };
  WriteButton->OnClick = [this](TObject* s) { WriteButtonClick(s); };
  ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
  ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
  Open1->OnClick = [this](TObject* s) { Open1Click(s); };
  Writeto1->OnClick = [this](TObject* s) { Writeto1Click(s); };
  Clearall1->OnClick = [this](TObject* s) { Clearall1Click(s); };
  Notes1->OnClick = [this](TObject* s) { Notes1Click(s); };
  About2->OnClick = [this](TObject* s) { About2Click(s); };
}

// SetBusyCursor and ClosingSequence both walk this list, so a control added here gets the
// hourglass and also loses it again. The form itself is in it, and WriteButton is skipped only
// when the text modes set the cursor.
std::vector<TControl*> TMyFormTolvane::BusyCursorControls() {
  return {this, OkButton, ProgressBar1, Label1, Label2, ReadButton, WriteButton};
}

// RUN: the mode box picks the conversion; any other index does nothing. A
// close asked during the run is carried out once the run has stopped.
void TMyFormTolvane::OkButtonClick(TObject*) {
  // The requests are cleared before the run starts, or a stop left from the last run would end
  // this one at its first check.
  running_ = true;
  stop_asked_ = false;
  close_asked_ = false;
  switch (ComboBox1->ItemIndex) {
    case engine::WavToText: engine::ConvertWavToText(); break;
    case engine::IntTextToWav: engine::ConvertIntTextToWav(); break;
    case engine::FloatTextToWav: engine::ConvertFloatTextToWav(); break;
    default: break;
  }
  // Must come before UserClose: while running_ is set, FormCloseQuery refuses the close and only
  // records it.
  running_ = false;
  if (close_asked_) UserClose();
}

// Processing messages here lets FormKeyDown and FormCloseQuery set the flag in the middle of a
// run, which is why it is read afterwards. Once a stop is asked, no more messages are processed by
// this call.
bool TMyFormTolvane::StopRunAsked() {
  if (running_ && !stop_asked_) Application->ProcessBusyMessages();
  return stop_asked_;
}

// During a run a close only asks it to stop; the window closes after it.
void TMyFormTolvane::FormCloseQuery(TObject*, bool& can_close) {
  if (!running_) return;
  stop_asked_ = true;
  close_asked_ = true;
  can_close = false;
}

// Esc stops the run but leaves close_asked_ alone, so the window stays open, unlike after a close.
// Outside a run the key does nothing here.
void TMyFormTolvane::FormKeyDown(TObject*, uint16_t& key) {
  if (running_ && key == VK_ESCAPE) stop_asked_ = true;
}

// Sets the controls and ConverterState to matching start values: index 1 of the frequency box is
// 44100, the rate stored beside it. It also centres RUN and the progress bar: with a client width
// of 194, RUN moves from 56 to (194 - 97) / 2 = 48, and the bar stays at 15.
void TMyFormTolvane::FormCreate(TObject*) {
  auto& state = ConverterState;
  state.InputChosen = false;
  state.OutputChosen = false;
  ComboBox1->ItemIndex = engine::WavToText;
  state.IgnoreFirstColumn = false;
  ComboBox2->ItemIndex = 1;
  state.SampleRate = 44100;
  state.ExeDir = ui::ExeDirOf(Application->ExeName);
  OkButton->Left = (ClientWidth - OkButton->Width) / 2;
  ProgressBar1->Left = (ClientWidth - ProgressBar1->Width) / 2;
  ui::LoadRememberedFolders();
}

void TMyFormTolvane::FormClose(TObject*, TCloseAction&) {
  ui::SaveRememberedFolders();
  Application->Terminate();
}

// Frequency and first column matter to the text modes only. The chosen files are dropped because
// input and output swap their types between wav to text and the text modes.
void TMyFormTolvane::ComboBox1Change(TObject* sender) {
  bool text_mode = ComboBox1->ItemIndex != engine::WavToText;
  Label3->Enabled = text_mode;
  ComboBox2->Enabled = text_mode;
  CheckBox1->Enabled = text_mode;
  Clearall1Click(sender);
}

void TMyFormTolvane::CheckBox1Click(TObject*) { ConverterState.IgnoreFirstColumn = CheckBox1->Checked; }

void TMyFormTolvane::ComboBox2Change(TObject*) {
  int index = ComboBox2->ItemIndex;
  // An index of -1 means nothing is selected; the rate set before then stays.
  if (index < 0 || index >= static_cast<int>(ComboBox2->Items.size())) return;
  ConverterState.SampleRate = static_cast<int32_t>(std::strtol(ComboBox2->Items[index].c_str(), nullptr, 10));
}

// Leaves the folders in InputDir and OutputDir alone, so the next dialogs still open where the
// last files were.
void TMyFormTolvane::Clearall1Click(TObject*) {
  auto& state = ConverterState;
  state.InputChosen = false;
  state.OutputChosen = false;
  Label1->Caption = "";
  Label2->Caption = "";
  state.InputPath.clear();
  state.OutputPath.clear();
  OkButton->Enabled = false;
}

void TMyFormTolvane::Open1Click(TObject*) { ReadButtonClick(ReadButton); }

void TMyFormTolvane::Writeto1Click(TObject*) { WriteButtonClick(WriteButton); }

void TMyFormTolvane::ReadButtonClick(TObject*) {
  auto& state = ConverterState;
  OpenDialog1->InitialDir = state.InputDir;
  OpenDialog1->Filter = ComboBox1->ItemIndex == engine::WavToText ? WavFilter : TextFilter;
  OpenDialog1->FilterIndex = 0;
  if (!OpenDialog1->Execute()) {
    state.InputChosen = false;
    Label1->Caption = "";
    return;
  }
  InputConfirmed(OpenDialog1->FileName);
}

// Shared by the open dialog and OpenGivenFile. RUN is enabled only if an output path is already
// there; otherwise WriteButtonClick enables it, so the two files can be chosen in either order.
void TMyFormTolvane::InputConfirmed(const std::string& name) {
  auto& state = ConverterState;
  state.InputPath = name;
  state.InputChosen = true;
  Label1->Caption = name;
  state.InputDir = ui::FolderOf(state.InputPath);
  OkButton->Enabled = !state.OutputPath.empty();
}

void TMyFormTolvane::OpenGivenFile(const std::string& path) {
  std::optional<engine::ConversionMode> mode = ui::ModeForGivenFile(path);
  if (!mode || rtl::KindOf(path) != rtl::PathKind::RegularFile) return;
  // The mode has to change before the input is confirmed, because ComboBox1Change clears the
  // chosen files. If the mode already fits, nothing is selected anew.
  if (*mode != ComboBox1->ItemIndex) ComboBox1->UserSelect(*mode);
  InputConfirmed(rtl::AbsolutePath(path));
}

void TMyFormTolvane::WriteButtonClick(TObject*) {
  auto& state = ConverterState;
  SaveDialog1->InitialDir = state.OutputDir;
  SaveDialog1->Filter = ComboBox1->ItemIndex == engine::WavToText ? TextFilter : WavFilter;
  SaveDialog1->FilterIndex = 0;
  SaveDialog1->Options = ofOverwritePrompt;
  // The extension the dialog adds to a name typed without one, so it follows the mode as the
  // filter does.
  SaveDialog1->DefaultExt = ComboBox1->ItemIndex == engine::WavToText ? "txt" : "wav";
  if (!SaveDialog1->Execute()) {
    state.OutputChosen = false;
    Label2->Caption = "";
    OkButton->Enabled = false;
    return;
  }
  state.OutputPath = SaveDialog1->FileName;
  state.OutputChosen = true;
  Label2->Caption = SaveDialog1->FileName;
  state.OutputDir = ui::FolderOf(state.OutputPath);
  OkButton->Enabled = !state.InputPath.empty();
}

void TMyFormTolvane::Notes1Click(TObject*) { engine::ShowWarning(NotesText); }

void TMyFormTolvane::About2Click(TObject*) {
  Application->MessageBox(AboutText, engine::BoxCaption, MB_ICONINFORMATION);
}

// Repaints every client row on each call, with the gradient starting at row 0. At the designed
// height of 217 the last row is 216, where the fraction 216 / 217 rounds to the full bottom
// colour.
void TMyFormTolvane::FormPaint(TObject*) {
  ui::PaintGradient(0, ui::GradientTopColor, ui::GradientBottomColor, 0, 0, Width - 1,
                         ClientHeight - 1);
}
