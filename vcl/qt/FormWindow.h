// The form as a top-level window: caption, fixed client area, menu bar, icon.
#pragma once

#include <QMainWindow>
#include <QPainter>
#include <optional>
#include <string>

#include "vcl/Controls.h"

namespace vcl::qt {

class FormWindow : public QMainWindow {
 public:
  explicit FormWindow(TForm& form);

  // The client area: the form's own painting and the parent of its controls.
  QWidget* ClientArea() const { return client_area_; }
  // The painter of the paint in progress, null outside one.
  QPainter* ActivePainter() const { return painter_; }

  // Applies the form's caption, client size, place and cursor where they differ
  // from the last push.
  void Push();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  class Surface;
  struct State {
    std::string caption;
    int client_width;
    int client_height;
    int left;
    int top;
    int cursor;
    bool operator==(const State&) const = default;
  };

  void BuildMenu(QWidget* parent, const std::vector<TMenuItem*>& items);
  // F10: the menu bar's first menu open, its first entry highlighted.
  void OpenFirstMenu();
  // Moves the window, frame included, into the available area of its screen
  // where its place would leave part of it outside.
  void PlaceInside();

  TForm& form_;
  QWidget* client_area_;
  QPainter* painter_ = nullptr;
  std::optional<State> pushed_;
  // The window manager's frame was known at the last placing.
  bool frame_known_ = false;
};

}  // namespace vcl::qt
