// How the program starts, for the window program, the tests and the fuzz
// targets alike.
#pragma once

#include <memory>
#include <string>

#include "vcl/Backend.h"

namespace ui {

// The application on `backend` (replacing any earlier backend and main form),
// the main form created (its creation loads the remembered folders), and the
// window made the view of every run. With `program_file` set the program file
// is taken to lie there instead of where it does.
void StartProgram(std::unique_ptr<vcl::Backend> backend, const std::string& program_file = "");

}  // namespace ui
