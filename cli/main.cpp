// tolvane-cli: the window's engine for scripts. It drives the same form and the
// same RUN dispatch headless: dialogs are answered with the paths given, and a
// message box becomes the last line on stderr.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "ui/MyUnitTolvane.h"
#include "ui/RememberedFolders.h"
#include "vcl/Application.h"
#include "vcl/Headless.h"

namespace {

constexpr const char* Usage =
    "usage: tolvane-cli wav-to-ascii INPUT OUTPUT\n"
    "       tolvane-cli int-to-wav   [--rate HZ] [--ignore-first-column] INPUT OUTPUT\n"
    "       tolvane-cli float-to-wav [--rate HZ] [--ignore-first-column] INPUT OUTPUT\n"
    "HZ is 48000, 44100 (default), 32000, 22050 or 11025.\n";

struct Request {
  int mode = -1;
  std::string rate = "44100";
  bool ignore_first_column = false;
  std::string input;
  std::string output;
};

int BadArguments(const std::string& why) {
  std::fprintf(stderr, "tolvane-cli: %s\n%s", why.c_str(), Usage);
  return 2;
}

// Draws the progress bar on stderr while it is visible.
class ProgressLine {
 public:
  void Update(const vcl::TProgressBar& bar) {
    if (!bar.Visible) {
      Clear();
      return;
    }
    int span = bar.Max - bar.Min;
    int filled = span > 0 ? (bar.Position - bar.Min) * Width / span : 0;
    if (filled == last_) return;
    last_ = filled;
    std::string line = "\r[" + std::string(filled, '#') + std::string(Width - filled, ' ') + "]";
    std::fputs(line.c_str(), stderr);
    shown_ = true;
  }
  void Clear() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", Width + 2, "");
    shown_ = false;
    last_ = -1;
  }

 private:
  static constexpr int Width = 40;
  int last_ = -1;
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
  }
  if (args.empty()) return BadArguments("no mode given");

  Request request;
  const std::string& mode = args[0];
  if (mode == "wav-to-ascii") request.mode = tolvane::WavToText;
  else if (mode == "int-to-wav") request.mode = tolvane::IntTextToWav;
  else if (mode == "float-to-wav") request.mode = tolvane::FloatTextToWav;
  else return BadArguments("unknown mode '" + mode + "'");

  std::vector<std::string> paths;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool text_mode = request.mode != tolvane::WavToText;
    if (text_mode && arg == "--rate") {
      if (++i == args.size()) return BadArguments("--rate needs a value");
      request.rate = args[i];
    } else if (text_mode && arg.rfind("--rate=", 0) == 0) {
      request.rate = arg.substr(7);
    } else if (text_mode && arg == "--ignore-first-column") {
      request.ignore_first_column = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return BadArguments("unknown option '" + arg + "'");
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return BadArguments("give exactly one INPUT and one OUTPUT");
  request.input = paths[0];
  request.output = paths[1];

  tolvane::RememberFolders = false;
  auto owned_backend = std::make_unique<vcl::Headless>();
  vcl::Headless& backend = *owned_backend;
  backend.recording = false;  // a long run must not grow a log
  vcl::Application->SetBackend(std::move(owned_backend));
  vcl::Application->Initialize();
  vcl::Application->Title = "Tolvane Converter";
  vcl::Application->CreateForm(MyFormTolvane);
  auto& form = *MyFormTolvane;

  int rate_index = -1;
  for (size_t i = 0; i < form.ComboBox2->Items.size(); ++i) {
    if (form.ComboBox2->Items[i] == request.rate) rate_index = static_cast<int>(i);
  }
  if (rate_index < 0) return BadArguments("unsupported rate '" + request.rate + "'");

  ProgressLine progress;
  bool draw_progress = ::isatty(STDERR_FILENO) == 1;
  std::string failure;
  backend.OnMessageBox = [&](const vcl::MessageBoxCall& call) {
    progress.Clear();
    failure = call.text;
  };
  backend.OnPropertyWritten = [&](vcl::TControl& control, vcl::Prop) {
    if (draw_progress && &control == form.ProgressBar1) progress.Update(*form.ProgressBar1);
  };
  std::string answer;
  backend.OnDialog = [&](vcl::TOpenDialog& dialog) {
    dialog.FileName = answer;
    return true;
  };

  // The same steps a user takes in the window.
  form.ComboBox1->UserSelect(request.mode);
  form.ComboBox2->UserSelect(rate_index);
  if (request.ignore_first_column) form.CheckBox1->UserClick();
  answer = request.input;
  form.ReadButton->Click();
  answer = request.output;
  form.WriteButton->Click();
  form.OkButton->Click();
  progress.Clear();

  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  return 0;
}
