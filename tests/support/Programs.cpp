#include "tests/support/Programs.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/ByteFiles.h"

namespace testing_support {

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool HasPythonModules(const std::string& modules) {
  return std::system(("/usr/bin/python3 -c 'import " + modules + "' 2>/dev/null").c_str()) == 0;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& prefix) {
  TempDir dir;
  std::string command = (prefix.empty() ? "" : prefix + " ") + TOLVANE_CLI;
  for (const auto& arg : args) command += " '" + arg + "'";
  command += " >" + (dir / "out") + " 2>" + (dir / "err");
  int status = std::system(command.c_str());
  // A shell that did not exit normally gives -1, which no exit code can equal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "err"), ReadText(dir / "out")};
}

int RunSaidCommand(const std::string& command) {
  return std::system((TOLVANE_CLI + command.substr(std::string("tolvane-cli").size()) + " 2>/dev/null").c_str());
}

}  // namespace testing_support
