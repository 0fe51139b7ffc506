#include "engine/ConverterState.h"

#include <memory>

#include "engine/Messages.h"

namespace engine {

TConverterState ConverterState;

void TConverterState::Reset() {
  // Made anew, so that a field added later cannot keep a value from before; the
  // files' destructors close them.
  std::destroy_at(this);
  std::construct_at(this);
}

std::string ShortText(std::string_view text) {
  return std::string(text.substr(0, MaxTextLength));
}

void ShowWarning(const std::string& text) { View().ShowWarning(ShortText(text)); }

void CloseWavFile() {
  ConverterState.WavFile.Close();
  TakeIoError();
}

void CloseTextFile() {
  ConverterState.SampleTextFile.Close();
  TakeIoError();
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

}  // namespace engine
