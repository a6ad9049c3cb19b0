#include "share/ShareConfig.h"

#include <QJsonArray>

#include "widgets/ResourceJson.h"

ShareConfig ShareConfig::load() {
  ShareConfig config;
  const QJsonObject o = ui::resourceJsonObject("config.json");
  config.joinVideoStoreURL = o.value("joinVideoStoreURL").toString();
  for (const QJsonValue& v : o.value("otherApps").toArray()) {
    const QJsonObject app = v.toObject();
    OtherApp entry{app.value("name").toString(), app.value("url").toString()};
    if (!entry.name.isEmpty()) config.otherApps.push_back(entry);
  }
  return config;
}
