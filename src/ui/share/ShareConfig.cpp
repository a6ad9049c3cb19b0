#include "share/ShareConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Paths.h"

ShareConfig ShareConfig::load() {
  ShareConfig config;
  QFile file(QString::fromStdString((fyrnel::paths::resourceDir() / "config.json").string()));
  if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) return config;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  if (!doc.isObject()) return config;
  const QJsonObject o = doc.object();
  config.joinVideoStoreURL = o.value("joinVideoStoreURL").toString();
  for (const QJsonValue& v : o.value("otherApps").toArray()) {
    const QJsonObject app = v.toObject();
    OtherApp entry{app.value("name").toString(), app.value("url").toString()};
    if (!entry.name.isEmpty()) config.otherApps.push_back(entry);
  }
  return config;
}
