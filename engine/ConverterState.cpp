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

void ShowWarning(const std::string& text, const Failure& failure) { View().ShowWarning(ShortText(text), failure); }

FileFailure FailureOf(const rtl::IoFailure& io) {
  const auto& state = ConverterState;
  // By what was asked of the file, since an output may name the input.
  const bool reading = io.op == rtl::IoOp::Open || io.op == rtl::IoOp::Read;
  FileRole role = FileRole::Other;
  if (io.path == state.InputPath && (reading || io.path != state.OutputPath)) {
    role = FileRole::Input;
  } else if (io.path == state.OutputPath) {
    role = FileRole::Output;
  }
  return {io, role};
}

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
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    ShowWarning(MsgInputGone, FailureOf(io));
    return false;
  }
  return true;
}

}  // namespace engine
