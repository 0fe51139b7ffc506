/*
 * Turns a refusal by the converter into a sentence about the input file, often with a sox command
 * that writes a new one. HeaderReason picks a helper by message. The format and layout reasons
 * rest on the WavFacts that ReadFacts gathers by walking the file's chunks anew; the size reasons
 * and ShortDataReason take their numbers from ConverterState, which must still hold the failed
 * run's values. WithHint appends the command where SoxDecodes knows the sample format. The chunk
 * indexes in WavFacts are -1 for a chunk not found, so they need a test before use.
 */
#include "cli/WavReasons.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/Messages.h"
#include "engine/WavFormat.h"

namespace cli {
namespace {

using engine::ConverterState;

struct Chunk {
  std::string id;
  int64_t at = 0;  // offset of its tag
  // As the chunk's header declares it; the file may end sooner.
  uint32_t size = 0;
};

// What a WAV file is, read the way most readers read it: chunk by chunk after
// the form type, the fmt chunk wherever it stands.
struct WavFacts {
  // False only when the file could not be opened; a short or foreign file still counts as
  // readable.
  bool readable = false;
  int64_t size = 0;
  std::string magic;  // bytes 0-3
  std::string form;   // bytes 8-11
  std::vector<Chunk> chunks;  // a few dozen at most: enough to say what the file is
  int fmt = -1;               // index in chunks, or -1
  // When set, it is the index of the last entry, since the walk stops at the data chunk.
  int data = -1;
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint16_t sub_tag = 0;  // WAVE_FORMAT_EXTENSIBLE: the first two bytes of the sub-format
};

constexpr uint16_t TagPcm = 1;
constexpr uint16_t TagFloat = 3;
constexpr uint16_t TagExtensible = 0xFFFE;
// The last byte at which the converter still finds the "d" of the data tag.
constexpr int64_t LastDataTagByte = 36 + engine::DataTagSearchLimit - 1;

// Little-endian: starts at the highest byte and shifts each lower one in, so 44 AC 00 00 gives
// 0xAC44, 44100. `bytes` is at most 4, the width of the result.
uint32_t Le(const unsigned char* b, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b[i];
  return value;
}

}  // namespace

std::string Printable(const std::string& bytes) {
  std::string text;
  // Taken as unsigned so that bytes from 0x80 up stay positive: 0xE9 becomes \xE9, which with its
  // terminator fits the buffer.
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

namespace {

WavFacts ReadFacts(const std::string& path) {
  WavFacts facts;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return facts;
  struct stat info {};
  // If this fails, size stays 0 and the loop below finds no chunks.
  if (::fstat(fileno(file), &info) == 0) facts.size = info.st_size;
  facts.readable = true;
  unsigned char head[12] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  facts.magic.assign(reinterpret_cast<char*>(head), got < 4 ? got : 4);
  if (got > 8) facts.form.assign(reinterpret_cast<char*>(head) + 8, got - 8);
  // Starts behind the 12 bytes of 'RIFF', size and form type, and goes on only while a whole
  // 8-byte chunk header fits in the file. The 64-bit position keeps a declared size near 4 GiB
  // from wrapping it.
  for (int64_t at = 12; at + 8 <= facts.size && facts.chunks.size() < 64;) {
    unsigned char header[8];
    if (::fseeko(file, at, SEEK_SET) != 0 || std::fread(header, 1, 8, file) != 8) break;
    Chunk chunk{std::string(reinterpret_cast<char*>(header), 4), at, Le(header + 4, 4)};
    facts.chunks.push_back(chunk);
    // The first fmt chunk counts; later ones are only listed. The file position is just behind the
    // chunk's header here, so the fields can be read without another seek.
    if (chunk.id == "fmt " && facts.fmt < 0) {
      facts.fmt = static_cast<int>(facts.chunks.size()) - 1;
      unsigned char fmt[26] = {};
      const size_t fields = std::fread(fmt, 1, chunk.size < 26 ? chunk.size : 26, file);
      // A field is taken only if all its bytes were read, so a short chunk leaves the rest at 0
      // instead of half a value.
      if (fields >= 2) facts.tag = static_cast<uint16_t>(Le(fmt, 2));
      if (fields >= 4) facts.channels = static_cast<uint16_t>(Le(fmt + 2, 2));
      if (fields >= 8) facts.rate = Le(fmt + 4, 4);
      if (fields >= 16) facts.bits = static_cast<uint16_t>(Le(fmt + 14, 2));
      if (fields >= 26) facts.sub_tag = static_cast<uint16_t>(Le(fmt + 24, 2));
    }
    if (chunk.id == "data") {
      facts.data = static_cast<int>(facts.chunks.size()) - 1;
      break;
    }
    // Chunks are padded to an even length that their size does not count: a size of 5 moves on by
    // 8 + 5 + 1 = 14 bytes.
    at += 8 + int64_t{chunk.size} + (chunk.size & 1);
  }
  std::fclose(file);
  return facts;
}

std::string TagName(uint16_t tag) {
  switch (tag) {
    case TagPcm: return "PCM";
    case 2: return "Microsoft ADPCM";
    case TagFloat: return "IEEE float";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x31: return "GSM 6.10";
    case 0x55: return "MPEG layer 3";
  }
  // A tag without a name is shown as its number, so 0x50 gives "format tag 0x0050".
  char text[24];
  std::snprintf(text, sizeof text, "format tag 0x%04X", tag);
  return text;
}

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "WAVE_FORMAT_EXTENSIBLE, PCM, 2 channels, 24 bits, 48000 Hz".
std::string Format(const WavFacts& facts) {
  // Needs facts.fmt >= 0. The sub-format is named only if the chunk declares the 40 bytes of the
  // full extensible layout.
  std::string kind = facts.tag == TagExtensible
                         ? "WAVE_FORMAT_EXTENSIBLE, " +
                               (facts.chunks[facts.fmt].size >= 40 ? TagName(facts.sub_tag) : "sub-format unknown")
                         : TagName(facts.tag);
  return kind + ", " + Count(facts.channels, "channel", "channels") + ", " + std::to_string(facts.bits) +
         " bits, " + std::to_string(facts.rate) + " Hz";
}

// Whether sox decodes the samples, so that it can write a file the converter takes.
bool SoxDecodes(const WavFacts& facts) {
  // For the extensible tag the sub-format decides, as the outer tag says nothing about the coding.
  // MPEG layer 3 is named by TagName but not accepted here, so such a file gets no command.
  const uint16_t tag = facts.tag == TagExtensible ? facts.sub_tag : facts.tag;
  return tag == TagPcm || tag == TagFloat || tag == 2 || tag == 6 || tag == 7 || tag == 0x11 || tag == 0x31;
}

// A sox command line that writes, next to the input, a file the converter takes.
std::string SoxCommand(const std::string& path, const WavFacts& facts) {
  const bool pcm = facts.tag == TagPcm || (facts.tag == TagExtensible && facts.sub_tag == TagPcm);
  std::string options;
  // Options are added only for what has to change: a 24-bit PCM file with 6 channels gets " -b 16
  // -c 2", an 8-bit stereo one gets neither.
  if (!pcm || (facts.bits != 8 && facts.bits != 16)) options += " -b 16";
  if (facts.channels > 2) options += " -c 2";
  std::string stem = path;
  const size_t slash = stem.rfind('/');
  const size_t dot = stem.rfind('.');
  // Only a dot behind the last slash begins an extension: "a.b/take" keeps its whole name and
  // gives "a.b/take-pcm.wav", while "a.b/take.wav" loses ".wav" first.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
  return "sox " + ShellWord(path) + options + " " + ShellWord(stem + "-pcm.wav");
}

std::string WithHint(const std::string& path, const WavFacts& facts, const std::string& said) {
  if (!SoxDecodes(facts)) return said;
  return said + "; convert it with: " + SoxCommand(path, facts);
}

// The chunks from index `from` up to `to`, not included: "'LIST' (974 bytes), 'bext' (602 bytes)".
std::string ChunkList(const WavFacts& facts, int from, int to) {
  std::string list;
  for (int i = from; i < to; ++i) {
    const Chunk& chunk = facts.chunks[static_cast<size_t>(i)];
    list += (list.empty() ? "'" : ", '") + Printable(chunk.id) + "' (" + Count(chunk.size, "byte", "bytes") + ")";
  }
  return list;
}

std::string EndsInsideHeader(const std::string& path, const WavFacts& facts) {
  return path + " ends after " + Count(static_cast<uint64_t>(facts.size), "byte", "bytes") + ", inside its header";
}

// The tests follow the order of the bytes in the file, so each may rely on what the earlier ones
// found: the magic is compared once 4 bytes exist, the form type once 16 do, and the chunks are
// listed only when fmt is a valid index.
std::string NotWavReason(const std::string& path, const WavFacts& facts) {
  if (facts.size < 4) return EndsInsideHeader(path, facts);
  if (facts.magic == "RIFX") return path + " is a big-endian RIFX file; the converter reads RIFF files";
  if (facts.magic == "RF64") return path + " is an RF64 file; the converter reads RIFF files";
  if (facts.magic != "RIFF") return path + " begins with '" + Printable(facts.magic) + "', not 'RIFF': no WAV file";
  if (facts.size < 16) return EndsInsideHeader(path, facts);
  if (facts.form != "WAVE") return path + " is a RIFF '" + Printable(facts.form) + "' file, not WAVE";
  if (facts.fmt < 0) return path + " has no fmt chunk";
  const std::string before = ChunkList(facts, 0, facts.fmt);
  return WithHint(path, facts,
                  path + ": " + before + " stands before the fmt chunk, which the converter needs right after 'WAVE'");
}

// The caller has made sure that facts.fmt is valid and that the first 16 bytes of fields are in
// the file. A message not handled here gives "".
std::string FormatReason(const std::string& message, const std::string& path, const WavFacts& facts) {
  const Chunk& fmt = facts.chunks[static_cast<size_t>(facts.fmt)];
  const std::string described = path + ": " + Format(facts);
  const std::string_view text = message;
  if (text == engine::MsgPcmOnly) {
    // Here the tag is the accepted one, so the description alone would not show what was wrong;
    // the length of the fmt chunk is named as well.
    if (facts.tag == TagPcm && fmt.size != 16 && fmt.size != 18) {
      return WithHint(path, facts, described + ", in a fmt chunk of " + std::to_string(fmt.size) +
                                       " bytes (16 or 18 taken)");
    }
    return WithHint(path, facts, described);
  }
  if (text == engine::MsgMonoOrStereo) {
    if (facts.channels == 0) return path + ": its fmt chunk gives 0 channels";
    return WithHint(path, facts, described);
  }
  // The rate is held unsigned, so one above the signed 32-bit range is shown as the positive
  // number in the header.
  if (text == engine::MsgInvalidFrequency) {
    return path + ": its fmt chunk gives the sample rate " + std::to_string(facts.rate) +
           (facts.rate == 0 ? "" : ", more than 2147483647");
  }
  if (text == engine::MsgBitsOnly) return WithHint(path, facts, described);
  return "";
}

std::string DataPlaceReason(const std::string& path, const WavFacts& facts) {
  if (facts.data < 0) {
    return path + " has no data chunk; it ends after " + Count(static_cast<uint64_t>(facts.size), "byte", "bytes");
  }
  // With fmt at byte 12 (size 16) and a LIST of 974 bytes at 36, data starts at 36 + 8 + 974 =
  // 1018, and the list names the LIST. If data follows fmt directly, nothing is listed.
  const int after_fmt = facts.fmt + 1;
  std::string said = path + ": its data chunk starts at byte " +
                     std::to_string(facts.chunks[static_cast<size_t>(facts.data)].at);
  if (after_fmt < facts.data) said += ", after " + ChunkList(facts, after_fmt, facts.data);
  said += "; the converter looks for it up to byte " + std::to_string(LastDataTagByte);
  return WithHint(path, facts, said);
}

std::string SizeReason(const std::string& message, const std::string& path) {
  const WavFacts facts = ReadFacts(path);
  if (facts.data >= 0 && facts.size < facts.chunks[static_cast<size_t>(facts.data)].at + 8) {
    return EndsInsideHeader(path, facts);  // the size was judged on the bytes there are
  }
  const auto& state = ConverterState;
  // A negative DataSize is turned back into the unsigned number: -1294967296 is shown as
  // 3000000000.
  const auto data_bytes = static_cast<uint32_t>(state.DataSize);
  const std::string_view text = message;
  if (text == engine::MsgTooLarge || (text == engine::MsgInvalidSampleCount && state.DataSize < 0)) {
    return path + ": " + Count(data_bytes, "byte", "bytes") + " of samples, more than " +
           std::to_string(engine::MaxDataSize) + " (256 MiB); --no-size-limit converts it";
  }
  if (state.DataSize == 0) return path + ": its data chunk is empty";
  // The converter's own minimum: the size, doubled for 16-bit, must pass the channel count.
  const int shift = state.WavBitsPerSample == 16 ? 1 : 0;
  // The smallest size that passes: 3 bytes for 8-bit stereo, 2 for 16-bit stereo or 8-bit mono, 1
  // for 16-bit mono.
  const uint32_t needed = (static_cast<uint32_t>(state.WavChannels) >> shift) + 1;
  return path + ": " + Count(data_bytes, "byte", "bytes") + " of " + std::to_string(state.WavBitsPerSample) + "-bit " +
         (state.WavChannels == 2 ? "stereo" : "mono") + " samples; at least " + std::to_string(needed) +
         " are needed";
}

}  // namespace

// Compares the whole text. A message added to this list also needs a branch in HeaderReason or
// FormatReason, or its reason stays empty.
bool IsHeaderMessage(const std::string& message) {
  for (const char* header : {engine::MsgNotWav, engine::MsgPcmOnly, engine::MsgMonoOrStereo,
                             engine::MsgInvalidFrequency, engine::MsgBitsOnly, engine::MsgNonDataBlocks,
                             engine::MsgInvalidSampleCount, engine::MsgTooLarge}) {
    if (message == header) return true;
  }
  return false;
}

std::string HeaderReason(const std::string& message, const std::string& path) {
  // Handled before the file is read here, because SizeReason reads it itself and can answer from
  // ConverterState even when the file no longer opens.
  if (message == engine::MsgInvalidSampleCount || message == engine::MsgTooLarge) {
    return SizeReason(message, path);
  }
  const WavFacts facts = ReadFacts(path);
  if (!facts.readable) return "";
  // These two come before the fmt check below because they cope with a missing fmt chunk
  // themselves.
  if (message == engine::MsgNotWav) return NotWavReason(path, facts);
  if (message == engine::MsgNonDataBlocks) return DataPlaceReason(path, facts);
  // A file that ends inside its fmt fields was judged on the bytes it has.
  if (facts.fmt < 0 || facts.size < facts.chunks[static_cast<size_t>(facts.fmt)].at + 24) {
    return EndsInsideHeader(path, facts);
  }
  return FormatReason(message, path, facts);
}

std::string ShortDataReason(const std::string& path) {
  struct stat info {};
  const auto promised = static_cast<uint32_t>(ConverterState.DataSize);
  std::string said = path + " ends before the " + Count(promised, "byte", "bytes") + " of samples its header promises";
  // If the length cannot be had, the sentence simply ends without it.
  if (::stat(path.c_str(), &info) == 0) said += " (the file is " + Count(info.st_size, "byte", "bytes") + " long)";
  return said;
}

std::string ShellWord(const std::string& path) {
  // An empty path is not plain, so it comes out as '' and remains a word of its own on the command
  // line.
  bool plain = !path.empty();
  for (unsigned char c : path) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("_./+-:,=@%").find(static_cast<char>(c)) != std::string_view::npos;
    plain = plain && ok;
  }
  if (plain) return path;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the path closes them, adds an
  // escaped quote and opens them again: it's.wav becomes 'it'\''s.wav'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace cli
