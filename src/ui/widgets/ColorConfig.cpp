/*
 * Returns constant colours by role, with the blue and white roles drawn from two shared helpers so
 * that one edit changes a whole group.
 */
#include "widgets/ColorConfig.h"

namespace {
// Flat sky blue.
QColor skyBlue() { return QColor(52, 152, 219); }
QColor white() { return QColor(255, 255, 255); }
}  // namespace

QColor ColorConfig::topBarColor() { return skyBlue(); }
QColor ColorConfig::topBarHighTintColor() { return skyBlue(); }
QColor ColorConfig::mainTintColor() { return skyBlue(); }
QColor ColorConfig::activeColor() { return skyBlue(); }
QColor ColorConfig::topBarTintColor() { return white(); }
QColor ColorConfig::midBarTintColor() { return white(); }
QColor ColorConfig::bomBarTintColor() { return white(); }
QColor ColorConfig::normalColor() { return white(); }
int ColorConfig::topBarStyle() { return 1; }
QColor ColorConfig::midBarColor() { return QColor(42, 46, 58); }
QColor ColorConfig::bomBarColor() { return QColor(26, 29, 36); }
QColor ColorConfig::mainColor() { return QColor(23, 22, 28); }
// Alpha 178 of 255 is about 0.7. Style sheets need name(QColor::HexArgb) here, as plain name()
// loses the alpha.
QColor ColorConfig::settingColor() { return QColor(255, 255, 255, 178); }
