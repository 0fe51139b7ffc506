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
  return 0;
}
