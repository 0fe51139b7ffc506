#include "ui/ProgramStart.h"

#include "engine/RunView.h"
#include "ui/ConversionFrame.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Application.h"

namespace ui {

void StartProgram(std::unique_ptr<vcl::Backend> backend, const std::string& program_file) {
  using vcl::Application;
  // The widgets of an earlier form go with their backend, before the form.
  Application->SetBackend(std::move(backend));
  Application->DestroyMainForm();
  Application->Initialize();
  if (!program_file.empty()) Application->ExeName = program_file;
  engine::ShowRunsOn(WindowView());
  Application->CreateForm(MyFormTolvane);
}

}  // namespace ui
