// The program as it starts, for tests and fuzz targets alike: the engine as at
// process start (FreshEngine.h), and the main form created anew on a fresh
// headless backend.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/FreshEngine.h"
#include "vcl/Headless.h"

namespace testing_support {

// Creates the main form on a fresh headless backend, as the program starts;
// dialogs are answered from the front of `answers` (an empty answer cancels).
// With `program_folder` set the program file is taken to be there. `prepare`
// sees the backend before the form is created.
vcl::Headless& StartForm(std::vector<std::string>& answers, const std::string& program_folder = "",
                         const std::function<void(vcl::Headless&)>& prepare = nullptr);

// What is not as it must be after every run, whatever its input: both files
// closed, no error pending, the progress bar hidden, RUN shown and disabled,
// normal cursors. Empty when all is well.
std::vector<std::string> IdleAfterRunProblems();

}  // namespace testing_support
