/*
 * Turns a name and a type picked in the save dialog into a description of what to write. The table
 * of output types is the single source: filters, endings and suffixes are read from it in index
 * order, so a filter's position is its type index. movieSaveChoice settles the type, then passes
 * picture types to framesChoice for a folder and a name pattern. The disk is looked at, but
 * nothing is created on it.
 */
#include "share/MovieSaveTypes.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

#include "widgets/Texts.h"

namespace {

constexpr int kTypes = static_cast<int>(std::size(fyrnel::kOutputTypes));

QStringList endingsOf(int type) {
  return QString::fromLatin1(fyrnel::kOutputTypes[type].extensions).split(' ', Qt::SkipEmptyParts);
}

// The folder the frames of `file` go into, and their pattern there.
std::optional<MovieSaveChoice> framesChoice(const QFileInfo& file, int type, QString* error) {
  // Leaves *error alone on success, and skips it when the caller passes null.
  MovieSaveChoice choice;
  choice.type = type;
  if (fyrnel::containerForName(file.filePath().toStdString()) == fyrnel::MovieContainer::Pictures) {
    // A name with a frame number field: the pictures go beside it, in its folder.
    choice.path = file.absolutePath();
    choice.frames = file.fileName();
    return choice;
  }
  // Just the last ending is dropped, so "trip.v2.png" gives the folder "trip.v2" beside it.
  const QString folder = QDir(file.absolutePath()).filePath(file.completeBaseName());
  const QFileInfo there(folder);
  // An existing empty folder is accepted. Hidden entries count as content, so frames are not mixed
  // into a folder that merely looks empty.
  if (there.exists() && (!there.isDir() || !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))) {
    if (error != nullptr) {
      *error = ui::L("The frames of %1 go into the folder %2, which %3. Choose another name.")
                   .arg(file.fileName(), folder,
                        there.isDir() ? ui::L("already holds files") : ui::L("is the name of a file"));
    }
    return std::nullopt;
  }
  choice.path = folder;
  choice.frames = "%05d.png";
  return choice;
}

}  // namespace

QStringList movieSaveFilters() {
  QStringList filters;
  for (int i = 0; i < kTypes; ++i) {
    QStringList patterns;
    for (const QString& ending : endingsOf(i)) patterns << "*." + ending;
    filters << QString("%1 (%2)").arg(ui::L(fyrnel::kOutputTypes[i].label), patterns.join(' '));
  }
  return filters;
}

int movieSaveTypeForFilter(const QString& filter) {
  const QStringList filters = movieSaveFilters();
  // Compares the whole translated text, so the filter must come from movieSaveFilters under the
  // same language.
  return static_cast<int>(filters.indexOf(filter));
}

QString movieSaveEndings() {
  QStringList all;
  for (int i = 0; i < kTypes; ++i) {
    for (const QString& ending : endingsOf(i)) {
      // Types may share an ending; it is listed once, where it first appears.
      if (!all.contains("." + ending)) all << "." + ending;
    }
  }
  return all.join(", ");
}

QString movieSaveSuffix(int type) {
  if (type < 0 || type >= kTypes) type = 0;
  return "." + endingsOf(type).value(0);
}

std::optional<MovieSaveChoice> movieSaveChoice(const QString& chosen, int type, QString* error) {
  if (type < 0 || type >= kTypes) type = 0;
  QFileInfo file(chosen);
  QString ending = file.suffix().toLower();
  if (ending.isEmpty()) {
    // The name "holiday" with a type whose first ending is mp4 becomes "holiday.mp4", and goes
    // through the same check as a typed ending.
    file.setFile(chosen + movieSaveSuffix(type));
    ending = movieSaveSuffix(type).mid(1);
  }
  int picked = -1;
  // The selected type is tried first because several types can own one ending; the search below
  // would stop at the lowest index and lose the user's selection.
  if (endingsOf(type).contains(ending)) {
    picked = type;
  } else {
    for (int i = 0; i < kTypes && picked < 0; ++i) {
      if (endingsOf(i).contains(ending)) picked = i;
    }
  }
  if (picked < 0) {
    if (error != nullptr) {
      *error = ui::L("Fyrnel cannot tell what to write as %1. Give a name ending in %2.")
                   .arg(file.fileName(), movieSaveEndings());
    }
    return std::nullopt;
  }
  if (fyrnel::kOutputTypes[picked].container == fyrnel::MovieContainer::Pictures) {
    return framesChoice(file, picked, error);
  }
  MovieSaveChoice choice;
  choice.type = picked;
  choice.path = file.absoluteFilePath();
  return choice;
}
