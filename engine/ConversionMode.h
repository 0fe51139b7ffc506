// The three conversions, by the item index of the mode box.
#pragma once

namespace engine {

enum ConversionMode : int { WavToText = 0, IntTextToWav = 1, FloatTextToWav = 2 };

}  // namespace engine
