// The state shared by the window and the conversions, the pending I/O error,
// the warning box, and the first checks of every conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ConversionMode.h"
#include "engine/FailureDetail.h"
#include "engine/RunView.h"
#include "rtl/BinaryFile.h"
#include "rtl/IoError.h"
#include "rtl/TextFile.h"

namespace engine {

using rtl::PendingIoError;
using rtl::TakeIoError;

// Texts the program stores (folders, line 1, messages) keep their first 255
// characters.
constexpr size_t MaxTextLength = 255;
std::string ShortText(std::string_view text);

constexpr size_t ChunkSize = 32768;
constexpr size_t HeaderBufferSize = 28;

// The largest output file a text mode may make, in bytes. The header's RIFF size
// (file size - 8) and data size (file size - 44) are 32-bit fields; keeping the
// file itself within 2^32 - 1 bytes keeps both, and a reader's "RIFF size + 8",
// exact.
constexpr int64_t DefaultMaxWavFileSize = 0xFFFFFFFF;
constexpr size_t DefaultWavOutputBufferSize = 1 << 20;

// One per core, and at least two.
int DefaultFormatThreads();

struct TConverterState {
  // Written by the window, read by the conversions. Chosen paths are kept whole:
  // a path cut short could name another, existing file.
  std::string InputPath;
  std::string OutputPath;
  bool InputChosen = false;
  bool OutputChosen = false;
  std::string InputDir;
  std::string OutputDir;
  std::string ExeDir;
  int32_t SampleRate = 0;
  bool IgnoreFirstColumn = false;

  // Settings that stay as they are for the program's life; tests lower or turn
  // them off. A frame that would make the output pass MaxWavFileSize ends the
  // run with "Too many samples for one WAV file". The text modes collect
  // WavOutputBufferSize bytes of frames (whole frames, at least one) before they
  // go to the file. RememberFolders: whether the window loads and saves the
  // remembered-folders file. LimitDataSize: "wav to ascii" refuses more than
  // 256 MB of samples and reads the data size as signed; off, any size a 32-bit
  // field can describe is taken (tolvane-cli --no-size-limit). FormatThreads:
  // the threads that format the lines of "wav to ascii"; 1 formats them on the
  // run's own thread as they are written.
  int64_t MaxWavFileSize = DefaultMaxWavFileSize;
  size_t WavOutputBufferSize = DefaultWavOutputBufferSize;
  bool RememberFolders = true;
  bool LimitDataSize = true;
  int FormatThreads = DefaultFormatThreads();

  // Working storage of the conversions; the window never touches it.
  rtl::BinaryFile WavFile;
  rtl::TextFile SampleTextFile;
  std::array<uint8_t, ChunkSize> ChunkBuffer{};  // never cleared between chunks or runs
  uint16_t WavChannels = 0;
  uint16_t WavBitsPerSample = 0;
  int32_t InputSampleRate = 0;
  int32_t DataSize = 0;  // unsigned when LimitDataSize is off
  std::array<uint8_t, HeaderBufferSize> HeaderBuffer{};
  std::string LineText;
  std::array<int32_t, 2> FrameValues{};
  TBadValue BadValue;

  // Every field back to its value at program start, both files closed.
  void Reset();
};

extern TConverterState ConverterState;

// The warning box of the view that shows the runs.
void ShowWarning(const std::string& text);
// Close the file, then drop whatever error is pending: afterwards none is.
void CloseWavFile();
void CloseTextFile();

// Both files chosen and the input open (as WavFile in "wav to ascii", as
// SampleTextFile otherwise); else the message has been shown and false returned.
bool FirstChecksPass(ConversionMode mode);

}  // namespace engine
