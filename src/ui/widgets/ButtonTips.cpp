/*
 * Maps a button picture's file name to a short phrase by walking a fixed table, and translates the
 * phrase on each call, so the table itself holds only English keys.
 */
#include "widgets/ButtonTips.h"

#include "widgets/Texts.h"

namespace ui {

QString pictureTip(const QString& picture) {
  struct Tip {
    const char* picture;
    const char* words;
  };
  static constexpr Tip tips[] = {
      // Title bars.
      {"projecticon.png", "Projects"},
      {"share.png", "Share"},
      {"cancel.png", "Cancel"},
      {"sacancel.png", "Close"},
      {"saadd.png", "New project"},
      {"ok2.png", "Done"},
      {"portrait.png", "Portrait mode"},
      {"landscape.png", "Landscape mode"},
      {"face1.png", "Headshot mode"},
      {"face2.png", "Face mode"},
      // The editor's tool bar and face strip.
      {"crop.png", "Crop"},
      {"slow.png", "Keep and transform time"},
      {"capture.png", "Capture a frame"},
      {"music.png", "Music"},
      {"edit.png", "Edit points"},
      {"flip.png", "Mirror"},
      {"delete.png", "Delete face"},
      {"settings.png", "Settings"},
      {"plus.png", "Add photos"},
      // Projects and music.
      {"delproj.png", "Delete project"},
      {"editproj.png", "Open project"},
      {"delete2.png", "Delete"},
      {"add.png", "Add"},
      {"playgo.png", "Play"},
      {"pause.png", "Pause"},
  };
  for (const Tip& tip : tips) {
    // The whole name must match, including case and extension: "delete.png" gives the face
    // wording, "delete2.png" the plain one, and "delete" nothing. A new picture needs its own
    // entry to get a tip.
    if (picture == QLatin1String(tip.picture)) return L(tip.words);
  }
  return {};
}

}  // namespace ui
