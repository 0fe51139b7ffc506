#include "fuzz/SampleTextModel.h"

#include <string>

#include "engine/ConverterState.h"

namespace fuzzing {

using testing_support::Bytes;

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDecimal(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsHex(uint8_t c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The runs of characters other than blank and tab.
std::vector<std::string> Values(const std::string& line) {
  std::vector<std::string> values;
  std::string value;
  for (char c : line + ' ') {
    if (!IsBlank(static_cast<uint8_t>(c))) {
      value += c;
    } else if (!value.empty()) {
      values.push_back(value);
      value.clear();
    }
  }
  return values;
}

// The text as the number readers see it: up to the first character 26.
struct Reading {
  Bytes data;
  size_t at = 0;

  explicit Reading(const Bytes& text) {
    for (uint8_t c : text) {
      if (c == 26) break;
      data.push_back(c);
    }
  }
  // The next run of characters above 32; empty at the end of the data.
  std::string Token() {
    while (at < data.size() && data[at] <= 32) ++at;
    const size_t start = at;
    while (at < data.size() && data[at] > 32) ++at;
    return std::string(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(at));
  }
  void SkipLine() {
    while (at < data.size() && data[at] != '\n' && data[at] != '\r') ++at;
    if (at == data.size()) return;
    if (data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n') ++at;
    ++at;
  }
  bool AtEnd() const {
    for (size_t i = at; i < data.size(); ++i) {
      if (data[i] > 32) return false;
    }
    return true;
  }
};

// An integer token by its digits: no arithmetic that could overflow, only the
// number of significant digits and then a conversion that cannot.
std::optional<int32_t> IntegerValue(const std::string& token) {
  size_t from = 0;
  bool hex = false;
  bool negative = false;
  if (token[0] == '$' || token[0] == 'x' || token[0] == 'X') {
    hex = true;
    from = 1;
  } else if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    hex = true;
    from = 2;
  } else if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    from = 1;
  }
  std::string digits = token.substr(from);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!(hex ? IsHex(static_cast<uint8_t>(c)) : IsDecimal(static_cast<uint8_t>(c)))) return std::nullopt;
  }
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.size() > (hex ? 8u : 10u)) return std::nullopt;
  const uint64_t magnitude = digits.empty() ? 0 : std::stoull(digits, nullptr, hex ? 16 : 10);
  if (hex) return static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

enum class Outcome { Converts, Fails, Unknown };

// A real token by its digits. `order` is p with the magnitude in
// [10^(p-1), 10^p); `rounded` is the nearest integer, ties to even, where the
// double the reader computes must round to it whatever its last bits.
struct RealFacts {
  Outcome syntax = Outcome::Fails;
  bool zero = false;
  int64_t significant = 0;  // digits from the first one that is not 0
  int64_t order = 0;
  std::optional<int64_t> rounded;
};

RealFacts Real(const std::string& token) {
  RealFacts facts;
  size_t i = 0;
  bool negative = false;
  if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
  std::string mantissa;
  int64_t fraction = 0;
  bool point = false;
  while (i < token.size() && IsDecimal(static_cast<uint8_t>(token[i]))) mantissa += token[i++];
  if (i < token.size() && token[i] == '.') {
    point = true;
    for (++i; i < token.size() && IsDecimal(static_cast<uint8_t>(token[i])); ++i, ++fraction) mantissa += token[i];
  }
  bool exponent_given = false;
  bool exponent_negative = false;
  std::string exponent_digits;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) exponent_negative = token[i++] == '-';
    while (i < token.size() && IsDecimal(static_cast<uint8_t>(token[i]))) exponent_digits += token[i++];
    if (exponent_digits.empty()) return facts;
    exponent_given = true;
  }
  if (i != token.size() || (mantissa.empty() && !point && !exponent_given)) return facts;
  facts.syntax = Outcome::Converts;

  const size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) {
    facts.zero = true;
    facts.rounded = 0;
    return facts;
  }
  const std::string digits = mantissa.substr(first);
  facts.significant = static_cast<int64_t>(digits.size());
  exponent_digits.erase(0, exponent_digits.find_first_not_of('0'));
  // Beyond 18 digits an exponent dwarfs any count of digits a token here has.
  const int64_t exponent = exponent_digits.empty() ? 0
                           : exponent_digits.size() > 18 ? 1000000000000000000
                                                          : std::stoll(exponent_digits);
  const int64_t scale = (exponent_negative ? -exponent : exponent) - fraction;
  facts.order = facts.significant + scale;
  if (facts.order <= -1) {
    facts.rounded = 0;  // below 0.1
  } else if (facts.significant <= 15 && facts.order <= 15) {
    // 15 digits: the reader's rounding errors stay below the distance to any
    // half-way point, so the exact rounding is its rounding.
    const uint64_t m = std::stoull(digits);
    int64_t whole = 0;
    if (scale >= 0) {
      uint64_t power = 1;
      for (int64_t k = 0; k < scale; ++k) power *= 10;
      whole = static_cast<int64_t>(m * power);
    } else {
      uint64_t power = 1;
      for (int64_t k = 0; k < -scale; ++k) power *= 10;
      const uint64_t q = m / power;
      const uint64_t r = m % power;
      whole = static_cast<int64_t>(2 * r > power || (2 * r == power && q % 2 == 1) ? q + 1 : q);
    }
    facts.rounded = negative ? -whole : whole;
  }
  return facts;
}

// The discarded first column: a real that must be a double.
Outcome FirstColumn(const std::string& token) {
  const RealFacts facts = Real(token);
  if (facts.syntax == Outcome::Fails) return Outcome::Fails;
  if (facts.zero) return Outcome::Converts;
  if (facts.significant > 4000) return Outcome::Unknown;  // the digits alone may leave the extended range
  if (facts.order <= 300) return Outcome::Converts;
  if (facts.order >= 311) return Outcome::Fails;
  return Outcome::Unknown;
}

// A value of the floating-point mode: a real whose rounding must lie below 2^63.
Outcome FloatSample(const std::string& token, std::optional<int16_t>& sample) {
  const RealFacts facts = Real(token);
  if (facts.syntax == Outcome::Fails) return Outcome::Fails;
  if (!facts.zero) {
    if (facts.significant > 4000 || facts.order == 19) return Outcome::Unknown;
    if (facts.order >= 20) return Outcome::Fails;
  }
  if (facts.rounded) sample = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(*facts.rounded)));
  return Outcome::Converts;
}

}  // namespace

int ModelFirstLine(const Bytes& text, bool ignore_first_column, std::string& message) {
  std::string line;
  if (text.empty() || text[0] != 26) {
    for (uint8_t c : text) {
      if (c == '\n' || c == '\r') break;
      if (line.size() < 255) line.push_back(static_cast<char>(c));
    }
  }
  if (line.size() >= 128) {
    message = "Too long line no.1";
    return 0;
  }
  if (line.empty()) {
    message = "Too short line no.1";
    return 0;
  }
  const std::string invalid = "Invalid line 1 format - try processing with the first column!";
  const size_t values = Values(line).size();
  if (values == 0) {
    // Blanks and tabs only, judged as ever: the first character and the rest of
    // a first column up to a blank or tab go, then that separator and any
    // blanks after it; what is left counts two columns if it holds a tab, or a
    // blank after its first character.
    if (ignore_first_column) {
      const size_t end = line.find_first_of(" \t", 1);
      if (end == std::string::npos) return message = invalid, 0;
      const size_t rest = line.find_first_not_of(' ', end + 1);
      if (rest == std::string::npos) return message = invalid, 0;
      line.erase(0, rest);
    }
    return line.find('\t') != std::string::npos || line.find(' ', 1) != std::string::npos ? 2 : 1;
  }
  if (ignore_first_column) {
    if (values < 2) return message = invalid, 0;
    return values == 2 ? 1 : 2;
  }
  return values == 1 ? 1 : 2;
}

ModelRun ModelFrames(const Bytes& text, int mode, bool ignore_first_column, int columns) {
  ModelRun run;
  Reading reading(text);
  for (uint64_t frame = 1;; ++frame) {
    if (ignore_first_column) {
      const std::string token = reading.Token();
      const Outcome outcome = token.empty() ? Outcome::Converts : FirstColumn(token);
      if (outcome == Outcome::Unknown) return run;
      if (outcome == Outcome::Fails) {
        run.message = std::string(mode == engine::IntTextToWav ? "Invalid value in line " : "Invalid time value in line ") +
                      std::to_string(frame) + ", or disk error";
        run.known = true;
        return run;
      }
    }
    std::vector<std::optional<int16_t>> samples;
    for (int column = 0; column < columns; ++column) {
      const std::string token = reading.Token();
      std::optional<int16_t> sample;
      Outcome outcome = Outcome::Converts;
      if (token.empty()) {
        sample = 0;
      } else if (mode == engine::IntTextToWav) {
        const std::optional<int32_t> value = IntegerValue(token);
        if (value) sample = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(*value)));
        else outcome = Outcome::Fails;
      } else {
        outcome = FloatSample(token, sample);
      }
      if (outcome == Outcome::Unknown) return run;
      if (outcome == Outcome::Fails) {
        run.message = "Disk error";
        run.known = true;
        return run;
      }
      samples.push_back(sample);
    }
    reading.SkipLine();
    run.samples.insert(run.samples.end(), samples.begin(), samples.end());
    if (reading.AtEnd()) break;
  }
  run.known = true;
  return run;
}

}  // namespace fuzzing
