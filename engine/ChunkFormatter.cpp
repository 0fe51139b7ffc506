// The part slots of "wav to ascii" and what a worker does with one.
#include "engine/ChunkFormatter.h"

#include <algorithm>
#include <cstring>

namespace engine {

ChunkFormatter::ChunkFormatter(const SampleLayout& layout, int workers, int slots)
    : layout_(layout),
      slots_(static_cast<size_t>(std::max(slots, 2))),
      // Behind the run's thread, whose writes every line waits for: where the
      // cores are all taken, the lines go out first.
      ring_(workers, static_cast<int>(slots_.size()), [this](size_t slot) { Format(slots_[slot]); },
            WorkerRing::Standing::Behind) {
  // Not cleared: a buffer's pages are taken only as its lines fill them. No
  // worker looks at a slot before it is submitted.
  const auto part_bytes = static_cast<size_t>(FramesOfPart(layout)) * FrameBytes(layout);
  for (Slot& slot : slots_) {
    slot.bytes = std::make_unique_for_overwrite<uint8_t[]>(part_bytes);
    // The last line may store a little past its end, as every line may.
    slot.text = std::make_unique_for_overwrite<char[]>(FullPartTextSize(layout) + LineRoom(layout));
  }
}

void ChunkFormatter::Submit(int32_t index, int part, int frames, const uint8_t* bytes) {
  Slot& slot = slots_[ring_.NextFree()];
  slot.index = index;
  slot.part = part;
  slot.frames = frames;
  std::memcpy(slot.bytes.get(), bytes, static_cast<size_t>(frames) * FrameBytes(layout_));
  ring_.Submit();
}

ChunkFormatter::Lines ChunkFormatter::WaitForOldest() {
  const Slot& slot = slots_[ring_.WaitForOldest()];
  return {std::string_view(slot.text.get(), slot.length), slot.end_time};
}

void ChunkFormatter::Format(Slot& slot) const {
  const char* end = PutPartLines(layout_, slot.index, slot.part, slot.frames, slot.bytes.get(), slot.text.get(),
                                   slot.end_time);
  slot.length = static_cast<size_t>(end - slot.text.get());
}

}  // namespace engine
