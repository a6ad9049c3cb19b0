/*
 * Builds the share menu's entries and title; the entries follow one ordered target list, so both
 * lists match by position.
 */
#include "share/ShareMenu.h"

#include "widgets/Texts.h"

namespace share {

QList<ShareIndex> shareMenuTargets() { return {kPhotos, kGif, kEmail, kMore, kProject}; }

QList<IconGridItem> shareMenuItems() {
  QList<IconGridItem> items;
  for (ShareIndex target : shareMenuTargets()) {
    switch (target) {
      case kPhotos: items.push_back({ui::L("Save movie…"), "library.png"}); break;
      case kGif: items.push_back({ui::L("Save GIF…"), "gif.png"}); break;
      case kEmail: items.push_back({ui::L("Email"), "mail.png"}); break;
      case kMore: items.push_back({ui::L("Open with…"), "more.png"}); break;
      case kProject: items.push_back({ui::L("Project"), "project.png"}); break;
      // A listed target without a case gets no entry, which would shift later entries against
      // shareMenuTargets().
      default: break;
    }
  }
  return items;
}

QString shareMenuTitle(const QString& freeSpace) {
  // The multi-argument arg() substitutes in one pass, so a "%1" inside freeSpace stays literal.
  return QString("%1\n(%2 %3)").arg(ui::L("Save to"), freeSpace, ui::L("storage free"));
}

}  // namespace share
