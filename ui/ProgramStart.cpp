#include "ui/ProgramStart.h"

#include <string_view>

#include "engine/RunView.h"
#include "ui/ConversionFrame.h"
#include "ui/MyUnitTolvane.h"
#include "vcl/Application.h"

namespace ui {

void StartProgram(std::unique_ptr<vcl::Backend> backend, const std::string& program_file) {
  using vcl::Application;
  // The widgets of an earlier form go with their backend, before the form.
  Application->SetBackend(std::move(backend));
  Application->DestroyMainForm();
  Application->Initialize();
  if (!program_file.empty()) Application->ExeName = program_file;
  engine::ShowRunsOn(WindowView());
  Application->CreateForm(MyFormTolvane);
}

const char* const NoDisplayLine =
    "tolvane: no display to open the window on; it needs an X or Wayland session (for a terminal, use tolvane-cli)";

namespace {

// Qt's platforms that draw into memory, a framebuffer, a VNC client or a
// screen of their own, not onto a desktop's display.
bool NeedsNoDisplay(std::string_view platform) {
  platform = platform.substr(0, platform.find(':'));  // its options follow a colon
  for (std::string_view name : {"offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"}) {
    if (platform == name) return true;
  }
  return false;
}

// A list of platforms, as QT_QPA_PLATFORM may hold ("wayland;xcb"), is tried in turn.
bool AnyNeedsNoDisplay(std::string_view platforms) {
  while (true) {
    size_t end = platforms.find(';');
    if (NeedsNoDisplay(platforms.substr(0, end))) return true;
    if (end == std::string_view::npos) return false;
    platforms.remove_prefix(end + 1);
  }
}

}  // namespace

bool HasDisplay(const std::function<std::string(const char*)>& variable, const std::vector<std::string>& args) {
  if (!variable("DISPLAY").empty() || !variable("WAYLAND_DISPLAY").empty()) return true;
  // Qt takes -platform NAME, also spelt with two dashes, over the variable.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-platform" || args[i] == "--platform") return AnyNeedsNoDisplay(args[i + 1]);
  }
  return AnyNeedsNoDisplay(variable("QT_QPA_PLATFORM"));
}

}  // namespace ui
