/*
 * Shows one form at a time as a Qt window and carries the core's calls to it. FormCreated builds
 * the window and a mirror for each control; after that PropertyWritten pushes the core's values
 * into whichever of them shows the written control. Run turns the event loop until Terminate,
 * while long work calls ProcessBusyMessages to keep the window painted. The dialogs run modally
 * over the same window. MakeQtBackend must come first, since widgets need the QApplication, and
 * EndQt last.
 */
#include "vcl/qt/QtBackend.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <vector>

#include "vcl/Application.h"
#include "vcl/qt/ControlMirror.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/FormWindow.h"
#include "vcl/qt/QtDialogs.h"

// The icon lives in a static library: its resources must be pulled in by hand.
static void InitResources() { Q_INIT_RESOURCE(tolvane); }

namespace vcl::qt {

QtBackend::QtBackend() = default;

// The widgets go before the mirrors that their signals call.
QtBackend::~QtBackend() {
  window_.reset();
  mirrors_.clear();
}

void QtBackend::FormCreated(TForm& form) {
  window_.reset();
  mirrors_.clear();
  window_ = std::make_unique<FormWindow>(form);
  // This pointer marks the form as the one on screen: Run, PropertyWritten, ProcessBusyMessages
  // and WidgetOf all recognise it by comparing Widget with the client area.
  form.Widget = window_->ClientArea();
  std::vector<TControl*> focusable;
  for (TControl* control : form.Controls()) {
    auto mirror = std::make_unique<ControlMirror>(*control, window_->ClientArea());
    if (control->TabOrder >= 0 && mirror->widget()->focusPolicy() != Qt::NoFocus) focusable.push_back(control);
    mirrors_.emplace(control, std::move(mirror));
  }
  // A second pass, because a label may point to a control that comes later in the list and
  // WidgetOf finds a control only once its mirror is stored.
  for (TControl* control : form.Controls()) {
    auto* label = dynamic_cast<TLabel*>(control);
    if (label && label->FocusControl) {
      qobject_cast<QLabel*>(WidgetOf(*label))->setBuddy(WidgetOf(*label->FocusControl));
    }
    if (label && label->Describes) mirrors_.at(label)->Describe(WidgetOf(*label->Describes));
  }
  // Stable, so controls with equal TabOrder keep their order in the form: A=1, B=0, C=0 gives B,
  // C, A.
  std::stable_sort(focusable.begin(), focusable.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder < b->TabOrder; });
  // The pairs must be linked from front to back, B to C and then C to A, because each call places
  // its second widget right after its first.
  for (size_t i = 1; i < focusable.size(); ++i) {
    QWidget::setTabOrder(WidgetOf(*focusable[i - 1]), WidgetOf(*focusable[i]));
  }
  if (!focusable.empty()) WidgetOf(*focusable.front())->setFocus();
}

void QtBackend::Run(TForm& form) {
  // A quit before exec is lost in Qt, so terminated_ remembers it; otherwise a form that
  // terminates the program before Run would leave the loop turning.
  if (!window_ || form.Widget != window_->ClientArea() || terminated_) return;
  window_->show();
  QApplication::exec();
}

void QtBackend::Terminate() {
  terminated_ = true;
  QCoreApplication::quit();
}

void QtBackend::PropertyWritten(TControl& control, Prop prop) {
  // The form is a TControl too but has no mirror, so its writes go to the window.
  if (window_ && control.Widget == window_->ClientArea()) {
    window_->Push();
  } else if (auto found = mirrors_.find(&control); found != mirrors_.end()) {
    found->second->Push();
  }
  if (AfterPropertyWritten) AfterPropertyWritten(control, prop);
}

void QtBackend::Polyline(TForm&, TColor color, const std::vector<TPoint>& points) {
  // A painter exists only while the form's OnPaint runs; lines drawn at other times are dropped.
  QPainter* painter = window_ ? window_->ActivePainter() : nullptr;
  if (!painter) return;
  painter->setPen(QPen(ToQColor(color).value_or(QColor(Qt::black)), 1));
  QPolygon polygon;
  for (const TPoint& point : points) polygon << QPoint(point.X, point.Y);
  painter->drawPolyline(polygon);
}

namespace {

// Lets the window repaint during long work and takes of the user's input only
// Esc on the form's window and the window's close, which reaches closeEvent.
class BusyFilter : public QObject {
 public:
  BusyFilter(TForm& form, QWidget* window) : form_(form), window_(window) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        // A key reaches the window's QWindow first, where it stops.
        auto* key = static_cast<QKeyEvent*>(event);
        // Holding Esc down calls the handler once, as repeats are filtered out.
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && OnWindow(target) && form_.OnKeyDown) {
          uint16_t code = VK_ESCAPE;
          form_.OnKeyDown(&form_, code);
        }
        return true;
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

 private:
  // The same key may be offered to the QWindow or to a widget, so both forms of target are
  // matched; widgets of another top-level window are not.
  bool OnWindow(QObject* target) const {
    if (auto* widget = qobject_cast<QWidget*>(target)) return widget->window() == window_;
    return target == window_->windowHandle();
  }

  TForm& form_;
  QWidget* window_;
};

}  // namespace

void QtBackend::ProcessBusyMessages(TForm& form) {
  if (!window_ || form.Widget != window_->ClientArea()) return;
  // A look at the queue costs far more than a frame: a few dozen a second will do.
  auto now = std::chrono::steady_clock::now();
  if (now - busy_looked_ < std::chrono::milliseconds(20)) return;
  busy_looked_ = now;
  // On the application object the filter sees the events of all its objects. Input it stops is
  // discarded, not postponed, so a click made during the work does not act afterwards.
  BusyFilter filter(form, window_.get());
  QCoreApplication::instance()->installEventFilter(&filter);
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&filter);
}

int QtBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags,
                          const std::string& detail) {
  auto box = MakeMessageBox(text, caption, flags, detail, window_.get());
  if (AnswerMessageBox) AnswerMessageBox(*box);
  else box->exec();
  return IDOK;
}

bool QtBackend::Execute(TOpenDialog& dialog) {
  auto box = MakeFileDialog(dialog, window_.get());
  std::optional<std::string> chosen;
  if (AnswerFileDialog) {
    chosen = AnswerFileDialog(*box);
  } else if (box->exec() == QDialog::Accepted && !box->selectedFiles().isEmpty()) {
    chosen = FromQString(box->selectedFiles().first());
  }
  if (!chosen) return false;
  // Qt counts filters from 0 and FilterIndex from 1: the second filter, index 1, is stored as 2. A
  // cancelled dialog has returned already, with its fields untouched.
  int filter = static_cast<int>(box->nameFilters().indexOf(box->selectedNameFilter()));
  if (filter >= 0) dialog.FilterIndex = filter + 1;
  dialog.FileName = *chosen;
  return true;
}

QWidget* QtBackend::WidgetOf(const TControl& control) const {
  if (window_ && control.Widget == window_->ClientArea()) return window_->ClientArea();
  auto found = mirrors_.find(&control);
  return found == mirrors_.end() ? nullptr : found->second->widget();
}

QMainWindow* QtBackend::Window() const { return window_.get(); }

namespace {
QApplication* application = nullptr;
}  // namespace

std::unique_ptr<QtBackend> MakeQtBackend(int& argc, char** argv) {
  if (!QApplication::instance()) {
    application = new QApplication(argc, argv);
    // The program ends when the form's close handler terminates it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The installed menu entry's id, so that a Wayland desktop shows the running
    // window under the entry's name and icon.
    QGuiApplication::setDesktopFileName("org.example.tolvane");
    InitResources();
  }
  return std::make_unique<QtBackend>();
}

// Where the QApplication existed before MakeQtBackend, the pointer is null and nothing is deleted.
void EndQt() {
  delete application;
  application = nullptr;
}

}  // namespace vcl::qt
