// A backend without a screen: it records every property write, line drawn,
// message box and dialog in order, and answers boxes and dialogs through hooks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vcl/Backend.h"

namespace vcl {

struct Recorded {
  std::string control;  // control name, or "Canvas", "MessageBox", "Dialog"
  std::string what;     // property name, or the dialog's name
  std::string value;    // the value written, as text
  bool operator==(const Recorded&) const = default;
};

struct MessageBoxCall {
  std::string text;
  std::string caption;
  unsigned flags;
  bool operator==(const MessageBoxCall&) const = default;
};

struct LineDrawn {
  TColor color;
  std::vector<TPoint> points;
};

class Headless : public Backend {
 public:
  void FormCreated(TForm&) override {}
  void Run(TForm&) override {}
  void Terminate() override { terminated = true; }
  void PropertyWritten(TControl& control, Prop prop) override;
  void Polyline(TForm& form, TColor color, const std::vector<TPoint>& points) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  bool Execute(TOpenDialog& dialog) override;

  // Answers a dialog: return true and set dialog.FileName to confirm. Unset: cancel.
  std::function<bool(TOpenDialog&)> OnDialog;
  // Sees each message box as it is shown. The answer is always OK.
  std::function<void(const MessageBoxCall&)> OnMessageBox;

  std::vector<Recorded> log;
  std::vector<MessageBoxCall> messages;
  std::vector<LineDrawn> lines;
  bool recording = true;
  bool terminated = false;

  void Clear() {
    log.clear();
    messages.clear();
    lines.clear();
  }
};

// The value of a property as the log writes it ("true", "crHourGlass", "42").
std::string PropertyText(TControl& control, Prop prop);

}  // namespace vcl
