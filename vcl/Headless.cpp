/*
 * Takes the place of a screen by logging what the program does and letting hooks answer. Property
 * writes, message boxes and dialogs share one log, while drawn lines go to a list of their own.
 * With recording off the lists stop growing, but the hooks still run.
 */
#include "vcl/Headless.h"

#include "vcl/Application.h"

namespace vcl {

std::string PropertyText(TControl& control, Prop prop) {
  auto number = [](int value) { return std::to_string(value); };
  auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  switch (prop) {
    case Prop::Visible: return flag(control.Visible);
    case Prop::Enabled: return flag(control.Enabled);
    case Prop::Cursor:
      return control.Cursor == crHourGlass ? "crHourGlass"
             : control.Cursor == crDefault ? "crDefault"
                                           : number(control.Cursor);
    case Prop::Left: return number(control.Left);
    case Prop::Top: return number(control.Top);
    case Prop::Width: return number(control.Width);
    case Prop::Height: return number(control.Height);
    case Prop::Caption: return control.Caption;
    // The casts from here on are unchecked: the caller must pass a control of the class that has
    // the property.
    case Prop::ItemIndex: return number(static_cast<TComboBox&>(control).ItemIndex);
    case Prop::Checked: return flag(static_cast<TCheckBox&>(control).Checked);
    case Prop::Min: return number(static_cast<TProgressBar&>(control).Min);
    case Prop::Max: return number(static_cast<TProgressBar&>(control).Max);
    case Prop::Position: return number(static_cast<TProgressBar&>(control).Position);
    case Prop::ClientWidth: return number(static_cast<TForm&>(control).ClientWidth);
    case Prop::ClientHeight: return number(static_cast<TForm&>(control).ClientHeight);
  }
  return "?";
}

void Headless::PropertyWritten(TControl& control, Prop prop) {
  // The text is read after the control's own correction: writing Position = 150 with Max 100 logs
  // "100".
  if (recording) log.push_back({control.Name, PropName(prop), PropertyText(control, prop)});
}

void Headless::Polyline(TForm&, TColor color, const std::vector<TPoint>& points) {
  if (recording) lines.push_back({color, points});
}

int Headless::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  MessageBoxCall call{text, caption, flags};
  if (recording) {
    messages.push_back(call);
    log.push_back({"MessageBox", caption, text});
  }
  // Called after recording, so whatever the hook sets off is logged behind this box.
  if (OnMessageBox) OnMessageBox(call);
  return IDOK;
}

bool Headless::Execute(TOpenDialog& dialog) {
  bool confirmed = OnDialog ? OnDialog(dialog) : false;
  // Logged after the hook, since only then are the answer and FileName known; a cancelled dialog
  // logs an empty value.
  if (recording) log.push_back({"Dialog", dialog.Name, confirmed ? dialog.FileName : ""});
  return confirmed;
}

}  // namespace vcl
