#pragma once
// The application's fixed palette.
#include <QColor>

class ColorConfig {
 public:
  static QColor topBarColor();          // flat sky blue
  static QColor topBarHighTintColor();  // flat sky blue
  static QColor mainTintColor();        // flat sky blue
  static QColor activeColor();          // flat sky blue
  static QColor topBarTintColor();      // white
  static QColor midBarTintColor();      // white
  static QColor bomBarTintColor();      // white
  static QColor normalColor();          // white
  static int topBarStyle();             // 1: dark bar style
  static QColor midBarColor();          // (42, 46, 58)
  static QColor bomBarColor();          // (26, 29, 36)
  static QColor mainColor();            // (23, 22, 28)
  static QColor settingColor();         // white at 0.7
};
