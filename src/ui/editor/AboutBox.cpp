/*
 * Shows one fixed credits text, passed through ui::L, in an alert with a single OK button over the
 * given widget.
 */
#include "editor/AboutBox.h"

#include "widgets/Alert.h"
#include "widgets/Texts.h"

namespace editor {

QString aboutText() {
  // The adjacent literals are joined before the call, so ui::L receives one string; each piece has
  // to carry its own trailing space or paragraph break.
  return ui::L(
      "Fyrnel turns face photographs into a morphing video.\n\n"
      "Fyrnel is free software under the GNU General Public License, version 3 or later "
      "(GPL-3.0-or-later), without any warranty. It uses Qt (LGPL-3.0), OpenCV (Apache-2.0), dlib (Boost) "
      "with its 68-point landmark model, trained on the iBUG 300-W data set (not for commercial use), FFmpeg "
      "with x264 and Rubber Band (GPL-2.0-or-later), libheif (LGPL-3.0) and Mesa (MIT); see the NOTICE file.\n\n"
      "Sample photographs: Face Research Lab London Set, DeBruine, L. & Jones, B. (2017), version 5, figshare, "
      "doi:10.6084/m9.figshare.5047666.v5, CC BY 4.0; and webmorphR.stim by L. DeBruine, CC BY 4.0.\n\n"
      "Music: the built-in tracks are composed by Fyrnel's own generator and played with FluidSynth using the "
      "FluidR3_GM sound font by Frank Wen (MIT licence); the sound effects are made with SoX and eSpeak NG; "
      "both are encoded with FFmpeg.");
}

// No button callback is passed, so closing the box triggers nothing here.
void showAbout(QWidget* over) { Alert::show(over, ui::L("About Fyrnel"), aboutText(), {ui::L("OK")}); }

}  // namespace editor
