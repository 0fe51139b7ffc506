// The main form on the Qt backend, on Qt's offscreen platform: a fresh window
// for every test, file dialogs answered in order and message boxes recorded by
// the backend's hooks.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "tests/support/TestSupport.h"
#include "ui/MyUnitTolvane.h"
#include "ui/ProgramStart.h"
#include "vcl/Application.h"
#include "vcl/qt/QtBackend.h"

namespace window_testing {

inline int qt_argc = 1;
inline char qt_program[] = "tolvane_qt_tests";
inline char* qt_argv[] = {qt_program, nullptr};

struct BoxSeen {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
  Qt::WindowModality modality;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetConverterState();
    engine::RunSettings.RememberFolders = false;
    auto backend = vcl::qt::MakeQtBackend(qt_argc, qt_argv);
    backend_ = backend.get();
    backend_->AnswerFileDialog = [this](QFileDialog& dialog) -> std::optional<std::string> {
      if (on_file_dialog) on_file_dialog(dialog);
      if (answers.empty()) return std::nullopt;
      std::string answer = answers.front();
      answers.erase(answers.begin());
      if (answer.empty()) return std::nullopt;
      return answer;
    };
    backend_->AnswerMessageBox = [this](QMessageBox& box) {
      boxes.push_back({box.icon(), box.windowTitle(), box.text(), box.windowModality()});
      if (on_message_box) on_message_box(box);
    };
    ui::StartProgram(std::move(backend));
  }

  void TearDown() override {
    vcl::Application->SetBackend(nullptr);
    vcl::Application->DestroyMainForm();
    testing_support::ResetConverterState();
  }

  TMyFormTolvane& form() { return *MyFormTolvane; }
  vcl::qt::QtBackend& qt() { return *backend_; }
  QMainWindow* window() { return backend_->Window(); }
  QWidget* client() { return backend_->WidgetOf(form()); }
  // Shows the window and lets the platform expose it, as it is before the
  // user can click anything.
  void ShowExposed() {
    window()->show();
    QElapsedTimer waited;
    waited.start();
    while (!window()->windowHandle()->isExposed() && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(window()->windowHandle()->isExposed());
  }
  template <class W = QWidget>
  W* widget(const vcl::TControl* control) {
    return qobject_cast<W*>(backend_->WidgetOf(*control));
  }

  // Files the dialogs confirm, in order; an empty answer cancels.
  std::vector<std::string> answers;
  std::function<void(QFileDialog&)> on_file_dialog;
  std::vector<BoxSeen> boxes;
  std::function<void(QMessageBox&)> on_message_box;

 private:
  vcl::qt::QtBackend* backend_ = nullptr;
};

// Acts on the modal dialogs that the real, unhooked path shows: while it
// lives, every modal widget that comes up is handed once to `act`, which must
// close it (through a queued call where closing opens another modal loop).
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == last_) return;
      last_ = modal;
      act_(modal);
    });
    timer_.start(10);
  }

 private:
  std::function<void(QWidget*)> act_;
  QPointer<QWidget> last_;
  QTimer timer_;
};

}  // namespace window_testing
