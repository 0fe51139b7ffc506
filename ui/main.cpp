// The window program.
#include "ui/MyUnitTolvane.h"
#include "ui/ProgramStart.h"
#include "vcl/Application.h"
#include "vcl/qt/QtBackend.h"

using vcl::Application;

int main(int argc, char** argv) {
  ui::StartProgram(vcl::qt::MakeQtBackend(argc, argv));
  // Qt has taken its own options out of argv by now.
  if (argc > 1) MyFormTolvane->OpenGivenFile(argv[1]);
  Application->Run();
  // The widgets go while Qt is still up; the form after them; Qt last.
  Application->SetBackend(nullptr);
  Application->DestroyMainForm();
  vcl::qt::EndQt();
  return 0;
}
