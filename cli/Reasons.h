// The line before the window's message that says what failed and where, in
// the CLI's own words.
#pragma once

#include <string>

#include "cli/Arguments.h"
#include "cli/TerminalView.h"

namespace cli {

// The reason for the failure that `view` was shown, without the program's
// name; "" when there is nothing to add to the message.
std::string ReasonFor(const Request& request, const TerminalView& view);

// The physical line (counted from 1) that holds the character at `offset` of
// the file: LF, CR LF and a lone CR each end a line. 0 when the file cannot
// be read.
uint64_t LineAt(const std::string& path, uint64_t offset);

}  // namespace cli
