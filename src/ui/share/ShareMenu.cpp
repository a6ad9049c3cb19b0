#include "share/ShareMenu.h"

#include "widgets/Texts.h"

namespace share {

bool prefersWechat(const QStringList& languages) {
  if (languages.isEmpty()) return false;
  const QString& first = languages.front();
  return first.size() > 6 && first.startsWith("zh-Hans");
}

QList<IconGridItem> shareMenuItems(const QStringList& languages) {
  const bool wechat = prefersWechat(languages);
  return {
      {ui::L("Project"), "project.png"},
      {ui::L("Instagram"), "instagram.png"},
      {wechat ? ui::L("Wechat") : ui::L("Facebook"), wechat ? "wechat.png" : "facebook.png"},
      {ui::L("Email"), "mail.png"},
      {ui::L("Photos"), "library.png"},
      {ui::L("More"), "more.png"},
      {ui::L("GIF"), "gif.png"},
      {ui::L("Other App"), "moreapp.png"},
      {ui::L("Join Video"), "join.png"},
  };
}

QString shareMenuTitle(const QString& freeSpace) {
  return QString("%1\n(%2 %3)").arg(ui::L("Save to"), freeSpace, ui::L("storage free"));
}

}  // namespace share
