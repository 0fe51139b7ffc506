// What draws the components: the Qt backend puts them on screen, the headless
// one records them. The core owns every value; a backend only mirrors it and
// must never be read back from.
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"

namespace vcl {

class Backend {
 public:
  virtual ~Backend() = default;

  // The form and all its controls exist: build whatever mirrors them.
  virtual void FormCreated(TForm& form) = 0;
  // Shows the main form and runs the message loop until Terminate.
  virtual void Run(TForm& form) = 0;
  virtual void Terminate() = 0;

  // A property was written; the change must show at once, even while a long
  // conversion holds the only thread and no message loop turns.
  virtual void PropertyWritten(TControl& control, Prop prop) = 0;
  // One line of the form's canvas, in the pen's colour (only while painting).
  virtual void Polyline(TForm& form, TColor color, const std::vector<TPoint>& points) = 0;

  // During long work on the only thread: pending repaints are done, Esc on the
  // form's window goes to its OnKeyDown and a close of it to its OnCloseQuery;
  // every other input is dropped. Cheap enough to call between any two frames.
  virtual void ProcessBusyMessages(TForm& form) = 0;

  // A modal box; the other windows take no input while it is shown. `detail`,
  // when not empty, stands below the text in smaller letters.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags,
                         const std::string& detail) = 0;
  virtual bool Execute(TOpenDialog& dialog) = 0;
};

}  // namespace vcl
