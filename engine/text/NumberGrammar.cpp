#include "engine/text/NumberGrammar.h"

namespace engine {
namespace {

template <typename Scan, typename Reading>
Reading ReadWhole(std::string_view token) {
  const auto* s = reinterpret_cast<const unsigned char*>(token.data());
  Scan scan;
  // A separator inside ends the token for the scan too: what follows is left out.
  scan.Feed(s, s + token.size());
  Reading reading;
  reading.converts = !token.empty() && scan.Finish(reading.value);
  if (!reading.converts) reading.verdict = scan.Refusal();
  return reading;
}

}  // namespace

IntegerReading ReadInteger(std::string_view token) { return ReadWhole<IntegerScan, IntegerReading>(token); }

RealReading ReadReal(std::string_view token) { return ReadWhole<RealScan, RealReading>(token); }

}  // namespace engine
