/*
 * Reads the first value of each of the first two lines with the converter's own reader and takes
 * one over their difference as the sample rate. It works on the shared
 * ConverterState.SampleTextFile, so it must not run while a conversion uses that file. Once
 * opened, the file is closed again before the values are judged. `rate` is set only when the
 * outcome is Told, and `why` only when it is CannotTell.
 */
#include "cli/RateFromText.h"

#include <cmath>
#include <cstdio>

#include "engine/ConverterState.h"
#include "engine/FailureDetail.h"
#include "engine/FirstLine.h"
#include "engine/SampleTextReader.h"
#include "engine/WavFormat.h"

namespace cli {
namespace {

// Relative to the period: at 44100 Hz, about 2.27e-5 s, the step may be off by about 2.27e-11 s.
constexpr double Tolerance = 1e-6;

// Times as the text gives them (15 significant digits), rates to 7.
std::string Number(double value, int digits = 15) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// The next frame's first value, as the conversion reads it; false when it does
// not convert (the reader has noted the token) or the text cannot be read.
bool ReadTime(double& time, int32_t& code) {
  time = engine::ReadRealField();
  code = engine::TakeIoError();
  return code == 0;
}

}  // namespace

RateOutcome RateFromText(const std::string& path, int32_t& rate, std::string& why) {
  auto& text = engine::ConverterState.SampleTextFile;
  const std::string give = "; give it with --rate HZ";
  const std::string cannot = "the rate cannot be told from the first column of " + path + ": ";
  text.Assign(path);
  text.OpenForReading();
  if (engine::TakeIoError() != 0) return RateOutcome::Unreadable;
  engine::SkipByteOrderMark();

  double first = 0;
  double second = 0;
  int32_t code = 0;
  if (engine::AtEndOfText()) {
    engine::CloseTextFile();
    why = cannot + "the text is empty" + give;
    return RateOutcome::CannotTell;
  }
  const bool first_read = ReadTime(first, code);
  engine::SkipToNextLine();
  const bool one_line = first_read && engine::AtEndOfText();
  // The second line is read only if the first value converted and a second line exists. `code` is
  // therefore that of the last read tried, and it tells a bad number from a failed read below.
  const bool second_read = first_read && !one_line && ReadTime(second, code);
  const std::string token = engine::TakeBadValue().head;
  engine::CloseTextFile();
  if (code != 0 && code != rtl::InvalidNumber) return RateOutcome::Unreadable;
  if (!first_read || (!one_line && !second_read)) {
    why = cannot + (first_read ? "the second" : "the first") + " line's first value, '" + token + "', is not a number" +
          give;
    return RateOutcome::CannotTell;
  }
  if (one_line) {
    why = cannot + "the text has one line" + give;
    return RateOutcome::CannotTell;
  }

  const double step = second - first;
  const std::string times = "the first two lines' times, " + Number(first) + " and " + Number(second) + ", ";
  // Written as a negation so that a step that is NaN is refused as well.
  if (!(step > 0)) {
    why = cannot + times + "do not grow" + give;
    return RateOutcome::CannotTell;
  }
  const double nearest = std::nearbyint(1.0 / step);
  // The step must fit the large rate before the message names it. A step so small that 1.0 / step
  // is infinite fails this test, as both 1.0 / nearest and the tolerance become 0, and the next
  // check refuses it.
  if (nearest > engine::MaxSampleRate && std::fabs(step - 1.0 / nearest) <= Tolerance / nearest) {
    // No --rate could be given for it: a WAV header holds no larger rate here.
    why = cannot + times + "give " + Number(nearest) + " Hz, and a rate above " +
          std::to_string(engine::MaxSampleRate) + " Hz cannot be written into a WAV file";
    return RateOutcome::CannotTell;
  }
  // Steps of 3 s give 0.33, which rounds to 0 and ends here, so the division below never meets a
  // zero.
  if (!(nearest >= 1 && nearest <= engine::MaxSampleRate)) {
    why = cannot + times + "are " + Number(step) + " s apart, which gives no rate from 1 to " +
          std::to_string(engine::MaxSampleRate) + " Hz" + give;
    return RateOutcome::CannotTell;
  }
  const double period = 1.0 / nearest;
  // Times 0 and 0.0000227 give 44052.86 Hz, nearest 44053. The step is off by about 3 parts in a
  // million of that period, so the text is refused and 44053 is offered as an example.
  if (std::fabs(step - period) > Tolerance * period) {
    why = cannot + times + "are " + Number(step) + " s apart, not the period of a whole rate (" +
          Number(1.0 / step, 7) + " Hz)" + give + ", for instance --rate " + Number(nearest);
    return RateOutcome::CannotTell;
  }
  rate = static_cast<int32_t>(nearest);
  return RateOutcome::Told;
}

}  // namespace cli
