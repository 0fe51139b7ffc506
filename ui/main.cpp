// The window program.
#include "ui/MyUnitTolvane.h"
#include "vcl/Application.h"
#include "vcl/qt/QtBackend.h"

using vcl::Application;

int main(int argc, char** argv) {
  Application->SetBackend(vcl::qt::MakeQtBackend(argc, argv));
  Application->Initialize();
  Application->Title = "Tolvane Converter";
  Application->CreateForm(MyFormTolvane);
  Application->Run();
  // The widgets go while Qt is still up; the form after them; Qt last.
  Application->SetBackend(nullptr);
  Application->DestroyMainForm();
  vcl::qt::EndQt();
  return 0;
}
