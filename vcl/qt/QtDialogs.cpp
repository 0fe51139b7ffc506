#include "vcl/qt/QtDialogs.h"

#include <QFileInfo>

#include "vcl/Application.h"
#include "vcl/qt/Fonts.h"

namespace vcl::qt {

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
  box->setDefaultSuffix(QString());
  if (!dialog.InitialDir.empty()) box->setDirectory(ToQString(dialog.InitialDir));
  QStringList filters = NameFilters(dialog.Filter);
  if (!filters.isEmpty()) {
    box->setNameFilters(filters);
    int index = dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size() ? dialog.FilterIndex - 1 : 0;
    box->selectNameFilter(filters[index]);
  }
  // The name last chosen is offered again, in the folder the dialog starts in.
  if (!dialog.FileName.empty()) box->selectFile(QFileInfo(ToQString(dialog.FileName)).fileName());
  return box;
}

QString BoxText(const std::string& text) {
  QString result = ToQString(text);
  result.replace("\r\n", "\n");
  result.replace('\r', '\n');
  return result;
}

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, const std::string& caption,
                                            unsigned flags, QWidget* parent) {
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
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

}  // namespace vcl::qt
