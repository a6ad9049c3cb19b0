#pragma once
// The file types of the "Save movie…" dialog, one per output type of the
// movie formats (fyrnel::kOutputTypes, in that order), and what a name chosen
// there makes: the name's ending decides the container (the chosen type
// decides only between types of one ending, such as MP4 with H.264 or HEVC,
// and gives its ending to a name without one); PNG frames go into a new
// folder named like the file. Plain functions; any thread.
#include <QString>
#include <QStringList>

#include <optional>

#include "export/MovieFormat.h"

struct MovieSaveChoice {
  int type = 0;    // index in fyrnel::kOutputTypes
  QString path;    // the file to write; for PNG frames the folder to make
  QString frames;  // PNG frames: the pictures' name pattern in that folder ("%05d.png"), else empty
};

// "MP4 (H.264) (*.mp4 *.m4v)" and so on, in the order of the output types.
QStringList movieSaveFilters();
// The index of the type a filter of movieSaveFilters names, -1 for none.
int movieSaveTypeForFilter(const QString& filter);
// Every ending a movie may be saved under, for messages.
QString movieSaveEndings();
// The first ending of the type with its dot (".mp4").
QString movieSaveSuffix(int type);

// What saving under `chosen` with type `type` selected in the dialog writes;
// none, with *error naming the file and the known endings, for an ending no
// type has, and for PNG frames whose folder exists and is not empty (or is a
// file).
std::optional<MovieSaveChoice> movieSaveChoice(const QString& chosen, int type, QString* error);
