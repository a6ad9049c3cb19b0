#include "editor/AppLinks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Paths.h"

namespace editor {

AppLinks appLinks() {
  AppLinks links;
  QFile file(QString::fromStdString((fyrnel::paths::resourceDir() / "config.json").string()));
  if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) return links;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  if (!doc.isObject()) return links;
  const QJsonObject o = doc.object();
  links.storeURL = o.value("storeURL").toString();
  links.rateURL = o.value("rateURL").toString();
  links.privacyURL = o.value("privacyURL").toString();
  links.supportEmail = o.value("supportEmail").toString();
  return links;
}

}  // namespace editor
