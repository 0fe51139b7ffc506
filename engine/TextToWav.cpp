#include "engine/TextToWav.h"

#include "engine/ConverterState.h"

namespace tolvane {

void ConvertIntTextToWav() {
  OpeningSequence(IntTextToWav);
  if (FirstChecksPass(IntTextToWav)) CloseTextFile();
  ClosingSequence();
}

void ConvertFloatTextToWav() {
  OpeningSequence(FloatTextToWav);
  if (FirstChecksPass(FloatTextToWav)) CloseTextFile();
  ClosingSequence();
}

}  // namespace tolvane
