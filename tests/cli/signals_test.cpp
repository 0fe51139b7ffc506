// tolvane-cli stopped by a signal (SIGINT, SIGTERM, SIGHUP) in every mode and
// however its output drains, and ended by a file-size limit: the exit status
// of the signal, the reason and "Interrupted" as the last lines, an output cut
// at a frame boundary that is the start of the whole output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"

extern char** environ;

namespace {

using namespace testing_support;

// Starts tolvane-cli with `args`, stdin and stdout from the given paths (empty:
// /dev/null), stderr to `err_path`, the stop signals caught by default.
pid_t StartCli(const std::vector<std::string>& args, const std::string& in_path, const std::string& out_path,
               const std::string& err_path) {
  std::vector<std::string> words = {TOLVANE_CLI};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, in_path.empty() ? "/dev/null" : in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_path.empty() ? "/dev/null" : out_path.c_str(),
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&signals, signal);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, words[0].c_str(), &files, &attributes, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The last `count` lines of `text`, each with its line end.
std::string LastLines(const std::string& text, size_t count) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start) + "\n");
  }
  std::string last;
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) last += lines[i];
  return last;
}

// tolvane-cli writing into a FIFO that the test drains: the signal comes once
// the run has written `signal_after` bytes, a second one (when `times` is 2)
// right after it, as a user's second Ctrl-C or a supervisor's follow-up may;
// the rest is read until the run ends.
struct SignalledRun {
  int status = -1;
  std::string err;
  Bytes output;
};

SignalledRun RunAndSignal(const std::vector<std::string>& args, const std::string& fifo, size_t signal_after,
                          int signal, int times, const std::string& err_path) {
  SignalledRun run;
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  const pid_t pid = StartCli(args, "", "", err_path);
  bool signalled = false;
  bool exited = false;
  std::vector<uint8_t> block(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got > 0) {
      run.output.insert(run.output.end(), block.begin(), block.begin() + got);
      if (!signalled && run.output.size() >= signal_after) {
        // Until it is reaped the program is at least a zombie, so a kill
        // reaches the run or nothing, never another process.
        for (int sent = 0; sent < times; ++sent) {
          if (sent > 0) ::usleep(2000);
          ::kill(pid, signal);
        }
        signalled = true;
      }
      continue;
    }
    if (got < 0 && errno == EAGAIN) {
      pollfd wait{fd, POLLIN, 0};
      ::poll(&wait, 1, 100);
      continue;
    }
    // No writer: not yet there, or gone. Gone once the program has ended.
    if (exited) break;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      exited = true;  // one more read takes what is left in the FIFO
      continue;
    }
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1, 10);
  }
  ::close(fd);
  EXPECT_TRUE(signalled) << "the run ended before it had written " << signal_after << " bytes";
  run.err = ReadText(err_path);
  return run;
}

// SIGINT and SIGTERM during long runs of "wav to ascii" into a FIFO: the exit
// status 130 or 143, the reason and "Interrupted" as the last two lines, and an
// output cut at a line end that is the start of the whole output. (A WAV file
// is never written into a FIFO: the text modes stop while their input stalls,
// below.)
TEST(CliInterruptionTest, SignalsStopEveryModeAtAFrameBoundary) {
  TempDir dir;
  // 32 chunks of 16-bit mono: far more than the pipe, the output buffer and
  // one chunk's lines hold together.
  WriteBytes(dir / "long.wav", MakeWav(1, 16, 8000, Ramp16(0, 32 * 16384, 7)));
  ASSERT_EQ(RunCli({"wav-to-ascii", dir / "long.wav", dir / "long-whole.txt"}).status, 0);
  const Bytes whole_text = ReadBytes(dir / "long-whole.txt");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int signal;
    int times;  // 2: a second signal while the run stops
    int status;
  };
  const std::string out = dir / "out.fifo";
  const Row rows[] = {
      {"wav-to-ascii, SIGINT", {"wav-to-ascii", dir / "long.wav", out}, SIGINT, 1, 130},
      {"wav-to-ascii, SIGTERM twice", {"wav-to-ascii", dir / "long.wav", out}, SIGTERM, 2, 143},
  };
  for (const auto& row : rows) {
    ::unlink(out.c_str());
    const SignalledRun run = RunAndSignal(row.args, out, 1, row.signal, row.times, dir / "err");
    EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.err;
    const char* signal_name = row.signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_EQ(LastLines(run.err, 2), "tolvane-cli: stopped by " + std::string(signal_name) + ": " + out +
                                         " ends with the last whole line\nInterrupted\n")
        << row.name;
    ASSERT_LT(run.output.size(), whole_text.size()) << row.name;
    EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), whole_text.begin())) << row.name;
    ASSERT_GE(run.output.size(), 2u) << row.name;
    EXPECT_EQ(std::string(run.output.end() - 2, run.output.end()), "\r\n") << row.name;
  }
}

// How the text input of a text mode comes while the stop comes: from a FIFO
// on standard input.
enum class Feed {
  Stalled,  // its writer stops writing before the signal and never goes on
  Slow,     // a little at a time until the program ends
};

// Every stop signal in both text modes while the text comes from standard
// input and the run waits for more: the status of the signal, the reason
// before "Interrupted", and the output file the zero header and whole frames,
// the start of those of the whole text. A value cut by the stop makes no frame.
TEST(CliInterruptionTest, TextModesStopWhileTheirInputWaits) {
  TempDir dir;
  std::string text;
  Bytes whole_wav(44, 0);  // as far as a stopped run writes it
  for (int i = 0; i < 300000; ++i) {
    const int value = i % 20000 - 10000;
    text += std::to_string(value) + "\n";
    whole_wav.push_back(static_cast<uint8_t>(value));
    whole_wav.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
  }
  struct Row {
    const char* name;
    const char* mode;
    int signal;
    const char* signal_name;
    Feed feed;
    bool table = false;  // read with --table, rewritten as it comes
  };
  const Row rows[] = {
      {"int-to-wav, SIGINT, stalled", "int-to-wav", SIGINT, "SIGINT", Feed::Stalled},
      {"int-to-wav, SIGTERM, stalled", "int-to-wav", SIGTERM, "SIGTERM", Feed::Stalled},
      {"int-to-wav, SIGHUP, stalled", "int-to-wav", SIGHUP, "SIGHUP", Feed::Stalled},
      {"float-to-wav, SIGINT, slow", "float-to-wav", SIGINT, "SIGINT", Feed::Slow},
      {"float-to-wav, SIGTERM, slow", "float-to-wav", SIGTERM, "SIGTERM", Feed::Slow},
      {"float-to-wav, SIGHUP, stalled", "float-to-wav", SIGHUP, "SIGHUP", Feed::Stalled},
      {"int-to-wav, SIGHUP, slow", "int-to-wav", SIGHUP, "SIGHUP", Feed::Slow},
      {"int-to-wav --table, SIGINT, stalled", "int-to-wav", SIGINT, "SIGINT", Feed::Stalled, true},
      {"float-to-wav --table, SIGINT, slow", "float-to-wav", SIGINT, "SIGINT", Feed::Slow, true},
  };
  // A write into the FIFO after the program has gone fails, and kills nobody.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  for (const auto& row : rows) {
    const std::string in = dir / "in.fifo";
    const std::string out = dir / "out.wav";
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    ASSERT_EQ(::mkfifo(in.c_str(), 0600), 0);
    // Held open at both ends while the program starts, so that neither open
    // waits for the other (the spawn returns once the program runs); then the
    // program is the only reader.
    const int both = ::open(in.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(both, 0);
    std::vector<std::string> args = {row.mode, "-", out};
    if (row.table) args.insert(args.begin() + 1, "--table");
    const pid_t pid = StartCli(args, in, "", dir / "err");
    const int fd = ::open(in.c_str(), O_WRONLY);
    ::close(both);
    ASSERT_GE(fd, 0);
    // Far more than the pipe and the reader's buffer hold: once written, the
    // run has converted frames.
    size_t written = 0;
    auto feed = [&](size_t bytes) {
      const size_t end = std::min(text.size(), written + bytes);
      while (written < end) {
        const ssize_t put = ::write(fd, text.data() + written, end - written);
        if (put <= 0) return false;
        written += static_cast<size_t>(put);
      }
      return true;
    };
    ASSERT_TRUE(feed(600000));
    ::kill(pid, row.signal);
    if (row.feed == Feed::Slow) {
      while (feed(100)) ::usleep(200);
    }
    const int status = WaitForExit(pid);
    ::close(fd);

    const std::string err = ReadText(dir / "err");
    EXPECT_EQ(status, 128 + row.signal) << row.name << "\n" << err;
    EXPECT_EQ(LastLines(err, 2), "tolvane-cli: stopped by " + std::string(row.signal_name) + ": " + out +
                                     " holds whole frames under a zero header and is no finished WAV file\n"
                                     "Interrupted\n")
        << row.name;
    const Bytes output = ReadBytes(out);
    ASSERT_GE(output.size(), 44u) << row.name;
    ASSERT_LT(output.size(), whole_wav.size()) << row.name;
    EXPECT_TRUE(std::equal(output.begin(), output.end(), whole_wav.begin())) << row.name;
    EXPECT_EQ((output.size() - 44) % 2, 0u) << row.name;
  }
  sigaction(SIGPIPE, &before, nullptr);
}

// How the output of "wav to ascii" drains while the stop comes.
enum class Drain {
  File,     // a regular file
  Stalled,  // a FIFO whose reader stops reading before the signal and never goes on
  Slow,     // a FIFO read a little at a time until the program ends
};

// Every stop signal in each way the output drains: the run ends, with the
// status of its signal and the reason before "Interrupted"; the text is the
// start of the whole text and ends with a whole line, or the reason says that
// the output did not take the rest of its last line (a stalled FIFO may not).
TEST(CliInterruptionTest, EveryStopSignalEndsAWholeLineHoweverTheOutputDrains) {
  TempDir dir;
  WriteBytes(dir / "long.wav", MakeWav(2, 16, 8000, Ramp16(0, 64 * 16384, 7)));
  ASSERT_EQ(RunCli({"wav-to-ascii", dir / "long.wav", dir / "whole.txt"}).status, 0);
  const Bytes whole = ReadBytes(dir / "whole.txt");
  struct Row {
    const char* name;
    int signal;
    const char* signal_name;
    Drain drain;
  };
  const Row rows[] = {
      {"SIGINT, file", SIGINT, "SIGINT", Drain::File},
      {"SIGTERM, file", SIGTERM, "SIGTERM", Drain::File},
      {"SIGHUP, file", SIGHUP, "SIGHUP", Drain::File},
      {"SIGINT, stalled FIFO", SIGINT, "SIGINT", Drain::Stalled},
      {"SIGTERM, stalled FIFO", SIGTERM, "SIGTERM", Drain::Stalled},
      {"SIGHUP, stalled FIFO", SIGHUP, "SIGHUP", Drain::Stalled},
      {"SIGINT, slow pipe", SIGINT, "SIGINT", Drain::Slow},
      {"SIGTERM, slow pipe", SIGTERM, "SIGTERM", Drain::Slow},
      {"SIGHUP, slow pipe", SIGHUP, "SIGHUP", Drain::Slow},
  };
  for (const auto& row : rows) {
    const std::string out = dir / (row.drain == Drain::File ? "out.txt" : "out.fifo");
    ::unlink(out.c_str());
    int fd = -1;
    if (row.drain != Drain::File) {
      ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
      fd = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(fd, 0);
    }
    const pid_t pid = StartCli({"wav-to-ascii", dir / "long.wav", out}, "", "", dir / "err");
    Bytes output;
    std::vector<uint8_t> block(512);
    auto take = [&](bool all) {
      for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got > 0) output.insert(output.end(), block.begin(), block.begin() + got);
        if (got <= 0 || !all) return got;
      }
    };
    // The signal comes once some text is out.
    for (;;) {
      if (row.drain == Drain::File) {
        struct stat info {};
        if (::stat(out.c_str(), &info) == 0 && info.st_size > 100000) break;
      } else if (take(false) > 0 && output.size() > 100000) {
        break;
      }
      ::usleep(1000);
    }
    ::kill(pid, row.signal);
    int status = -1;
    if (row.drain == Drain::Slow) {
      // Read on, a little at a time, until the program has ended and the pipe is empty.
      for (;;) {
        const ssize_t got = take(false);
        if (got == 0) break;  // no writer left
        if (got < 0) ::usleep(1000);
      }
      status = WaitForExit(pid);
    } else {
      status = WaitForExit(pid);  // a stalled FIFO is read only once the program has ended
      if (row.drain == Drain::Stalled) take(true);
    }
    if (fd >= 0) ::close(fd);
    if (row.drain == Drain::File) output = ReadBytes(out);

    const std::string err = ReadText(dir / "err");
    EXPECT_EQ(status, 128 + row.signal) << row.name << "\n" << err;
    ASSERT_LT(output.size(), whole.size()) << row.name;
    EXPECT_TRUE(std::equal(output.begin(), output.end(), whole.begin())) << row.name;
    const bool whole_line = output.size() >= 2 && output[output.size() - 2] == '\r' && output.back() == '\n';
    const std::string reason = whole_line ? " ends with the last whole line" : " did not take the rest of its last line";
    EXPECT_EQ(LastLines(err, 2), "tolvane-cli: stopped by " + std::string(row.signal_name) + ": " + out + reason +
                                     "\nInterrupted\n")
        << row.name;
    if (row.drain != Drain::Stalled) {
      EXPECT_TRUE(whole_line) << row.name;
    }
  }
}

// Whether the process has its handler of the stop signals in place.
bool CatchesStops(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("SigCgt:")) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (SIGTERM - 1) & 1) != 0;
  }
  return false;
}

// Waits until `ready`, looking again every 2 ms for at most two minutes: a
// bound that only a run that never gets there reaches.
bool Eventually(const std::function<bool()>& ready) {
  for (int look = 0; look < 60000; ++look) {
    if (ready()) return true;
    ::usleep(2000);
  }
  return ready();
}

const char* SignalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP"; }

// tolvane-cli reading standard input from a FIFO that the test writes into,
// and never closes before the run has ended.
class FedRun {
 public:
  FedRun(const std::vector<std::string>& args, const std::string& fifo, const std::string& err) {
    ::unlink(fifo.c_str());
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open at both ends while the program starts, so that neither open
    // waits for the other; then the program is the only reader.
    const int both = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    pid_ = StartCli(args, fifo, "", err);
    fd_ = ::open(fifo.c_str(), O_WRONLY);
    ::close(both);
    EXPECT_GE(fd_, 0);
  }
  ~FedRun() {
    if (fd_ >= 0) ::close(fd_);
  }
  pid_t pid() const { return pid_; }
  void Feed(const std::string& bytes) {
    for (size_t written = 0; written < bytes.size();) {
      const ssize_t put = ::write(fd_, bytes.data() + written, bytes.size() - written);
      ASSERT_GT(put, 0);
      written += static_cast<size_t>(put);
    }
  }
  // Signals the run and waits for its end: its status.
  int Stop(int signal) {
    ::kill(pid_, signal);
    const int status = WaitForExit(pid_);
    ::close(fd_);
    fd_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

// A slow producer on standard input, in both directions: its frames are
// converted and written as they come, the output growing while it feeds; a
// stop, once the feed stalls or while it goes on at 100 lines a second,
// keeps every frame that had come, and the last line or frame whole. Rows:
// how many frames come at once before the stall (or, fed line by line, the
// lines fed before the stop), the direction and the signal.
TEST(CliInterruptionTest, AStopKeepsEveryFrameOfASlowStream) {
  TempDir dir;
  struct Row {
    const char* name;
    bool to_wav;     // int-to-wav, else wav-to-ascii
    int frames;      // fed before the stop
    bool line_by_line;
    int signal;
  };
  const Row rows[] = {
      {"int-to-wav, 2 frames", true, 2, false, SIGTERM},
      {"int-to-wav, 1000 frames", true, 1000, false, SIGINT},
      {"int-to-wav, 50000 frames", true, 50000, false, SIGHUP},
      {"int-to-wav, 100 lines a second", true, 60, true, SIGTERM},
      {"wav-to-ascii, 2 frames", false, 2, false, SIGINT},
      {"wav-to-ascii, 1000 frames", false, 1000, false, SIGTERM},
      {"wav-to-ascii, 50000 frames", false, 50000, false, SIGTERM},
      {"wav-to-ascii, 100 frames a second", false, 60, true, SIGHUP},
  };
  // A write into the FIFO after the program has gone fails, and kills nobody.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  for (const Row& row : rows) {
    const std::string out = dir / (row.to_wav ? "out.wav" : "out.txt");
    ::unlink(out.c_str());
    const Bytes samples = Ramp16(-20000, row.frames, 7);
    // What the output holds after `frames` frames, and the pieces fed.
    std::function<std::string(int)> held;
    std::vector<std::string> pieces;
    if (row.to_wav) {
      held = [&](int frames) { return std::string(44, '\0') + std::string(samples.begin(), samples.begin() + 2 * frames); };
      std::string text;
      for (int i = 0; i < row.frames; ++i) {
        text += std::to_string(static_cast<int16_t>(samples[2 * i] | samples[2 * i + 1] << 8)) + "\n";
        if (row.line_by_line) pieces.push_back(std::exchange(text, ""));
      }
      if (!text.empty()) pieces.push_back(text);
    } else {
      // Its lines as a file's whose samples fill their last chunk, as a
      // stream's that runs to its end are.
      const int chunks = (row.frames + 16383) / 16384;
      WriteBytes(dir / "filled.wav", MakeWav(1, 16, 8000, Ramp16(-20000, chunks * 16384, 7)));
      ASSERT_EQ(RunCli({"wav-to-ascii", dir / "filled.wav", dir / "filled.txt"}).status, 0);
      const std::string lines = ReadText(dir / "filled.txt");
      held = [lines](int frames) {
        size_t end = 0;
        for (int i = 0; i < frames; ++i) end = lines.find('\n', end) + 1;
        return lines.substr(0, end);
      };
      const Bytes header = MakeWav(1, 16, 8000, {}, 0xFFFFFFFF);
      std::string bytes(header.begin(), header.end());
      for (int i = 0; i < row.frames; ++i) {
        bytes.append(reinterpret_cast<const char*>(&samples[2 * i]), 2);
        if (row.line_by_line) pieces.push_back(std::exchange(bytes, ""));
      }
      if (!bytes.empty()) pieces.push_back(bytes);
    }
    FedRun run({row.to_wav ? "int-to-wav" : "wav-to-ascii", "-", out}, dir / "in.fifo", dir / "err");
    ASSERT_TRUE(Eventually([&] { return CatchesStops(run.pid()); })) << row.name;
    int fed = 0;
    for (const std::string& piece : pieces) {
      run.Feed(piece);
      if (!row.line_by_line) continue;
      ::usleep(10000);
      // The output grows while the feed goes on.
      if (++fed % 20 == 0) {
        EXPECT_TRUE(Eventually([&] { return ReadText(out) == held(fed); })) << row.name << ", " << fed << " fed";
      }
    }
    EXPECT_TRUE(Eventually([&] { return ReadText(out) == held(row.frames); })) << row.name << ": not all converted";
    const int status = run.Stop(row.signal);
    const std::string err = ReadText(dir / "err");
    EXPECT_EQ(status, 128 + row.signal) << row.name << "\n" << err;
    EXPECT_TRUE(ReadText(out) == held(row.frames)) << row.name;
    const std::string reason = row.to_wav ? " holds whole frames under a zero header and is no finished WAV file"
                                          : " ends with the last whole line";
    EXPECT_EQ(LastLines(err, 2),
              "tolvane-cli: stopped by " + std::string(SignalName(row.signal)) + ": " + out + reason + "\nInterrupted\n")
        << row.name;
  }
  sigaction(SIGPIPE, &before, nullptr);
}

// A stop before the run has an output, in each mode: while the first byte
// of standard input is awaited, or while an output FIFO that no one reads is
// waited for. The status of the signal, "Interrupted", and a reason that
// says nothing was written, never a failure of the input or the disk.
TEST(CliInterruptionTest, AStopBeforeTheOutputIsAStop) {
  TempDir dir;
  WriteText(dir / "in.txt", "1 2\n3 4\n");
  WriteBytes(dir / "in.wav", MakeWav(2, 16, 8000, Ramp16(0, 200, 3)));
  const std::string fifo = dir / "out.fifo";
  const std::string file = dir / "out";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    bool input_waits;  // else the output is a FIFO without a reader
    int signal;
  };
  const Row rows[] = {
      {"int-to-wav, the first byte", {"int-to-wav", "-", file}, true, SIGTERM},
      {"float-to-wav, the first byte", {"float-to-wav", "--ignore-first-column", "-", file}, true, SIGINT},
      {"wav-to-ascii, the first byte", {"wav-to-ascii", "-", file}, true, SIGHUP},
      {"int-to-wav, a FIFO without a reader", {"int-to-wav", dir / "in.txt", fifo}, false, SIGTERM},
      {"float-to-wav, a FIFO without a reader", {"float-to-wav", dir / "in.txt", fifo}, false, SIGHUP},
      {"wav-to-ascii, a FIFO without a reader", {"wav-to-ascii", dir / "in.wav", fifo}, false, SIGINT},
  };
  for (const Row& row : rows) {
    ::unlink(file.c_str());
    ::unlink(fifo.c_str());
    int status = -1;
    if (row.input_waits) {
      FedRun run(row.args, dir / "in.fifo", dir / "err");
      ASSERT_TRUE(Eventually([&] { return CatchesStops(run.pid()); })) << row.name;
      status = run.Stop(row.signal);
    } else {
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      const pid_t pid = StartCli(row.args, "", "", dir / "err");
      ASSERT_TRUE(Eventually([&] { return CatchesStops(pid); })) << row.name;
      ::kill(pid, row.signal);
      status = WaitForExit(pid);
    }
    const std::string err = ReadText(dir / "err");
    EXPECT_EQ(status, 128 + row.signal) << row.name << "\n" << err;
    const std::string reason = row.input_waits
                                   ? "the stop came before " + file + " was created: nothing was written"
                                   : fifo + " is a FIFO that no one read: it was never opened, and nothing was written";
    EXPECT_EQ(err, "tolvane-cli: stopped by " + std::string(SignalName(row.signal)) + ": " + reason + "\nInterrupted\n")
        << row.name;
    EXPECT_FALSE(Exists(file)) << row.name;
  }
}

// A file-size limit (ulimit -f) makes a write fail as a full disk does: exit 1,
// the reason with "File too large", the window's message; no signal kills the run.
TEST(CliInterruptionTest, AFileSizeLimitEndsTheRunAsAFullDisk) {
  TempDir dir;
  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, Ramp16(0, 100000, 7)));
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(i % 20000 - 10000) + "\n";
  WriteText(dir / "in.txt", text);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string out = dir / "out";
  const Row rows[] = {
      {"wav-to-ascii", {"wav-to-ascii", dir / "in.wav", out}, "Disk error reading input file 1 "},
      {"int-to-wav", {"int-to-wav", dir / "in.txt", out}, "Disk error"},
      {"float-to-wav", {"float-to-wav", dir / "in.txt", out}, "Disk error"},
  };
  for (const auto& row : rows) {
    // 100 blocks of 512 bytes: far less than either output.
    const CliResult result = RunCli(row.args, "sh -c 'ulimit -f 100; exec \"$@\"' sh");
    EXPECT_EQ(result.status, 1) << row.name << "\n" << result.err;
    EXPECT_NE(result.err.find("tolvane-cli: cannot write the output " + out + ": File too large\n" + row.message),
              std::string::npos)
        << row.name << "\n" << result.err;
  }
}

}  // namespace
