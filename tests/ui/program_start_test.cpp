// Whether the window program has a display to open on, from its environment
// and Qt's -platform option, before Qt would abort without one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/ProgramStart.h"

// Either display variable will do; without both, only a platform that needs
// none, whether it stands alone, with options, in a list of fallbacks, or on
// the command line, which Qt takes over the variable.
TEST(HasDisplayTest, ByEnvironmentAndPlatform) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<std::string> args;
    bool has_display;
  };
  const std::vector<Row> rows = {
      {"nothing", {}, {}, false},
      {"X", {{"DISPLAY", ":0"}}, {}, true},
      {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {"empty display variables", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
      {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
      {"minimal", {{"QT_QPA_PLATFORM", "minimal"}}, {}, true},
      {"vnc with options", {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {}, true},
      {"xcb without a display", {{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
      {"wayland without a display", {{"QT_QPA_PLATFORM", "wayland"}}, {}, false},
      {"a fallback that needs none", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, true},
      {"fallbacks that all need one", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, false},
      {"a name that only begins like one", {{"QT_QPA_PLATFORM", "offscreenx"}}, {}, false},
      {"-platform offscreen", {}, {"-platform", "offscreen"}, true},
      {"--platform offscreen", {}, {"take.wav", "--platform", "offscreen"}, true},
      {"-platform xcb over the variable", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, false},
      {"-platform without a name", {}, {"-platform"}, false},
      {"a file named offscreen", {}, {"offscreen"}, false},
  };
  for (const Row& row : rows) {
    auto variable = [&](const char* name) {
      auto found = row.variables.find(name);
      return found == row.variables.end() ? std::string() : found->second;
    };
    EXPECT_EQ(ui::HasDisplay(variable, row.args), row.has_display) << row.name;
  }
}
