// PCM WAV headers: the strict reader of "wav to ascii" inputs and the 44-byte
// header of every 16-bit file the text modes write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/WavBytes.h"
#include "rtl/IoError.h"

namespace engine {

// Bytes 0-15 before the RIFF size is filled in.
extern const std::array<uint8_t, 16> HeaderLeadTemplate;
// Bytes 16-43; bytes 6 and 8 to 17 of it are always overwritten.
extern const std::array<uint8_t, 28> HeaderTailTemplate;

// Reads and checks the header of WavFile, just opened. Accepted (true): the
// channels, bits, rate and data size are in ConverterState, the file stands at
// the first sample byte, no error pending. Rejected (false): the message has been
// shown with what was refused, the file is closed, no error pending.
bool ReadWavHeader();

// Bytes 16-43 of the header for `channels` (1 or 2) at `rate`, 1 to 2^30 - 1
// (so that the stereo byte rate fits its 32 bits).
void FillHeaderBuffer(std::array<uint8_t, 28>& header, int channels, int32_t rate);

// The first write into a new output: 44 zero bytes.
void WritePlaceholder();
// The first write into an output that cannot go back to its start: the
// header of HeaderBuffer with its sizes marked unknown, 0xFFFFFFFF, which
// readers of a pipe take for samples that run to its end.
void WriteStreamHeader();

// The WAV file a text mode writes with tolvane-cli --native: its samples'
// width and coding, and the header that describes them. Mono and stereo of 8
// or 16 bits get the 44-byte header; more channels or bits the extensible
// form with the channel mask and the fact chunk that sox writes, float too.
struct WavOutputForm {
  int channels = 1;
  int bits = 16;           // 8, 16, 24 or 32; with floats 32 or 64
  bool floats = false;     // IEEE float
  bool ds64_room = false;  // a JUNK chunk after "WAVE" keeps the place of RF64's ds64 chunk

  int FrameBytes() const { return channels * bits / 8; }
  bool Extensible() const { return channels > 2 || bits > 16; }
  int HeaderSize() const { return (ds64_room ? 48 : 12) + (Extensible() ? 68 : 32); }
};

// The most channels a text of tolvane-cli --native gives a WAV file.
constexpr int MaxTextChannels = 32;
// The largest file a text mode writes where RF64's ds64 chunk has its room.
constexpr int64_t MaxRf64FileSize = int64_t{1} << 46;

// The header of a file of `form` at `rate` with `data_bytes` of samples into
// `out`, form.HeaderSize() bytes. With `data_bytes` negative, its sizes are
// marked unknown, as into a pipe; a file that passes
// RunSettings.MaxWavFileSize, the most its 32-bit sizes describe, is RF64,
// its sizes in the ds64 chunk that takes the JUNK chunk's place.
void PutWavHeader(const WavOutputForm& form, int32_t rate, int64_t data_bytes, uint8_t* out);

// A frame's values as `form`'s samples at `out`, form.FrameBytes() of them:
// each value's low bits, little-endian (a float's bits); 8 bits take a value
// on the 16-bit scale, as "wav to ascii" writes them, the byte being its high
// byte plus 128.
void PutFrameSamples(const WavOutputForm& form, const int64_t* values, uint8_t* out);
// The same of `frames` frames, their values one frame after another.
void PutFramesSamples(const WavOutputForm& form, const int64_t* values, size_t frames, uint8_t* out);

// The first write into an output of `form`: its header with sizes marked
// unknown into a stream, else that many zero bytes.
void WriteFirstHeader(const WavOutputForm& form, int32_t rate);

// The final header of an output of `form` at `rate` through WavFile, still
// open from the run, then the file closed: after data of an odd size, its pad
// byte. The first failure of its steps, if any; no error is pending
// afterwards.
rtl::IoFailure WriteFinalHeader(const WavOutputForm& form, int32_t rate);

// Rewrites the header of the finished output with its final sizes through
// WavFile, still open from the run, and closes it: the header goes into the file
// the samples went into, whatever its path names by now. Returns false if any
// The first failure of its steps, if any: then the file is no valid WAV file.
// Either way no error is pending afterwards.
rtl::IoFailure WriteFinalHeader();

}  // namespace engine
