/*
 * Hands the program's window work to whichever backend is installed. GetBackend makes a Headless
 * one when none is set, so calls still have a target after SetBackend(nullptr). Run and
 * ProcessBusyMessages do nothing until a main form exists.
 */
#include "vcl/Application.h"

#include "rtl/Folders.h"
#include "vcl/Dialogs.h"
#include "vcl/Headless.h"

namespace vcl {
namespace {
TApplication instance;
}  // namespace

TApplication* Application = &instance;

void TApplication::Initialize() { ExeName = rtl::ProgramFilePath(); }

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm* raw = form.get();
  if (!main_form_) main_form_ = std::move(form);
  // The backend builds its mirror before OnCreate runs, so property writes made by that handler
  // already have something to show them. raw is needed because the move above may have emptied
  // form.
  GetBackend().FormCreated(*raw);
  if (raw->OnCreate) raw->OnCreate(raw);
}

void TApplication::DestroyMainForm() { main_form_.reset(); }

void TApplication::Run() {
  if (main_form_) GetBackend().Run(*main_form_);
}

void TApplication::Terminate() { GetBackend().Terminate(); }

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags,
                             const std::string& detail) {
  return GetBackend().MessageBox(text, caption, flags, detail);
}

void TApplication::ProcessBusyMessages() {
  if (main_form_) GetBackend().ProcessBusyMessages(*main_form_);
}

void TApplication::SetBackend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

Backend& TApplication::GetBackend() {
  if (!backend_) backend_ = std::make_unique<Headless>();
  return *backend_;
}

bool TOpenDialog::Execute() { return Application->GetBackend().Execute(*this); }

}  // namespace vcl
