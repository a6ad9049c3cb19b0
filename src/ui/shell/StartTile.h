#pragma once
// The home screen's entries.
#include <QList>
#include <QString>

#include <cstdint>

struct StartTile {
  QString title;  // English; localised when shown
  QString image;  // picture name (UiImages)
  std::int32_t ind = 0;

  // The six entries in display order: Portrait, Landscape, Headshot,
  // Projects, Sample 1, Sample 2.
  static QList<StartTile> homeEntries();
};
