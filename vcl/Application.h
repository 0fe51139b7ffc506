// The application object: program path, the main form, message boxes.
#pragma once

#include <memory>
#include <string>

#include "vcl/Backend.h"
#include "vcl/Controls.h"

namespace vcl {

// Message box flags and answers.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr int IDOK = 1;

class TApplication {
 public:
  // Without a backend the application runs headless (see Headless.h).
  void Initialize();
  // Full path of the program file.
  std::string ExeName;

  // Creates a form of class T into `variable`, runs its OnCreate, and makes the
  // first form created the main form.
  template <class T>
  void CreateForm(T*& variable) {
    auto form = std::make_unique<T>();
    variable = form.get();
    AdoptForm(std::move(form));
  }
  void Run();
  void Terminate();
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags,
                 const std::string& detail = "");
  // See Backend::ProcessBusyMessages; nothing without a main form.
  void ProcessBusyMessages();

  TForm* MainForm() const { return main_form_.get(); }
  // Deletes the main form (tests create it anew).
  void DestroyMainForm();

  void SetBackend(std::unique_ptr<Backend> backend);
  Backend& GetBackend();

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  std::unique_ptr<Backend> backend_;
  std::unique_ptr<TForm> main_form_;
};

extern TApplication* Application;

}  // namespace vcl
