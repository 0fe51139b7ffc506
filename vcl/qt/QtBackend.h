// The Qt Widgets backend: the form and its controls as real widgets.
#pragma once

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "vcl/Backend.h"

namespace vcl::qt {

class ControlMirror;
class FormWindow;

class QtBackend : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  void FormCreated(TForm& form) override;
  void Run(TForm& form) override;
  void Terminate() override;
  void PropertyWritten(TControl& control, Prop prop) override;
  void Polyline(TForm& form, TColor color, const std::vector<TPoint>& points) override;
  void ProcessBusyMessages(TForm& form) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags,
                 const std::string& detail) override;
  bool Execute(TOpenDialog& dialog) override;

  // The widget that shows `control` (for the form, its client area), or null.
  QWidget* WidgetOf(const TControl& control) const;
  // The top-level window of the form, or null before it is created.
  QMainWindow* Window() const;

  // Test hooks. When set, they answer in place of the user: the box or dialog
  // is built exactly as it would be shown, handed over, and never shown.
  // Return the chosen file's path, or nothing to cancel.
  std::function<std::optional<std::string>(QFileDialog&)> AnswerFileDialog;
  std::function<void(QMessageBox&)> AnswerMessageBox;
  // Sees each property write once its widget shows it.
  std::function<void(TControl&, Prop)> AfterPropertyWritten;

 private:
  std::unique_ptr<FormWindow> window_;
  std::unordered_map<const TControl*, std::unique_ptr<ControlMirror>> mirrors_;
  bool terminated_ = false;
  std::chrono::steady_clock::time_point busy_looked_{};
};

// Creates the process's QApplication on the first call (argc and argv must
// outlive it) and a backend on it.
std::unique_ptr<QtBackend> MakeQtBackend(int& argc, char** argv);
// Deletes the QApplication that MakeQtBackend created, once no backend and no
// widget is left.
void EndQt();

}  // namespace vcl::qt
