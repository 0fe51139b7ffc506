// Other programs a test runs: tools that make real files, and tolvane-cli.
// Nothing here depends on a layer of ours.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Whether the command `name` (sox, ffmpeg...) is on the PATH.
bool HasTool(const std::string& name);

// Whether the system's Python, /usr/bin/python3 (where Debian's numpy,
// pandas and soundfile are), imports `modules`, such as "numpy, soundfile".
bool HasPythonModules(const std::string& modules);

struct CliResult {
  int status;
  std::string err;
  std::string out;
};
// Runs tolvane-cli with `args`, each passed as one word; `prefix` (a command and
// its words, such as "setpriv ...") runs it.
CliResult RunCli(const std::vector<std::string>& args, const std::string& prefix = "");
// Runs a command line as a message gives it, "tolvane-cli ARGS...", with the
// tolvane-cli built here, its stderr dropped: std::system's status.
int RunSaidCommand(const std::string& command);

}  // namespace testing_support
