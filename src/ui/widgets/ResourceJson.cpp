/*
 * Loads a JSON resource, checking its size before reading; malformed text parses to a null
 * document and so also ends as the empty object.
 */
#include "widgets/ResourceJson.h"

#include <QFile>
#include <QJsonDocument>

#include "platform/Paths.h"

namespace ui {

QJsonObject resourceJsonObject(const QString& name) {
  QFile file(QString::fromStdString((fyrnel::paths::resourceDir() / name.toStdString()).string()));
  if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  return doc.isObject() ? doc.object() : QJsonObject{};
}

}  // namespace ui
