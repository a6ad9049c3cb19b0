/*
 * Finds a picture by file name and returns it as an icon, a sized pixmap or a recoloured copy.
 * uiIcon does the searching and uiImage renders its result, so both follow the same lookup order.
 * The icon theme is set up only when a name reaches the theme table, and a failed lookup travels
 * on as a null icon or pixmap.
 */
#include "widgets/UiImages.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include "platform/Paths.h"

namespace ui {
namespace {

// Described picture names with an icon-theme equivalent (Breeze is installed).
const QHash<QString, QString>& themeNames() {
  static const QHash<QString, QString> names = {
      {"cancel.png", "dialog-close"},
      {"projecticon.png", "folder-open"},
      {"play.png", "media-playback-start"},
      {"pause.png", "media-playback-pause"},
  };
  return names;
}

// Without a desktop session (offscreen, minimal window managers) Qt knows no
// icon theme: fall back to the Breeze theme the application depends on.
void useInstalledTheme() {
  // The static initialiser runs the setup once per process. Search paths already known keep their
  // place in front, and "hicolor" counts as having no theme, since it is just the common fallback.
  static const bool done = [] {
    QStringList paths = QIcon::themeSearchPaths();
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(':', Qt::SkipEmptyParts)) {
      QString icons = dir + "/icons";
      if (!paths.contains(icons) && QFileInfo(icons).isDir()) paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
      QIcon::setThemeName(QStringLiteral("breeze-dark"));
    }
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    return true;
  }();
  (void)done;
}

QString baseName(const QString& name) {
  QString base = name;
  if (base.endsWith(".png") || base.endsWith(".jpg")) base.chop(4);
  return base;
}

}  // namespace

QIcon uiIcon(const QString& name) {
  // Only a plain file name is accepted, which keeps the lookup inside the ui folder.
  if (name.isEmpty() || name.contains('/') || name.contains("..")) return {};
  QString dir = QString::fromStdString((fyrnel::paths::resourceDir() / "ui").string());
  for (const QString& candidate : {dir + "/" + baseName(name) + ".svg", dir + "/" + name}) {
    if (QFileInfo::exists(candidate)) return QIcon(candidate);
  }
  auto it = themeNames().find(name);
  if (it != themeNames().end()) {
    useInstalledTheme();
    return QIcon::fromTheme(*it);
  }
  return {};
}

QPixmap uiImage(const QString& name, int width, int height) {
  QIcon icon = uiIcon(name);
  if (icon.isNull()) return {};
  return icon.pixmap(QSize(width, height > 0 ? height : width));
}

QPixmap tinted(const QPixmap& picture, const QColor& colour) {
  if (picture.isNull()) return picture;
  QPixmap out = picture;
  QPainter p(&out);
  // SourceIn takes the colour from the fill and multiplies its alpha by the picture's, so
  // transparent pixels stay transparent.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), colour);
  return out;
}

}  // namespace ui
