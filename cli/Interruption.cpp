#include "cli/Interruption.h"

#include <signal.h>

#include <initializer_list>

#include "rtl/OsFile.h"

namespace cli {
namespace {

volatile sig_atomic_t stop_signal = 0;

void RecordStop(int signal) {
  stop_signal = signal;
  rtl::AskToStop();  // a read or write that waits for a stalled pipe gives up
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RecordStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or write that a stop interrupted returns to the run.
  action.sa_flags = 0;
  rtl::PrepareForStops();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    // A signal ignored from the start (a background job of a shell) stays ignored.
    if (before.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
  // A write past a file-size limit (ulimit -f) then fails with EFBIG and ends
  // the run as a full disk does, instead of killing it in mid-line.
  signal(SIGXFSZ, SIG_IGN);
}

int StopSignal() { return stop_signal; }

const char* StopSignalName() {
  switch (stop_signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "SIGINT";
  }
}

}  // namespace cli
