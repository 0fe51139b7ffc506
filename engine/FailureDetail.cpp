#include "engine/FailureDetail.h"

#include "engine/ConverterState.h"

namespace tolvane {

void NoteBadToken(const unsigned char* token, size_t length) {
  auto& bad = ConverterState.BadValue;
  bad.End = ConverterState.SampleTextFile.Consumed();
  bad.Token.assign(reinterpret_cast<const char*>(token), length);
  bad.TooLarge = false;
  bad.Value = 0;
}

void NoteRealTooLarge(double value) {
  auto& bad = ConverterState.BadValue;
  bad.End = ConverterState.SampleTextFile.Consumed();
  bad.Token.clear();
  bad.TooLarge = true;
  bad.Value = value;
}

}  // namespace tolvane
