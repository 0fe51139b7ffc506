// The window program.
#include <iostream>
#include <string>
#include <vector>

#include "rtl/Folders.h"
#include "ui/MyUnitTolvane.h"
#include "ui/ProgramStart.h"
#include "vcl/Application.h"
#include "vcl/qt/QtBackend.h"

using vcl::Application;

int main(int argc, char** argv) {
  // Without a display Qt aborts, and its message speaks of reinstalling.
  if (!ui::HasDisplay(rtl::EnvironmentVariable, std::vector<std::string>(argv + 1, argv + argc))) {
    std::cerr << ui::NoDisplayLine << '\n';
    return 1;
  }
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
