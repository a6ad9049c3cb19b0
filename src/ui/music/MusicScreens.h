#pragma once
// How the editor opens the music screens (its "Music" tool).
//
//   struct Editor : BarEvent {
//     void bardone(QObject* s, int ind) override {
//       if (ind == 1) project->muobj = music::chosenMusic(s);  // a new choice
//       // ind 2: the project's music was already updated
//       ... mark changed, rebuild the music preview, save ...
//       music::closeMusicScreen(s);
//     }
//     void barcancel(QObject* s) override { music::closeMusicScreen(s); }
//   };
//   music::openMusicList(editorScreen, project->muobj, editor);   // "Select new music"
//   music::openMusicEditor(editorScreen, editor);                  // "Edit music"
//
// Each screen is presented modally over the window in a navigation stack of
// its own.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "audio/MusicObj.h"
#include "music/MusicDelegates.h"
#include "project/FaceProj.h"

class MuEditController;
class MusicController;
class Screen;

namespace music {

// The music list, starting at the tab of the current setting's kind.
MusicController* openMusicList(Screen* from, const std::optional<fyrnel::MusicObj>& current, BarEvent* delegate);
// The music editor for the project's music (the project being edited when
// none is given).
MuEditController* openMusicEditor(Screen* from, BarEvent* delegate,
                                  std::shared_ptr<fyrnel::FaceProj> project = nullptr);
// The setting a music list reported with bardone(sender, 1).
std::optional<fyrnel::MusicObj> chosenMusic(QObject* sender);
// Closes the music screen that reported.
void closeMusicScreen(QObject* sender, std::function<void()> completion = {});

}  // namespace music
