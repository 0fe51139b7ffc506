#include "engine/WavToText.h"

#include <string>

#include "engine/ConverterState.h"
#include "engine/Messages.h"
#include "engine/SampleText.h"
#include "engine/WavFormat.h"

namespace tolvane {
namespace {

// One sample as a 16-bit value: 8-bit samples are unsigned around 128 and
// scaled by 256, 16-bit ones are taken as they are.
template <int Bits>
inline int16_t Sample(const uint8_t* bytes) {
  if constexpr (Bits == 8) {
    return static_cast<int16_t>((bytes[0] - 128) * 256);
  } else {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
  }
}

// Writes `frames` frames from the start of ChunkBuffer, one line each, the time
// growing by one double addition of `step` per frame.
template <int Channels, int Bits>
void WriteFrames(int frames, double& time, double step) {
  constexpr int FrameBytes = Channels * Bits / 8;
  const uint8_t* frame = ConverterState.ChunkBuffer.data();
  for (int j = 0; j < frames; ++j, frame += FrameBytes) {
    const int16_t first = Sample<Bits>(frame);
    const int16_t second = Channels == 2 ? Sample<Bits>(frame + Bits / 8) : 0;
    WriteFrameLine(time, first, second, Channels);
    time += step;
  }
}

void WriteFrames(int frames, double& time, double step) {
  const bool stereo = ConverterState.WavChannels == 2;
  if (ConverterState.WavBitsPerSample == 16) {
    stereo ? WriteFrames<2, 16>(frames, time, step) : WriteFrames<1, 16>(frames, time, step);
  } else {
    stereo ? WriteFrames<2, 8>(frames, time, step) : WriteFrames<1, 8>(frames, time, step);
  }
}

// Every failure after the header ends here: the message, then the WAV input
// closed, then the text output.
void ExitWith(const std::string& message) {
  ShowWarning(message);
  CloseWavFile();
  CloseTextFile();
}

// A failed read of the sample data (or a write of the text before it) ends the
// run with the index of the chunk being read.
void ReportReadFailure(int32_t chunk, int32_t code) {
  View().ResetFormCursor();
  ExitWith(DiskErrorReading(chunk, code));
}

// From the accepted header to the end: create the text, then write one line per
// frame, chunk by chunk. Every exit leaves both files closed.
void WriteSampleText() {
  auto& state = ConverterState;
  auto& text = state.SampleTextFile;

  const double TimeStep = 1.0 / state.InputSampleRate;
  text.Assign(state.OutputPath);
  text.Create();
  if (TakeIoError() != 0) return ExitWith(MsgDiskError);
  uint16_t FramesPerChunk = ChunkSize;
  if (state.WavBitsPerSample == 16) FramesPerChunk /= 2;
  if (state.WavChannels == 2) FramesPerChunk /= 2;
  View().SetBusyCursor(WavToText);
  double FrameTime = 0;

  const auto data_size = static_cast<uint32_t>(state.DataSize);  // positive, or unsigned without the limit
  const auto chunks = static_cast<int32_t>(data_size / ChunkSize);
  View().SetProgressMax(chunks >= 2 ? chunks - 1 : 1);
  for (int32_t i = 0; i < chunks; ++i) {
    View().SetProgressPosition(i);
    if (View().StopRequested()) return ExitWith(MsgInterrupted);  // the text ends with a whole line
    // The lines so far go out now, so that a failed write is among what the
    // test below finds, reported with this chunk's index.
    text.Flush();
    state.WavFile.Read(state.ChunkBuffer.data(), ChunkSize);
    if (int32_t code = TakeIoError(); code != 0) return ReportReadFailure(i, code);
    // Afresh at every chunk: the exact quotient of two integers that doubles hold
    // exactly, rounded once by the division.
    FrameTime = static_cast<double>(static_cast<int64_t>(i) * FramesPerChunk) / state.InputSampleRate;
    WriteFrames(FramesPerChunk, FrameTime, TimeStep);
  }

  // The remainder goes on from the time the additions reached. Its read is
  // tested like a chunk's: a short one would otherwise turn stale bytes of the
  // buffer into frames.
  const auto remainder = static_cast<int32_t>(data_size % ChunkSize);
  int32_t output_error = 0;
  if (remainder == 0) {
    output_error = TakeIoError();  // what the last chunk's lines left pending
    CloseWavFile();
  } else {
    text.Flush();
    state.WavFile.Read(state.ChunkBuffer.data(), static_cast<size_t>(remainder));
    if (int32_t code = TakeIoError(); code != 0) return ReportReadFailure(chunks, code);
    CloseWavFile();
    const int frame_bytes = state.WavChannels * state.WavBitsPerSample / 8;
    WriteFrames(remainder / frame_bytes, FrameTime, TimeStep);
  }

  // A text that did not reach the disk whole is no success.
  text.Close();
  if (int32_t code = TakeIoError(); code != 0 || output_error != 0) {
    View().ResetFormCursor();
    ShowWarning(MsgDiskError);
  }
}

}  // namespace

void ConvertWavToText() {
  View().OpeningSequence(WavToText);
  if (FirstChecksPass(WavToText) && ReadWavHeader()) WriteSampleText();
  View().ClosingSequence();
}

}  // namespace tolvane
