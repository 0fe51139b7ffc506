#include "vcl/qt/FormWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QScreen>
#include <QShortcut>
#include <algorithm>

#include "vcl/qt/Fonts.h"

namespace vcl::qt {

// Erased with the form's colour, then painted by the form's OnPaint, whose
// canvas draws with this painter.
class FormWindow::Surface : public QWidget {
 public:
  Surface(FormWindow& window, TForm& form) : QWidget(&window), window_(window), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!form_.OnPaint) return;
    QPainter painter(this);
    window_.painter_ = &painter;
    form_.OnPaint(&form_);
    window_.painter_ = nullptr;
  }

 private:
  FormWindow& window_;
  TForm& form_;
};

FormWindow::FormWindow(TForm& form) : form_(form) {
  // A system menu and a close button; no minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  client_area_ = new Surface(*this, form);
  client_area_->setAutoFillBackground(true);
  QPalette palette = client_area_->palette();
  if (auto color = ToQColor(form.Color)) palette.setColor(QPalette::Window, *color);
  client_area_->setPalette(palette);
  client_area_->setFont(ToQFont(form.Font));
  setCentralWidget(client_area_);
  // Fixed size: the client area's, plus the menu bar.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  if (form.Menu) {
    menuBar()->setNativeMenuBar(false);
    BuildMenu(menuBar(), form.Menu->Items);
  }
  // The way to the menu bar from the keyboard, as on the classic platform.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  QObject::connect(f10, &QShortcut::activated, this, [this] { OpenFirstMenu(); });
  if (!form.IconResource.empty()) setWindowIcon(QIcon(ToQString(form.IconResource)));
  Push();
}

void FormWindow::BuildMenu(QWidget* parent, const std::vector<TMenuItem*>& items) {
  for (TMenuItem* item : items) {
    QString caption = ToQString(item->Caption);
    if (!item->Items.empty()) {
      QMenu* menu = new QMenu(caption, parent);
      if (auto* bar = qobject_cast<QMenuBar*>(parent)) bar->addMenu(menu);
      else static_cast<QMenu*>(parent)->addMenu(menu);
      BuildMenu(menu, item->Items);
      continue;
    }
    QAction* action = new QAction(caption, parent);
    QObject::connect(action, &QAction::triggered, action, [item] { item->Click(); });
    parent->addAction(action);
  }
}

void FormWindow::Push() {
  State next{form_.Caption, form_.ClientWidth, form_.ClientHeight, form_.Left, form_.Top, form_.Cursor};
  auto changed = [&](auto State::*field) { return !pushed_ || (*pushed_).*field != next.*field; };
  if (changed(&State::caption)) setWindowTitle(ToQString(next.caption));
  if (changed(&State::client_width) || changed(&State::client_height)) {
    client_area_->setFixedSize(next.client_width, next.client_height);
  }
  if (changed(&State::left) || changed(&State::top)) move(next.left, next.top);
  if (changed(&State::cursor)) {
    client_area_->setCursor(next.cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor);
  }
  pushed_ = next;
}

void FormWindow::OpenFirstMenu() {
  if (menuBar()->actions().isEmpty()) return;
  QAction* first = menuBar()->actions().first();
  QPointer<QWidget> focused = QApplication::focusWidget();
  menuBar()->setActiveAction(first);
  QMenu* menu = first->menu();
  if (!menu) return;
  if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().first());
  // Left with Esc, the bar would keep the focus with nothing highlighted: the
  // focus goes back to the control that had it.
  QObject::connect(menu, &QMenu::aboutToHide, this, [this, focused] {
    QTimer::singleShot(0, this, [this, focused] {
      if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()); open) return;
      menuBar()->setActiveAction(nullptr);
      if (focused && isActiveWindow() && (!QApplication::focusWidget() || QApplication::focusWidget() == menuBar())) {
        focused->setFocus(Qt::ShortcutFocusReason);
      }
    });
  }, Qt::SingleShotConnection);
}

void FormWindow::PlaceInside() {
  QScreen* on = screen();
  if (!on) return;
  QRect area = on->availableGeometry();
  QRect frame = frameGeometry();
  frame_known_ = frame != geometry();
  // One pixel to spare: at a fractional scale the frame's edge may round outward.
  QPoint inside(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())),
                std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
  if (inside != frame.topLeft()) move(inside);
}

void FormWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  PlaceInside();
}

// The window manager adds its frame after the window is shown; the window is
// placed again once, when the frame is first known.
void FormWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (!frame_known_ && isVisible()) PlaceInside();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (form_.UserClose()) event->accept();
  else event->ignore();
}

}  // namespace vcl::qt
