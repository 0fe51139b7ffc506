// The Qt Widgets backend: the form and its controls as real widgets.
#pragma once

#include <memory>

#include "vcl/Backend.h"

namespace vcl::qt {

// Creates the QApplication (from the process's arguments) and the backend.
std::unique_ptr<Backend> MakeQtBackend(int& argc, char** argv);

}  // namespace vcl::qt
