// Other programs a test runs: tools that make real files, and tolvane-cli.
// Nothing here depends on a layer of ours.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Whether the command `name` (sox, ffmpeg...) is on the PATH.
bool HasTool(const std::string& name);

struct CliResult {
  int status;
  std::string err;
  std::string out;
};
// Runs tolvane-cli with `args`, each passed as one word; `prefix` (a command and
// its words, such as "setpriv ...") runs it.
CliResult RunCli(const std::vector<std::string>& args, const std::string& prefix = "");

}  // namespace testing_support
