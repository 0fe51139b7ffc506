// Whoever shows a run: the window, or the terminal of tolvane-cli. The
// conversions show everything through this and know nothing else of either.
#pragma once

#include <cstddef>
#include <string>

#include "engine/ConversionMode.h"
#include "engine/Failure.h"
#include "engine/RunNotes.h"
#include "engine/TableForm.h"

namespace engine {

class RunView {
 public:
  virtual ~RunView() = default;

  // The progress bar takes RUN's place. The text modes also set its range to
  // 0..100; "wav to ascii" sets its Max once the header is read.
  virtual void OpeningSequence(ConversionMode mode) = 0;
  // The hourglass over the busy controls; the text modes leave WriteButton alone.
  virtual void SetBusyCursor(ConversionMode mode) = 0;
  virtual void SetProgressMax(int max) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // A modal warning box with an OK button; the text is at most 255 characters.
  // `failure` says why, for a view that explains it.
  virtual void ShowWarning(const std::string& text, const Failure& failure) = 0;
  // The form's own cursor back to normal, before a message that comes late in
  // a run, after the busy cursor was set.
  virtual void ResetFormCursor() = 0;
  // Normal cursors, the progress bar hidden, RUN back in place but disabled.
  virtual void ClosingSequence() = 0;
  // At the end of a run that succeeded: what it noticed. The window keeps
  // silent on success.
  virtual void ShowNotes(const RunNotes&) {}
  // A text read as a table: the form found, before its values are read.
  virtual void ShowTableForm(const TableForm&) {}
  // Asked at frame boundaries: true stops the run there with its output left
  // unfinished (whole lines, whole frames, no final header), both files closed,
  // and "Interrupted" shown: Esc or a close in the window, a signal in the CLI.
  virtual bool StopRequested() { return false; }
  // Of the next `frames` frames, how many go before the run stops: asked
  // before each, up to the first that stops it. A view whose answer takes
  // nothing from the frames between may give it once for them all.
  virtual size_t FramesBeforeStop(size_t frames) {
    size_t going = 0;
    while (going < frames && !StopRequested()) ++going;
    return going;
  }
};

// Shows every run from now on; the view must outlive them.
void ShowRunsOn(RunView& view);
// The view set last; a view that shows nothing before any is set.
RunView& View();

}  // namespace engine
