// Where the running program's own file lies.
#pragma once

#include <string>

namespace rtl {

// The full path of the program file; empty when the system cannot tell.
std::string ProgramFilePath();

}  // namespace rtl
