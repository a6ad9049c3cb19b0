#pragma once
// JSON files shipped in the resource folder (config.json and the like).
#include <QJsonObject>
#include <QString>

namespace ui {

// The top-level object of the resource file, or an empty object when the file
// is missing, larger than 1 MB or not a JSON object.
QJsonObject resourceJsonObject(const QString& name);

}  // namespace ui
