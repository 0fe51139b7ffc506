/*
 * Draws a 40-step bar on stderr as the engine reports progress. OpeningSequence starts the
 * drawing, ClosingSequence stops and wipes it, and the setters between them store a number and
 * call Draw.
 */
#include "cli/TerminalView.h"

#include <cstdio>

#include "cli/Interruption.h"

namespace cli {
namespace {

constexpr int Width = 40;

}  // namespace

void TerminalView::OpeningSequence(engine::ConversionMode mode) {
  max_ = mode == engine::WavToText ? max_ : 100;
  position_ = 0;
  running_ = true;
  Draw();
}

void TerminalView::SetProgressMax(int max) {
  max_ = max;
  Draw();
}

void TerminalView::SetProgressPosition(int position) {
  position_ = position;
  Draw();
}

void TerminalView::ShowWarning(const std::string& text, const engine::Failure& why) {
  Clear();
  message = text;
  failure = why;
}

void TerminalView::ClosingSequence() {
  running_ = false;
  Clear();
}

bool TerminalView::StopRequested() { return StopSignal() != 0; }

void TerminalView::Draw() {
  if (!draw_ || !running_) return;
  // Widened before the multiplication so that it cannot overflow an int; position 50 of 100 fills
  // 20 steps.
  int filled = max_ > 0 ? static_cast<int>(static_cast<long long>(position_) * Width / max_) : 0;
  filled = filled < 0 ? 0 : filled > Width ? Width : filled;
  // Clear sets drawn_ to -1, which equals no step count, so the next Draw writes again.
  if (filled == drawn_) return;
  drawn_ = filled;
  std::string line = "\r[" + std::string(filled, '#') + std::string(Width - filled, ' ') + "]";
  std::fputs(line.c_str(), stderr);
  shown_ = true;
}

void TerminalView::Clear() {
  if (shown_) std::fprintf(stderr, "\r%*s\r", Width + 2, "");
  shown_ = false;
  drawn_ = -1;
}

}  // namespace cli
