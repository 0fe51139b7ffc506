// The state shared by the window and the conversions (their settings are
// apart, in RunSettings.h), the pending I/O error, the warning box, and the
// first checks of every conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ConversionMode.h"
#include "engine/Failure.h"
#include "engine/RunSettings.h"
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

  // Working storage of the conversions; the window never touches it.
  rtl::BinaryFile WavFile;
  rtl::TextFile SampleTextFile;
  std::array<uint8_t, ChunkSize> ChunkBuffer{};  // never cleared between chunks or runs
  uint16_t WavChannels = 0;
  uint16_t WavBitsPerSample = 0;
  uint16_t WavCoding = 0;  // the format tag of the samples' coding (the sub-format's in the extensible form)
  int32_t InputSampleRate = 0;
  int64_t DataSize = 0;  // the header's size as signed 32 bits, or unsigned when RunSettings.LimitDataSize is off;
                         // once accepted, the bytes of samples to read
  bool DataToEnd = false;  // the input is a stream whose samples run to its end, whatever DataSize says
  std::array<uint8_t, HeaderBufferSize> HeaderBuffer{};
  std::string LineText;
  std::array<int32_t, 2> FrameValues{};

  // Every field back to its value at program start, both files closed.
  void Reset();
};

extern TConverterState ConverterState;

// The warning box of the view that shows the runs, with why the run failed.
void ShowWarning(const std::string& text, const Failure& failure = NoDetail{});
// A failed file operation of the run, with whose file it was.
FileFailure FailureOf(const rtl::IoFailure& io);
// Close the file, then drop whatever error is pending: afterwards none is.
void CloseWavFile();
void CloseTextFile();

// Both files chosen and the input open (as WavFile in "wav to ascii", as
// SampleTextFile otherwise); else the message has been shown and false returned.
bool FirstChecksPass(ConversionMode mode);

}  // namespace engine
