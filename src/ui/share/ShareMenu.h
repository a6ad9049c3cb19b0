#pragma once
// The share menu's entries. The targets keep their numbers (what the share
// side is told); the desktop menu offers those that exist on a desktop, in
// this order: save the movie, save a GIF, e-mail, open with another
// application, save the project.
#include <QList>
#include <QString>

#include "widgets/IconGridSheet.h"

namespace share {

inline constexpr int kShareMenuTag = 30;
inline constexpr int kLoadMenuTag = 10;

enum ShareIndex {
  kProject = 0,
  kChat = 2,
  kEmail = 3,
  kPhotos = 4,  // "Save movie…": the movie where the user chooses
  kMore = 5,    // "Open with…": the desktop's application for movies
  kGif = 6,     // the GIF options, then where the GIF goes
  kOtherApp = 7,
  kJoinVideo = 8,
};

// The targets of the menu, in the order shown.
QList<ShareIndex> shareMenuTargets();
// Their entries (titles localised), in the same order.
QList<IconGridItem> shareMenuItems();
// "Save to\n(<free> storage free)".
QString shareMenuTitle(const QString& freeSpace);

}  // namespace share
