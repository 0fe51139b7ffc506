#include "cli/Interruption.h"

#include <signal.h>

#include <initializer_list>

namespace cli {
namespace {

volatile sig_atomic_t stop_signal = 0;

void RecordStop(int signal) { stop_signal = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RecordStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART is needed: the file layer repeats a read or write that a
  // signal interrupted.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    // A signal ignored from the start (a background job of a shell) stays ignored.
    if (before.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
}

int StopSignal() { return stop_signal; }

const char* StopSignalName() { return stop_signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

}  // namespace cli
