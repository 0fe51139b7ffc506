#include "vcl/qt/FormWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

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

void FormWindow::closeEvent(QCloseEvent* event) {
  form_.UserClose();
  event->accept();
}

}  // namespace vcl::qt
