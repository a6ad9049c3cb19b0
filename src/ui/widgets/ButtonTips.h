#pragma once
// Words for the pictures the screens use as buttons, shown as their tool
// tips: a picture alone tells a new user little, its file name nothing.
// Main thread only (the words are translated when asked for).
#include <QString>

namespace ui {

// The localised words for a button showing `picture` (a UiImages name such
// as "share.png"); empty for a picture that is not a button's.
QString pictureTip(const QString& picture);

}  // namespace ui
