// tolvane-cli: the window's engine for scripts. It sets the choices a user
// makes in the window and runs the conversion directly; a run's progress is
// drawn on stderr when that is a terminal, and its message becomes the last
// line on stderr.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/RunView.h"
#include "engine/TextToWav.h"
#include "engine/WavToText.h"

namespace {

constexpr const char* Usage =
    "usage: tolvane-cli wav-to-ascii INPUT OUTPUT\n"
    "       tolvane-cli int-to-wav   [--rate HZ] [--ignore-first-column] INPUT OUTPUT\n"
    "       tolvane-cli float-to-wav [--rate HZ] [--ignore-first-column] INPUT OUTPUT\n"
    "HZ is 48000, 44100 (default), 32000, 22050 or 11025.\n";

// The rates of the window's frequency box.
const std::vector<std::string> Rates = {"48000", "44100", "32000", "22050", "11025"};

struct Request {
  tolvane::ConversionMode mode = tolvane::WavToText;
  std::string rate = "44100";
  bool ignore_first_column = false;
  std::string input;
  std::string output;
};

int BadArguments(const std::string& why) {
  std::fprintf(stderr, "tolvane-cli: %s\n%s", why.c_str(), Usage);
  return 2;
}

// The run on the terminal: a bar of '#' on stderr while the run goes on, if
// stderr is a terminal, and the last message kept for the end.
class TerminalView final : public tolvane::RunView {
 public:
  explicit TerminalView(bool draw) : draw_(draw) {}

  void OpeningSequence(tolvane::ConversionMode mode) override {
    max_ = mode == tolvane::WavToText ? max_ : 100;
    position_ = 0;
    running_ = true;
    Draw();
  }
  void SetBusyCursor(tolvane::ConversionMode) override {}
  void SetProgressMax(int max) override {
    max_ = max;
    Draw();
  }
  void SetProgressPosition(int position) override {
    position_ = position;
    Draw();
  }
  void ShowWarning(const std::string& text) override {
    Clear();
    message = text;
  }
  void ResetFormCursor() override {}
  void ClosingSequence() override {
    running_ = false;
    Clear();
  }

  std::string message;

 private:
  static constexpr int Width = 40;

  void Draw() {
    if (!draw_ || !running_) return;
    int filled = max_ > 0 ? position_ * Width / max_ : 0;
    filled = filled < 0 ? 0 : filled > Width ? Width : filled;
    if (filled == drawn_) return;
    drawn_ = filled;
    std::string line = "\r[" + std::string(filled, '#') + std::string(Width - filled, ' ') + "]";
    std::fputs(line.c_str(), stderr);
    shown_ = true;
  }
  void Clear() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", Width + 2, "");
    shown_ = false;
    drawn_ = -1;
  }

  bool draw_;
  bool running_ = false;
  bool shown_ = false;
  int max_ = 100;
  int position_ = 0;
  int drawn_ = -1;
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
  bool known_rate = false;
  for (const auto& rate : Rates) known_rate = known_rate || rate == request.rate;
  if (!known_rate) return BadArguments("unsupported rate '" + request.rate + "'");

  // The choices as the window's handlers make them; the remembered-folders file
  // is never touched.
  auto& state = tolvane::ConverterState;
  state.InputPath = request.input;
  state.InputChosen = true;
  state.OutputPath = request.output;
  state.OutputChosen = true;
  state.SampleRate = std::stoi(request.rate);
  state.IgnoreFirstColumn = request.ignore_first_column;

  TerminalView view(::isatty(STDERR_FILENO) == 1);
  tolvane::ShowRunsOn(view);
  switch (request.mode) {
    case tolvane::WavToText: tolvane::ConvertWavToText(); break;
    case tolvane::IntTextToWav: tolvane::ConvertIntTextToWav(); break;
    case tolvane::FloatTextToWav: tolvane::ConvertFloatTextToWav(); break;
  }

  if (!view.message.empty()) {
    std::fprintf(stderr, "%s\n", view.message.c_str());
    return 1;
  }
  return 0;
}
