// One control of the core and the widget that shows it.
#pragma once

#include <QRect>
#include <QWidget>
#include <optional>
#include <string>

#include "vcl/Controls.h"

namespace vcl::qt {

// Creates the widget of a control on the form's client area and keeps it in
// step with the control. The control's values are the truth: each push takes
// them all from the control and applies what differs from the last push.
class ControlMirror {
 public:
  ControlMirror(TControl& control, QWidget* client_area);
  ControlMirror(const ControlMirror&) = delete;

  QWidget* widget() const { return widget_; }

  // Applies the control's whole state and, when the window is on screen,
  // repaints what changed at once: a conversion holds the thread and no event
  // loop turns until it ends.
  void Push();

  // A label's: its caption, as the label words it, becomes `described`'s
  // accessible description, now and at every change (TLabel::Describes).
  void Describe(QWidget* described);

 private:
  struct State {
    QRect geometry;
    bool visible;
    bool enabled;
    int cursor;
    std::string caption;
    int item_index;
    bool checked;
    int min;
    int max;
    int position;
    bool operator==(const State&) const = default;
  };

  QWidget* CreateWidget(QWidget* client_area);
  // The name, description and labelling relation that a screen reader announces.
  void NameForScreenReaders();
  State Current() const;
  void Apply(const State& next);
  // The user changed the widget: push the control's answer in full.
  void UserInput();

  TControl& control_;
  QWidget* widget_;
  std::optional<State> pushed_;
};

}  // namespace vcl::qt
