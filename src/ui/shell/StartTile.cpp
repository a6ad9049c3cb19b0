/*
 * Supplies the fixed list of home entries; each `ind` equals its StartScreen::Entry value.
 */
#include "shell/StartTile.h"

QList<StartTile> StartTile::homeEntries() {
  return {
      {"Portrait", "portrait.png", 0},   {"Landscape", "landscape.png", 1}, {"Headshot", "face1.png", 2},
      {"Projects", "projecticon.png", 3}, {"Sample 1", "sample1.png", 4},   {"Sample 2", "sample2.png", 5},
  };
}
