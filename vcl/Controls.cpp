/*
 * Carries each property write from a control to the backend and turns user actions into events. A
 * write goes first to the control's own PropertyWritten, which may correct the value, then to the
 * backend. A pick or click changes the property before its handler runs, so the handler reads the
 * new state.
 */
#include "vcl/Controls.h"

#include <algorithm>

#include "vcl/Application.h"

namespace vcl {

const char* PropName(Prop prop) {
  switch (prop) {
    case Prop::Visible: return "Visible";
    case Prop::Enabled: return "Enabled";
    case Prop::Cursor: return "Cursor";
    case Prop::Left: return "Left";
    case Prop::Top: return "Top";
    case Prop::Width: return "Width";
    case Prop::Height: return "Height";
    case Prop::Caption: return "Caption";
    case Prop::ItemIndex: return "ItemIndex";
    case Prop::Checked: return "Checked";
    case Prop::Min: return "Min";
    case Prop::Max: return "Max";
    case Prop::Position: return "Position";
    case Prop::ClientWidth: return "ClientWidth";
    case Prop::ClientHeight: return "ClientHeight";
  }
  return "?";
}

void NotifyWritten(TControl& owner, Prop prop) {
  owner.PropertyWritten(prop);
  Application->GetBackend().PropertyWritten(owner, prop);
}

TControl::TControl(std::string name, TForm* form) : Name(std::move(name)), Form(form) {}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Each assignment is a report of its own, even where the value is unchanged.
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

void TComboBox::UserSelect(int index) {
  ItemIndex = index;
  if (OnChange) OnChange(this);
}

void TCheckBox::UserClick() {
  Checked = !Checked.Get();
  if (OnClick) OnClick(this);
}

void TProgressBar::PropertyWritten(Prop prop) {
  if (prop == Prop::Min || prop == Prop::Max || prop == Prop::Position) {
    // Max is raised first because std::clamp needs Min <= Max. With 0..100, writing Min = 150
    // gives Max 150 and Position 150. Store makes no report, so these corrections do not re-enter
    // this method.
    if (Max < Min) Max.Store(Min);
    Position.Store(std::clamp(Position.Get(), Min.Get(), Max.Get()));
  }
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  Application->GetBackend().Polyline(form_, Pen.Color, points);
}

TForm::TForm(std::string name) : TControl(std::move(name), nullptr) {}

TForm::~TForm() = default;

bool TForm::UserClose() {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(this, can_close);
  // A refusal skips OnClose; without an OnCloseQuery handler the close goes ahead.
  if (!can_close) return false;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  return true;
}

}  // namespace vcl
