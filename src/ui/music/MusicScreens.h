#pragma once
// How the editor opens the music screens (its "Music" tool). Each screen is
// presented modally over the window in a navigation stack of its own and
// reports with its signals (the list musicChosen / cancelled, the music
// editor musicEdited / cancelled); the receiver closes it (closeMusicScreen).
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "audio/MusicObj.h"
#include "project/FaceProj.h"

class MuEditController;
class MusicController;
class Screen;

namespace music {

// The music list, starting at the tab of the current setting's kind.
MusicController* openMusicList(Screen* from, const std::optional<fyrnel::MusicObj>& current);
// The music editor for the project's music (the project being edited when
// none is given).
MuEditController* openMusicEditor(Screen* from, std::shared_ptr<fyrnel::FaceProj> project);
// Closes the music screen that reported.
void closeMusicScreen(QObject* sender, std::function<void()> completion = {});

}  // namespace music
