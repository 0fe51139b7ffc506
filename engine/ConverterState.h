// The state shared by the window and the conversions, the pending I/O error,
// the warning box, and the frame that every conversion runs in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/BinaryFile.h"
#include "rtl/IoError.h"
#include "rtl/TextFile.h"

namespace tolvane {

using rtl::PendingIoError;
using rtl::TakeIoError;

// Texts the program stores (folders, line 1, messages) keep their first 255
// characters.
constexpr size_t MaxTextLength = 255;
std::string ShortText(std::string_view text);

// The item index of the mode box.
enum ConversionMode : int { WavToText = 0, IntTextToWav = 1, FloatTextToWav = 2 };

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
  int32_t InputSampleRate = 0;
  int32_t DataSize = 0;
  std::array<uint8_t, HeaderBufferSize> HeaderBuffer{};
  std::string LineText;
  std::array<int32_t, 2> FrameValues{};
};

extern TConverterState ConverterState;

// A modal warning box with an OK button.
void ShowWarning(const std::string& text);
// Close the file, then drop whatever error is pending: afterwards none is.
void CloseWavFile();
void CloseTextFile();

// --- The frame of a conversion.

// Opening sequence: the progress bar takes RUN's place. The text modes also set
// the bar's range to 0..100; "wav to ascii" sets its Max once the header is read.
void OpeningSequence(ConversionMode mode);
// Both files chosen and the input open (as WavFile in "wav to ascii", as
// SampleTextFile otherwise); else the message has been shown and false returned.
bool FirstChecksPass(ConversionMode mode);
// The hourglass over the listed controls; the text modes leave WriteButton alone.
void SetBusyCursor(ConversionMode mode);
// Normal cursors, the progress bar hidden, RUN back in place but disabled.
void ClosingSequence();

}  // namespace tolvane
