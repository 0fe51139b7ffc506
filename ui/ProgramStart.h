// How the program starts, for the window program, the tests and the fuzz
// targets alike.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Backend.h"

namespace ui {

// The application on `backend` (replacing any earlier backend and main form),
// the main form created (its creation loads the remembered folders), and the
// window made the view of every run. With `program_file` set the program file
// is taken to lie there instead of where it does.
void StartProgram(std::unique_ptr<vcl::Backend> backend, const std::string& program_file = "");

// What the window program prints, and exits 1 after, when HasDisplay is false.
extern const char* const NoDisplayLine;

// Whether the window has somewhere to open: an X display ($DISPLAY), a Wayland
// one ($WAYLAND_DISPLAY), or a Qt platform that needs neither (offscreen,
// minimal, vnc, linuxfb, eglfs...), named by $QT_QPA_PLATFORM or by Qt's own
// option -platform among `args`. Qt itself aborts without one. `variable` gives
// an environment variable's value, empty when it is unset.
bool HasDisplay(const std::function<std::string(const char*)>& variable, const std::vector<std::string>& args);

}  // namespace ui
