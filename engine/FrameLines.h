// The frame lines of "wav to ascii": "time<TAB>value[<TAB>value...]<CR><LF>",
// the values decoded from the WAV file's sample bytes: 8- and 16-bit samples on
// the 16-bit scale, as the window writes them; natively (tolvane-cli --native)
// also 24- and 32-bit ones at their own resolution, floats in the shortest
// decimal that reads back to the same float, and A-law and mu-law as their
// 16-bit linear values. Formatting touches only the caller's buffer, so it is
// safe on any thread; WriteFrameLine alone goes to ConverterState.SampleTextFile.
// The lines of a table for spreadsheets are laid out as LineForm says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/LineForm.h"
#include "engine/TimeField.h"

namespace engine {

enum class SampleCoding : uint8_t { Pcm, Float, ALaw, MuLaw };

struct SampleLayout {
  int channels;  // 1 or 2; natively up to MaxNativeChannels
  int bits;      // of a sample's bytes: 8 (unsigned) or 16; natively also 24 and 32, or 32 and 64 of float
  int32_t rate;  // Hz, above 0
  int frames_per_chunk;
  SampleCoding coding = SampleCoding::Pcm;
  LineForm form = LineForm::Plain;
};

inline int FrameBytes(const SampleLayout& layout) { return layout.channels * layout.bits / 8; }
// The bytes read at a time: a chunk of 32768 bytes, or natively the whole
// frames within one.
inline int ChunkBytes(const SampleLayout& layout) { return layout.frames_per_chunk * FrameBytes(layout); }
// The layout of the accepted header in ConverterState, in the lines' form of
// RunSettings.
SampleLayout InputLayout();

// time field, tab, "-32768", tab, "-32768", CR LF.
constexpr int MaxFrameLineLength = TimeFieldLength + 2 * 7 + 2;
// The room a line formatted in place needs: values are stored a word at a
// time, a little past the line's end.
constexpr int FrameLineRoom = MaxFrameLineLength + 8;
// The same for any layout: the longest line, and the room to format it in (a
// table's line is shorter than the window's).
int MaxLineLength(const SampleLayout& layout);
inline int LineRoom(const SampleLayout& layout) { return MaxLineLength(layout) + 8; }

// One line at `out`, which has FrameLineRoom characters of room; `channels` is
// 1 or 2. Returns the end of the line.
char* PutFrameLine(double seconds, int16_t first, int16_t second, int channels, char* out);
// The same line appended to the text output.
void WriteFrameLine(double seconds, int16_t first, int16_t second, int channels);

// The lines of `frames` frames from `bytes` at `out` (room for LineRoom
// per line), from `time` on, each one double addition of `step` after the one
// before; `time` is left where the additions reached. Returns the text's end.
char* PutFrameLines(const SampleLayout& layout, const uint8_t* bytes, int frames, double& time, double step,
                    char* out);
// What `additions` additions of `step`, one after the other, make of `time`:
// the same double, each sum rounded as the additions round it, in a few steps
// rather than one per addition. `time` is 0 or more, `step` above 0.
double TimeAfterAdditions(double time, double step, int64_t additions);

// A full chunk's frames go out in parts of this many, or one part for a chunk
// of fewer: the lines of a part are formatted as one job and written together.
constexpr int FramesPerPart = 8192;
inline int PartsPerChunk(const SampleLayout& layout) {
  return layout.frames_per_chunk > FramesPerPart ? layout.frames_per_chunk / FramesPerPart : 1;
}
inline int FramesOfPart(const SampleLayout& layout) { return layout.frames_per_chunk / PartsPerChunk(layout); }

// The lines of `frames` frames (FramesOfPart at most) of part `part` of full
// chunk `index`, from that part's own sample bytes, at `out` (room for
// FullPartTextSize and LineRoom more, for the last line's stores past its
// end), each time one double addition of 1/rate after the one before, from
// the chunk's own start. A remainder after the last chunk is that chunk's
// parts from PartsPerChunk on, since its times go on from the chunk's. Returns
// the end of the text; `end_time` is the time that the additions reached.
char* PutPartLines(const SampleLayout& layout, int32_t index, int part, int frames, const uint8_t* bytes,
                   char* out, double& end_time);
// The most text one part of a full chunk can make.
size_t FullPartTextSize(const SampleLayout& layout);

}  // namespace engine
