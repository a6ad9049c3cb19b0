#pragma once
// The share menu's entries: nine targets in a fixed order; the index is what
// the menu reports. Entry 2 is "Wechat" for a Simplified-Chinese first
// language and "Facebook" otherwise; both behave the same.
#include <QList>
#include <QString>
#include <QStringList>

#include "widgets/IconGridSheet.h"

namespace share {

inline constexpr int kShareMenuTag = 30;
inline constexpr int kLoadMenuTag = 10;

enum ShareIndex {
  kProject = 0,
  kInstagram = 1,
  kChat = 2,
  kEmail = 3,
  kPhotos = 4,
  kMore = 5,
  kGif = 6,
  kOtherApp = 7,
  kJoinVideo = 8,
};

// True when the first preferred language is longer than 6 characters and
// begins with "zh-Hans".
bool prefersWechat(const QStringList& languages);
// The nine entries (titles not yet localised; the sheet localises them).
QList<IconGridItem> shareMenuItems(const QStringList& languages);
// "Save to\n(<free> storage free)".
QString shareMenuTitle(const QString& freeSpace);

}  // namespace share
