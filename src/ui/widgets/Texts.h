#pragma once
// Texts shown on screen are looked up by their English text in the Qt
// translation tables ("Fyrnel" context). The core's texts go through the same
// tables once installQtTranslator has run.
#include <QString>

namespace ui {

QString L(const char* english);
QString L(const QString& english);
// Routes the core's localized() through the Qt translation tables.
void installQtTranslator();

}  // namespace ui
