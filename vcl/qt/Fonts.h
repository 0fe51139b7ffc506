// Fonts and colours of the components as Qt sees them.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <string>

#include "vcl/Controls.h"

namespace vcl::qt {

// The installed family that stands in for a font name: the name itself when it
// is installed, else its closest metric or look-alike ("Arial" -> "Liberation
// Sans", "Times New Roman" -> "Liberation Serif"), else the system's sans or
// serif family.
QString ResolveFamily(const std::string& name);

// A TFont at its pixel height (negative Height: character height in pixels at
// 96 dpi; Qt scales device-independent pixels with the screen).
QFont ToQFont(const TFont& font);

// An explicit colour, or nothing for the system's colours (clWindowText, clBtnFace...).
std::optional<QColor> ToQColor(TColor color);

// Texts of the core are bytes in the system's 8-bit encoding.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

}  // namespace vcl::qt
