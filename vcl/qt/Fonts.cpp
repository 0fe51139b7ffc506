#include "vcl/qt/Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <map>
#include <vector>

namespace vcl::qt {
namespace {

// Stand-ins in order of preference. The Liberation fonts share the metrics of
// the fonts they replace, so captions fit their controls as designed.
const std::map<std::string, std::vector<const char*>>& Substitutes() {
  static const std::map<std::string, std::vector<const char*>> table = {
      {"MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "DejaVu Sans"}},
      {"Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
      {"Times New Roman", {"Liberation Serif", "Tinos", "DejaVu Serif"}},
      {"Verdana", {"DejaVu Sans", "Liberation Sans"}},
      {"Trebuchet MS", {"DejaVu Sans", "Liberation Sans"}},
  };
  return table;
}

bool LooksSerif(const std::string& name) {
  // "Sans" outweighs "Serif": "MS Sans Serif" holds both words and has to count as sans.
  bool sans = name.find("Sans") != std::string::npos;
  return !sans && (name.find("Serif") != std::string::npos || name.find("Times") != std::string::npos);
}

}  // namespace

QString ResolveFamily(const std::string& name) {
  QString family = ToQString(name);
  if (QFontDatabase::hasFamily(family)) return family;
  auto found = Substitutes().find(name);
  if (found != Substitutes().end()) {
    for (const char* substitute : found->second) {
      if (QFontDatabase::hasFamily(substitute)) return substitute;
    }
  }
  bool serif = LooksSerif(name);
  QFont generic(serif ? "serif" : "sans-serif");
  generic.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
  // QFontInfo names the family that Qt matched, so the caller gets a concrete name, not the
  // generic alias.
  return QFontInfo(generic).family();
}

QFont ToQFont(const TFont& font) {
  QFont result(ResolveFamily(font.Name));
  // The sign is dropped: -13 and 13 both give 13 pixels. Zero gives 11, since setPixelSize needs a
  // value above zero.
  result.setPixelSize(font.Height < 0 ? -font.Height : (font.Height > 0 ? font.Height : 11));
  result.setBold(font.Bold);
  return result;
}

std::optional<QColor> ToQColor(TColor color) {
  if (color < 0) return std::nullopt;
  // Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString ToQString(const std::string& text) { return QString::fromLocal8Bit(text); }

std::string FromQString(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace vcl::qt
