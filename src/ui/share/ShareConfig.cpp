/*
 * Reads the share addresses from the application's JSON resource, leaving out listed applications
 * without a name but keeping those without an address, for which an empty string is stored.
 */
#include "share/ShareConfig.h"

#include <QJsonArray>

#include "platform/StoredNames.h"
#include "widgets/ResourceJson.h"

ShareConfig ShareConfig::load() {
  ShareConfig config;
  const QJsonObject o = ui::resourceJsonObject(fyrnel::stored::kAppConfigFile);
  config.joinVideoStoreURL = o.value("joinVideoStoreURL").toString();
  for (const QJsonValue& v : o.value("otherApps").toArray()) {
    const QJsonObject app = v.toObject();
    OtherApp entry{app.value("name").toString(), app.value("url").toString()};
    if (!entry.name.isEmpty()) config.otherApps.push_back(entry);
  }
  return config;
}
