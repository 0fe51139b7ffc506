// The worker threads and the ring of chunk slots of "wav to ascii".
#include "engine/ChunkFormatter.h"

#include <cstring>
#include <system_error>

#include "engine/ConverterState.h"

namespace engine {

ChunkFormatter::ChunkFormatter(const SampleLayout& layout, int workers, int slots)
    : layout_(layout), slots_(static_cast<size_t>(slots < 2 ? 2 : slots)) {
  // Not cleared: a buffer's pages are taken only as its lines fill them.
  for (Slot& slot : slots_) {
    slot.bytes = std::make_unique_for_overwrite<uint8_t[]>(ChunkSize);
    // The last line may store a little past its end, as every line may.
    slot.text = std::make_unique_for_overwrite<char[]>(FullChunkTextSize(layout) + FrameLineRoom);
  }
  threads_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back(&ChunkFormatter::Work, this);
    } catch (const std::system_error&) {
      break;  // as many as the system gives; the run copes with none
    }
  }
}

ChunkFormatter::~ChunkFormatter() { Stop(); }

void ChunkFormatter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_to_do_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void ChunkFormatter::Submit(int32_t index, const uint8_t* bytes) {
  Slot& slot = slots_[(oldest_ + held_) % slots_.size()];
  ++held_;
  slot.index = index;
  std::memcpy(slot.bytes.get(), bytes, ChunkSize);
  {
    std::lock_guard lock(mutex_);
    slot.done = false;
    ++queued_;
  }
  work_to_do_.notify_one();
}

ChunkFormatter::Lines ChunkFormatter::WaitForOldest() {
  Slot& slot = slots_[oldest_];
  std::unique_lock lock(mutex_);
  chunk_done_.wait(lock, [&] { return slot.done; });
  return {std::string_view(slot.text.get(), slot.length), slot.end_time};
}

void ChunkFormatter::ReleaseOldest() {
  oldest_ = (oldest_ + 1) % slots_.size();
  --held_;
}

void ChunkFormatter::Work() {
  for (;;) {
    Slot* slot;
    {
      std::unique_lock lock(mutex_);
      work_to_do_.wait(lock, [&] { return stopping_ || queued_ > 0; });
      if (stopping_) return;
      slot = &slots_[next_job_];
      next_job_ = (next_job_ + 1) % slots_.size();
      --queued_;
    }
    const char* end = PutChunkLines(layout_, slot->index, slot->bytes.get(), slot->text.get(), slot->end_time);
    slot->length = static_cast<size_t>(end - slot->text.get());
    {
      std::lock_guard lock(mutex_);
      slot->done = true;
    }
    // Only the run's thread waits for this.
    chunk_done_.notify_one();
  }
}

}  // namespace engine
