#include "vcl/qt/QtBackend.h"

#include <QApplication>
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
  form.Widget = window_->ClientArea();
  std::vector<TControl*> focusable;
  for (TControl* control : form.Controls()) {
    auto mirror = std::make_unique<ControlMirror>(*control, window_->ClientArea());
    if (control->TabOrder >= 0 && mirror->widget()->focusPolicy() != Qt::NoFocus) focusable.push_back(control);
    mirrors_.emplace(control, std::move(mirror));
  }
  std::stable_sort(focusable.begin(), focusable.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder < b->TabOrder; });
  for (size_t i = 1; i < focusable.size(); ++i) {
    QWidget::setTabOrder(WidgetOf(*focusable[i - 1]), WidgetOf(*focusable[i]));
  }
  if (!focusable.empty()) WidgetOf(*focusable.front())->setFocus();
}

void QtBackend::Run(TForm& form) {
  if (!window_ || form.Widget != window_->ClientArea() || terminated_) return;
  window_->show();
  QApplication::exec();
}

void QtBackend::Terminate() {
  terminated_ = true;
  QCoreApplication::quit();
}

void QtBackend::PropertyWritten(TControl& control, Prop prop) {
  if (window_ && control.Widget == window_->ClientArea()) {
    window_->Push();
  } else if (auto found = mirrors_.find(&control); found != mirrors_.end()) {
    found->second->Push();
  }
  if (AfterPropertyWritten) AfterPropertyWritten(control, prop);
}

void QtBackend::Polyline(TForm&, TColor color, const std::vector<TPoint>& points) {
  QPainter* painter = window_ ? window_->ActivePainter() : nullptr;
  if (!painter) return;
  painter->setPen(QPen(ToQColor(color).value_or(QColor(Qt::black)), 1));
  QPolygon polygon;
  for (const TPoint& point : points) polygon << QPoint(point.X, point.Y);
  painter->drawPolyline(polygon);
}

int QtBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  auto box = MakeMessageBox(text, caption, flags, window_.get());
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

void EndQt() {
  delete application;
  application = nullptr;
}

}  // namespace vcl::qt
