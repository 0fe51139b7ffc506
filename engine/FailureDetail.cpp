#include "engine/FailureDetail.h"

#include "engine/ConverterState.h"

namespace engine {

void NoteBadToken(const unsigned char* head, size_t kept, uint64_t length) {
  auto& bad = ConverterState.BadValue;
  bad.End = ConverterState.SampleTextFile.Consumed();
  bad.Token.assign(reinterpret_cast<const char*>(head), kept);
  bad.Length = length;
  bad.TooLarge = false;
  bad.Value = 0;
}

void NoteRealTooLarge(double value) {
  auto& bad = ConverterState.BadValue;
  bad.End = ConverterState.SampleTextFile.Consumed();
  bad.Token.clear();
  bad.Length = 0;
  bad.TooLarge = true;
  bad.Value = value;
}

}  // namespace engine
