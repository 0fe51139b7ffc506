// Texts the reader's benchmarks read: files of them, removed at the end, and
// lines of a sine with noise as the two writers write them.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// A temporary file holding `text`, removed at the end.
class TempText {
 public:
  explicit TempText(const std::string& text) {
    char pattern[] = "/tmp/tolvane-bench-XXXXXX";
    const int fd = ::mkstemp(pattern);
    path_ = pattern;
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
  }
  ~TempText() { ::unlink(path_.c_str()); }
  TempText(const TempText&) = delete;
  TempText& operator=(const TempText&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// `frames` lines of a stereo sine with noise at 44100 Hz, so that the values
// take every width and sign: the time field as `time_format` writes it (""
// for none), the values apart by `separator`, each line ended by `line_end`
// (Tolvane's " %.14E", tab and CR LF; numpy's "%.14E", blank and LF).
inline std::string SampleLines(int frames, const char* time_format, const char* separator, const char* line_end) {
  std::string text;
  uint32_t noise = 12345;
  char line[96];
  for (int frame = 0; frame < frames; ++frame) {
    noise = noise * 1664525 + 1013904223;
    const double time = frame / 44100.0;
    const int left = static_cast<int>(12000 * std::sin(frame * 0.05)) + static_cast<int>(noise >> 20) - 2048;
    const int right = static_cast<int>(noise >> 17) - 16384;
    int n = std::snprintf(line, sizeof line, time_format, time);
    n += std::snprintf(line + n, sizeof line - n, "%s%d%s%d%s", separator, left, separator, right, line_end);
    text.append(line, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace bench
