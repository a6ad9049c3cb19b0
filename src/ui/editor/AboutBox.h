#pragma once
// The About box: what Fyrnel is and the credits of its sample photographs
// and music.
#include <QString>

class QWidget;

namespace editor {

QString aboutText();
void showAbout(QWidget* over);

}  // namespace editor
