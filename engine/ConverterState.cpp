#include "engine/ConverterState.h"

#include "engine/Messages.h"
#include "engine/TextToWav.h"
#include "engine/WavToText.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Application.h"

namespace tolvane {

TConverterState ConverterState;

std::string ShortText(std::string_view text) {
  return std::string(text.substr(0, MaxTextLength));
}

void ShowWarning(const std::string& text) {
  vcl::Application->MessageBox(ShortText(text), BoxCaption, vcl::MB_OK | vcl::MB_ICONWARNING);
}

void CloseWavFile() {
  ConverterState.WavFile.Close();
  TakeIoError();
}

void CloseTextFile() {
  ConverterState.SampleTextFile.Close();
  TakeIoError();
}

void OpeningSequence(ConversionMode mode) {
  auto& form = *MyFormTolvane;
  if (mode != WavToText) form.ProgressBar1->Min = 0;
  form.ProgressBar1->Position = 0;
  if (mode != WavToText) form.ProgressBar1->Max = 100;
  form.ProgressBar1->Visible = true;
  form.OkButton->Visible = false;
}

bool FirstChecksPass(ConversionMode mode) {
  auto& state = ConverterState;
  if (!state.InputChosen) {
    ShowWarning(MsgNoInput);
    return false;
  }
  if (!state.OutputChosen) {
    ShowWarning(MsgNoOutput);
    return false;
  }
  if (mode == WavToText) {
    state.WavFile.Assign(state.InputPath);
    state.WavFile.OpenForReading();
  } else {
    state.SampleTextFile.Assign(state.InputPath);
    state.SampleTextFile.OpenForReading();
  }
  if (TakeIoError() != 0) {
    ShowWarning(MsgInputGone);
    return false;
  }
  return true;
}

void SetBusyCursor(ConversionMode mode) {
  auto& form = *MyFormTolvane;
  for (vcl::TControl* control : form.BusyCursorControls()) {
    if (mode != WavToText && control == form.WriteButton) continue;
    control->Cursor = vcl::crHourGlass;
  }
}

void ClosingSequence() {
  auto& form = *MyFormTolvane;
  for (vcl::TControl* control : form.BusyCursorControls()) control->Cursor = vcl::crDefault;
  form.ProgressBar1->Visible = false;
  form.OkButton->Visible = true;
  form.OkButton->Enabled = false;
}

}  // namespace tolvane

// The RUN button: the mode box picks the conversion; any other index does nothing.
void TMyFormTolvane::OkButtonClick(vcl::TObject*) {
  switch (ComboBox1->ItemIndex) {
    case tolvane::WavToText: tolvane::ConvertWavToText(); break;
    case tolvane::IntTextToWav: tolvane::ConvertIntTextToWav(); break;
    case tolvane::FloatTextToWav: tolvane::ConvertFloatTextToWav(); break;
    default: break;
  }
}
