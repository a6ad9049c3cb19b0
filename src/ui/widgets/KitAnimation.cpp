/*
 * Decides whether transitions run: a value set by the program wins over the platform's default
 * from then on.
 */
#include "widgets/KitAnimation.h"

#include <QGuiApplication>

#include <optional>

namespace ui {
namespace {
std::optional<bool>& chosen() {
  static std::optional<bool> value;
  return value;
}
}  // namespace

bool animationsEnabled() {
  if (chosen()) return *chosen();
  return QGuiApplication::platformName() != QLatin1String("offscreen");
}

void setAnimationsEnabled(bool enabled) { chosen() = enabled; }

}  // namespace ui
