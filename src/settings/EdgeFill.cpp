/*
 * Turns an edge fill into its text and reads such text back in any letter case. The one text that
 * does not come back is the empty one of Unset: it fails the length check and gives no value.
 */
#include "settings/EdgeFill.h"

#include <cctype>
#include <cstdio>

namespace fyrnel {

std::string edgeFillText(const EdgeFill& fill) {
  switch (fill.kind) {
    case EdgeFillKind::Unset: return {};
    case EdgeFillKind::Blur: return "blur";
    case EdgeFillKind::Inside: return "inside";
    case EdgeFillKind::Colour: break;
  }
  // A hash, six digits and the terminator fill the eight bytes exactly; the mask below keeps a
  // seventh digit from appearing.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(fill.rgb & 0xffffffu));
  return text;
}

std::optional<EdgeFill> parseEdgeFill(const std::string& given) {
  std::string text;
  for (char c : given) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "blur") return EdgeFill{EdgeFillKind::Blur};
  if (text == "inside") return EdgeFill{EdgeFillKind::Inside};
  if (text == "black") return EdgeFill{EdgeFillKind::Colour, 0x000000};
  if (text == "white") return EdgeFill{EdgeFillKind::Colour, 0xffffff};
  if (text == "grey" || text == "gray") return EdgeFill{EdgeFillKind::Colour, 0x808080};
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  // The short form doubles each digit, so "#f80" reads as ff8800.
  if (hex.size() == 3) hex = std::string{hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() != 6) return std::nullopt;
  std::uint32_t rgb = 0;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    rgb = rgb * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
  }
  return EdgeFill{EdgeFillKind::Colour, rgb};
}

}  // namespace fyrnel
