#include "vcl/qt/ControlMirror.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>

#include "vcl/qt/Fonts.h"

namespace vcl::qt {
namespace {

Qt::Alignment AlignmentOf(const TLabel& label) {
  Qt::Alignment horizontal = label.Alignment == TAlignment::taRightJustify ? Qt::AlignRight
                             : label.Alignment == TAlignment::taCenter     ? Qt::AlignHCenter
                                                                           : Qt::AlignLeft;
  Qt::Alignment vertical = label.Layout == TTextLayout::tlCenter   ? Qt::AlignVCenter
                           : label.Layout == TTextLayout::tlBottom ? Qt::AlignBottom
                                                                   : Qt::AlignTop;
  return horizontal | vertical;
}

// A label paints only its text, on one line, over whatever lies behind it. A
// text wider than the label keeps the end its alignment holds to: right-justified,
// a long path shows its right-hand end, cut at the label's left edge. It is a
// QLabel for what a screen reader learns of it: its text, and the control it names.
class LabelWidget : public QLabel {
 public:
  LabelWidget(const TLabel& label, QWidget* parent)
      : QLabel(parent), label_(label), alignment_(AlignmentOf(label)),
        empty_description_(ToQString(label.EmptyDescription)) {
    setTextFormat(Qt::PlainText);
  }

  void SetText(const QString& text) {
    setText(text);
    setAccessibleDescription(text.isEmpty() ? empty_description_ : QString());
    TellDescribed();
  }

  // From now on the caption is also `described`'s description.
  void Describe(QWidget* described) {
    described_ = described;
    TellDescribed();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    int flags = static_cast<int>(alignment_) | Qt::TextSingleLine;
    if (isEnabled()) {
      painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
      painter.drawText(rect(), flags, text());
      return;
    }
    // Disabled text is engraved: a light copy one pixel down and right, the shadow on top.
    painter.setPen(palette().color(QPalette::Active, QPalette::Light));
    painter.drawText(rect().translated(1, 1), flags, text());
    painter.setPen(palette().color(QPalette::Active, QPalette::Dark));
    painter.drawText(rect(), flags, text());
  }

 private:
  void TellDescribed() {
    if (!described_) return;
    const std::string& caption = label_.Caption;
    described_->setAccessibleDescription(caption.empty()    ? empty_description_
                                         : label_.DescribedAs ? ToQString(label_.DescribedAs(caption))
                                                              : ToQString(caption));
  }

  const TLabel& label_;
  Qt::Alignment alignment_;
  QString empty_description_;
  QWidget* described_ = nullptr;
};

// The focus drawn plainly on top of what the style paints (some styles show it
// faintly, some only after a key was pressed): a dotted line `inset` pixels
// inside the control, as long as it has the focus.
template <class Base>
class Focused : public Base {
 public:
  Focused(QWidget* parent, int inset) : Base(parent), inset_(inset) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    Base::paintEvent(event);
    if (!this->hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(this->palette().color(QPalette::Active, QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(this->rect().adjusted(inset_, inset_, -inset_ - 1, -inset_ - 1));
  }

 private:
  int inset_;
};

// Return and keypad Enter press a focused button, as Space does.
class PushButton : public Focused<QPushButton> {
 public:
  explicit PushButton(QWidget* parent) : Focused<QPushButton>(parent, 4) { setAutoDefault(false); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) return animateClick();
    if (enter && event->modifiers() == Qt::KeypadModifier) return animateClick();
    Focused<QPushButton>::keyPressEvent(event);
  }
};

Qt::CursorShape ShapeOf(int cursor) { return cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor; }

}  // namespace

ControlMirror::ControlMirror(TControl& control, QWidget* client_area)
    : control_(control), widget_(CreateWidget(client_area)) {
  control_.Widget = widget_;
  widget_->setFont(ToQFont(control_.Font));
  QPalette palette = widget_->palette();
  if (auto text = ToQColor(control_.Font.Color)) {
    // A disabled control keeps the system's greyed text.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(group, role, *text);
      }
    }
  }
  auto* label = dynamic_cast<TLabel*>(&control_);
  if (auto back = ToQColor(control_.Color); back && !(label && label->Transparent)) {
    if (dynamic_cast<TComboBox*>(&control_)) {
      palette.setColor(QPalette::Base, *back);
      palette.setColor(QPalette::Button, *back);
    } else {
      palette.setColor(widget_->backgroundRole(), *back);
      widget_->setAutoFillBackground(true);
    }
  }
  widget_->setPalette(palette);
  NameForScreenReaders();
  Push();
}

void ControlMirror::Describe(QWidget* described) {
  if (auto* label = dynamic_cast<LabelWidget*>(widget_)) label->Describe(described);
}

void ControlMirror::NameForScreenReaders() {
  if (control_.AccessibleName.empty()) return;
  QString name = ToQString(control_.AccessibleName);
  widget_->setAccessibleName(name);
  // A combo box is known to screen readers by its current item; what it is
  // comes from a label that names it, here one that is never shown.
  if (qobject_cast<QComboBox*>(widget_)) {
    auto* hidden = new QLabel(name, widget_->parentWidget());
    hidden->setBuddy(widget_);
    hidden->hide();
  }
}

QWidget* ControlMirror::CreateWidget(QWidget* client_area) {
  if (auto* button = dynamic_cast<TButton*>(&control_)) {
    auto* widget = new PushButton(client_area);
    QObject::connect(widget, &QPushButton::clicked, widget, [button] { button->Click(); });
    return widget;
  }
  if (auto* combo = dynamic_cast<TComboBox*>(&control_)) {
    auto* widget = new Focused<QComboBox>(client_area, 3);
    for (const auto& item : combo->Items) widget->addItem(ToQString(item));
    QObject::connect(widget, &QComboBox::activated, widget, [this, combo](int index) {
      combo->UserSelect(index);
      UserInput();
    });
    return widget;
  }
  if (auto* check = dynamic_cast<TCheckBox*>(&control_)) {
    auto* widget = new Focused<QCheckBox>(client_area, 0);
    QObject::connect(widget, &QCheckBox::clicked, widget, [this, check] {
      check->UserClick();
      UserInput();
    });
    return widget;
  }
  if (dynamic_cast<TProgressBar*>(&control_)) {
    auto* widget = new QProgressBar(client_area);
    widget->setTextVisible(false);
    return widget;
  }
  if (auto* label = dynamic_cast<TLabel*>(&control_)) return new LabelWidget(*label, client_area);
  return new QWidget(client_area);
}

ControlMirror::State ControlMirror::Current() const {
  State state{};
  state.geometry = QRect(control_.Left, control_.Top, control_.Width, control_.Height);
  state.visible = control_.Visible;
  state.enabled = control_.Enabled;
  state.cursor = control_.Cursor;
  state.caption = control_.Caption;
  if (auto* combo = dynamic_cast<const TComboBox*>(&control_)) state.item_index = combo->ItemIndex;
  if (auto* check = dynamic_cast<const TCheckBox*>(&control_)) state.checked = check->Checked;
  if (auto* bar = dynamic_cast<const TProgressBar*>(&control_)) {
    state.min = bar->Min;
    state.max = bar->Max;
    state.position = bar->Position;
  }
  return state;
}

void ControlMirror::Push() {
  State next = Current();
  if (pushed_ && *pushed_ == next) return;
  std::optional<State> before = pushed_;
  Apply(next);
  pushed_ = next;

  QWidget* area = widget_->parentWidget();
  if (!area || !area->window()->isVisible()) return;
  State without_cursor = next;
  if (before) without_cursor.cursor = before->cursor;
  if (before && *before == without_cursor) return;
  QRegion dirty;
  if (before && before->visible) dirty += before->geometry;
  if (next.visible) dirty += next.geometry;
  if (!dirty.isEmpty()) area->repaint(dirty);
}

void ControlMirror::UserInput() {
  // Qt has already changed the widget; what it shows must be the control's state.
  pushed_.reset();
  Push();
}

void ControlMirror::Apply(const State& next) {
  auto changed = [&](auto State::*field) { return !pushed_ || (*pushed_).*field != next.*field; };
  if (changed(&State::geometry)) widget_->setGeometry(next.geometry);
  if (changed(&State::enabled)) widget_->setEnabled(next.enabled);
  if (changed(&State::cursor)) widget_->setCursor(ShapeOf(next.cursor));
  if (changed(&State::caption)) {
    QString caption = ToQString(next.caption);
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) button->setText(caption);
    if (auto* label = dynamic_cast<LabelWidget*>(widget_)) label->SetText(caption);
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget_); combo && changed(&State::item_index)) {
    combo->setCurrentIndex(next.item_index);
  }
  if (auto* check = qobject_cast<QCheckBox*>(widget_); check && changed(&State::checked)) {
    check->setChecked(next.checked);
  }
  if (auto* bar = qobject_cast<QProgressBar*>(widget_)) {
    if (changed(&State::min) || changed(&State::max) || changed(&State::position)) {
      // Range first, then value. Qt reads an empty range as "busy"; ours is an
      // empty bar.
      bar->setRange(next.min, next.max > next.min ? next.max : next.min + 1);
      bar->setValue(next.position);
    }
  }
  if (changed(&State::visible)) widget_->setVisible(next.visible);
}

}  // namespace vcl::qt
