#include "tests/support/FreshProgram.h"

#include <memory>

#include "engine/ConverterState.h"
#include "rtl/FaultInjection.h"
#include "rtl/TextFile.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Application.h"

namespace testing_support {

void ResetConverterState() {
  auto& state = tolvane::ConverterState;
  if (state.WavFile.IsOpen()) state.WavFile.Close();
  if (state.SampleTextFile.IsOpen()) state.SampleTextFile.Close();
  state.WavFile.SetWriteBuffer(0);
  state.SampleTextFile.SetBufferSize(rtl::TextFile::DefaultBufferSize);
  state.InputPath.clear();
  state.OutputPath.clear();
  state.InputChosen = state.OutputChosen = false;
  state.InputDir.clear();
  state.OutputDir.clear();
  state.ExeDir.clear();
  state.SampleRate = 0;
  state.IgnoreFirstColumn = false;
  state.ChunkBuffer.fill(0);
  state.WavChannels = state.WavBitsPerSample = 0;
  state.InputSampleRate = state.DataSize = 0;
  state.HeaderBuffer.fill(0);
  state.LineText.clear();
  state.FrameValues = {};
  rtl::faults::Reset();
  tolvane::TakeIoError();
}

vcl::Headless& StartForm(std::vector<std::string>& answers, const std::string& program_folder,
                         const std::function<void(vcl::Headless&)>& prepare) {
  auto backend = std::make_unique<vcl::Headless>();
  vcl::Headless& headless = *backend;
  headless.OnDialog = [&answers](vcl::TOpenDialog& dialog) {
    if (answers.empty()) return false;
    std::string answer = answers.front();
    answers.erase(answers.begin());
    if (answer.empty()) return false;
    dialog.FileName = answer;
    return true;
  };
  if (prepare) prepare(headless);
  vcl::Application->DestroyMainForm();
  vcl::Application->SetBackend(std::move(backend));
  vcl::Application->Initialize();
  if (!program_folder.empty()) vcl::Application->ExeName = program_folder + "/tolvane";
  vcl::Application->Title = "Tolvane Converter";
  vcl::Application->CreateForm(MyFormTolvane);
  return headless;
}

}  // namespace testing_support
