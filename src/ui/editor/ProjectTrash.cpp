#include "editor/ProjectTrash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "project/ProjectStore.h"
#include "widgets/Texts.h"

namespace editor {

bool moveProjectToTrash(const fyrnel::ProjectStore& store, const std::string& name, QString* why) {
  const std::vector<std::filesystem::path> files = store.filesOf(name);
  if (files.empty()) {
    if (why != nullptr) *why = ui::L("The project has no files to delete.");
    return false;
  }
  // Qt makes the trash's folders but not the data folder above them (a new
  // account may not have ~/.local/share yet).
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  for (const std::filesystem::path& file : files) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.moveToTrash()) {
      if (why != nullptr) *why = ui::L("%1 could not be moved to the trash: %2").arg(f.fileName(), f.errorString());
      return false;
    }
  }
  return true;
}

}  // namespace editor
