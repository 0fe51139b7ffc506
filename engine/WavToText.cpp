#include "engine/WavToText.h"

#include "engine/ConverterState.h"
#include "engine/WavFormat.h"

namespace tolvane {

void ConvertWavToText() {
  OpeningSequence(WavToText);
  if (FirstChecksPass(WavToText) && ReadWavHeader()) {
    // The body that writes the text comes next.
    CloseWavFile();
  }
  ClosingSequence();
}

}  // namespace tolvane
