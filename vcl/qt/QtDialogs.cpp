#include "vcl/qt/QtDialogs.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "vcl/Application.h"
#include "vcl/qt/Fonts.h"

namespace vcl::qt {
namespace {

// The available area of the screen that `parent` is on (the primary one without it).
QRect AvailableArea(const QWidget* parent) {
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// At most nine tenths of the available area each way, the rest left for the
// window manager's frame; the layout may squeeze the dialog's parts to that.
void FitOnScreen(QDialog& box, const QWidget* parent) {
  QRect area = AvailableArea(parent);
  if (area.isEmpty()) return;
  QSize most(area.width() * 9 / 10, area.height() * 9 / 10);
  if (QLayout* layout = box.layout()) layout->setSizeConstraint(QLayout::SetNoConstraint);
  box.setMinimumSize(box.minimumSize().boundedTo(most));
  box.setMaximumSize(most);
  box.resize(box.sizeHint().boundedTo(most));
}

// Room for the window manager's icon and buttons beside the caption, in
// title-bar heights.
constexpr int TitleBarButtons = 4;

// The width that shows the whole of `caption` in a title bar.
int CaptionWidth(const QString& caption) {
  QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  return metrics.horizontalAdvance(caption) + TitleBarButtons * metrics.height() * 2;
}

}  // namespace

QStringList NameFilters(const std::string& filter) {
  QStringList parts = ToQString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters;
}

std::unique_ptr<QFileDialog> MakeFileDialog(const TOpenDialog& dialog, QWidget* parent) {
  auto box = std::make_unique<QFileDialog>(parent);
  box->setAcceptMode(dialog.IsSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Without ofFileMustExist a name that does not exist is accepted too; the
  // conversion then reports it.
  box->setFileMode(QFileDialog::AnyFile);
  box->setOption(QFileDialog::DontConfirmOverwrite, !(dialog.Options & ofOverwritePrompt));
  box->setDefaultSuffix(ToQString(dialog.DefaultExt));
  if (!dialog.InitialDir.empty()) box->setDirectory(ToQString(dialog.InitialDir));
  QStringList filters = NameFilters(dialog.Filter);
  if (!filters.isEmpty()) {
    box->setNameFilters(filters);
    int index = dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size() ? dialog.FilterIndex - 1 : 0;
    box->selectNameFilter(filters[index]);
  }
  // The name last chosen is offered again, in the folder the dialog starts in.
  if (!dialog.FileName.empty()) box->selectFile(QFileInfo(ToQString(dialog.FileName)).fileName());
  FitOnScreen(*box, parent);
  return box;
}

QString BoxText(const std::string& text) {
  QString result = ToQString(text);
  result.replace("\r\n", "\n");
  result.replace('\r', '\n');
  return result;
}

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, const std::string& caption,
                                            unsigned flags, const std::string& detail, QWidget* parent) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  auto box = std::make_unique<QMessageBox>(icon, ToQString(caption), BoxText(text), QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  if (!detail.empty()) {
    box->setInformativeText(BoxText(detail));
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
      label->setTextFormat(Qt::PlainText);
      QFont smaller = label->font();
      if (smaller.pointSizeF() > 0) smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
      else smaller.setPixelSize(std::max(1, smaller.pixelSize() * 85 / 100));
      label->setFont(smaller);
    }
  }
  box->setWindowModality(Qt::ApplicationModal);
  // The box sizes itself to its layout; a spacer across it sets the least width.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    int width = std::min(CaptionWidth(box->windowTitle()), AvailableArea(parent).width() * 9 / 10);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  return box;
}

}  // namespace vcl::qt
