// The window components: each holds its properties and reports every write to
// the backend, so the same form runs on screen (Qt) or headless (tests, fuzzers).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Property.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Colours as 0x00BBGGRR.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWindowText = -0x7FFFFFF8;  // the system's text colour
constexpr TColor clBtnFace = -0x7FFFFFF1;     // the system's control colour

constexpr TColor RGB(int red, int green, int blue) { return red | green << 8 | blue << 16; }

enum TCursor : int { crDefault = 0, crHourGlass = -11 };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels at 96 dpi
  bool Bold = false;
  TColor Color = clWindowText;
};

struct TPoint {
  int X;
  int Y;
};

class TForm;

class TControl : public TObject {
 public:
  TControl(std::string name, TForm* form);

  const std::string Name;
  TForm* const Form;  // null for the form itself

  Property<int> Left{*this, Prop::Left, 0};
  Property<int> Top{*this, Prop::Top, 0};
  Property<int> Width{*this, Prop::Width, 0};
  Property<int> Height{*this, Prop::Height, 0};
  Property<bool> Visible{*this, Prop::Visible, true};
  Property<bool> Enabled{*this, Prop::Enabled, true};
  Property<int> Cursor{*this, Prop::Cursor, crDefault};
  Property<std::string> Caption{*this, Prop::Caption, ""};

  // Design-time settings, fixed once the window is built.
  TFont Font;
  TColor Color = clBtnFace;
  int TabOrder = -1;  // -1: takes no focus
  // What a screen reader calls the control, where its caption will not do; empty: the caption.
  std::string AccessibleName;

  // Hook of the backend: the control's widget, if any.
  void* Widget = nullptr;

  void SetBounds(int left, int top, int width, int height);
  virtual void PropertyWritten(Prop) {}
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  TNotifyEvent OnClick;
  void Click() {
    if (OnClick) OnClick(this);
  }
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  TAlignment Alignment = TAlignment::taLeftJustify;
  TTextLayout Layout = TTextLayout::tlTop;
  bool Transparent = true;
  // The control this label names, for a screen reader.
  TControl* FocusControl = nullptr;
  // What a screen reader is told of the label while its caption is empty.
  std::string EmptyDescription;
  // The control whose description, for a screen reader, this label's caption
  // gives: as DescribedAs words it (unset: the caption itself), or
  // EmptyDescription while the caption is empty. A screen reader that reaches
  // the control by Tab then hears what the label shows beside it.
  TControl* Describes = nullptr;
  std::function<std::string(const std::string& caption)> DescribedAs;
};

class TComboBox : public TControl {
 public:
  using TControl::TControl;
  std::vector<std::string> Items;
  Property<int> ItemIndex{*this, Prop::ItemIndex, -1};
  TNotifyEvent OnChange;
  // The user picks item `index`: unlike a write from code, this fires OnChange.
  void UserSelect(int index);
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  Property<bool> Checked{*this, Prop::Checked, false};
  TNotifyEvent OnClick;
  // The user clicks the box: its state flips and OnClick fires.
  void UserClick();
};

class TProgressBar : public TControl {
 public:
  using TControl::TControl;
  Property<int> Min{*this, Prop::Min, 0};
  Property<int> Max{*this, Prop::Max, 100};
  Property<int> Position{*this, Prop::Position, 0};
  // Position always lies within Min..Max.
  void PropertyWritten(Prop prop) override;
};

class TCanvas {
 public:
  explicit TCanvas(TForm& form) : form_(form) {}
  struct TPen {
    TColor Color = clBlack;
  } Pen;
  void Polyline(const std::vector<TPoint>& points);

 private:
  TForm& form_;
};

class TMenuItem : public TObject {
 public:
  TMenuItem(std::string name, std::string caption) : Name(std::move(name)), Caption(std::move(caption)) {}
  const std::string Name;
  std::string Caption;
  TNotifyEvent OnClick;
  std::vector<TMenuItem*> Items;
  void Click() {
    if (OnClick) OnClick(this);
  }
};

class TMainMenu : public TObject {
 public:
  std::vector<TMenuItem*> Items;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& can_close)>;

// Virtual key codes.
constexpr uint16_t VK_ESCAPE = 0x1B;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key)>;

class TForm : public TControl {
 public:
  explicit TForm(std::string name);
  ~TForm() override;

  Property<int> ClientWidth{*this, Prop::ClientWidth, 0};
  Property<int> ClientHeight{*this, Prop::ClientHeight, 0};
  TCanvas Canvas{*this};
  TMainMenu* Menu = nullptr;
  std::string IconResource;  // path of the window icon in the backend's resources
  TNotifyEvent OnCreate;
  // Asked before the window closes; false keeps it open and OnClose does not run.
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TNotifyEvent OnPaint;
  // Esc pressed on the window while it is busy (TApplication::ProcessBusyMessages);
  // otherwise keys go to the focused control.
  TKeyEvent OnKeyDown;

  // Every control, in the order created; the form owns them.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Called by the backend when the user closes the window; false when
  // OnCloseQuery kept it open.
  bool UserClose();

 protected:
  template <class T>
  T* Make(const std::string& name) {
    auto control = std::make_unique<T>(name, this);
    T* raw = control.get();
    owned_.push_back(std::move(control));
    controls_.push_back(raw);
    return raw;
  }
  template <class T, class... Args>
  T* Keep(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = object.get();
    owned_.push_back(std::move(object));
    return raw;
  }

 private:
  std::vector<std::unique_ptr<TObject>> owned_;
  std::vector<TControl*> controls_;
};

}  // namespace vcl
