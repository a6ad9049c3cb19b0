/*
 * Mixes fixed colours with ones read from ColorConfig at each call, so callers get the palette's
 * current answer.
 */
#include "widgets/KitStyle.h"

#include <QGuiApplication>

#include "widgets/ColorConfig.h"

namespace kit {

QColor surfaceColor() { return QColor(34, 37, 46); }
QColor raisedColor() { return ColorConfig::midBarColor(); }
QColor pressedColor() { return QColor(62, 67, 82); }
QColor separatorColor() { return QColor(255, 255, 255, 30); }
QColor textColor() { return ColorConfig::normalColor(); }
QColor secondaryTextColor() { return QColor(255, 255, 255, 140); }
QColor destructiveColor() { return QColor(255, 69, 58); }
QColor tintColor() { return ColorConfig::mainTintColor(); }

// Starts from the application's font, so family and style follow it while size and weight are
// replaced.
QFont font(int pixelSize, QFont::Weight weight) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

}  // namespace kit
