#pragma once
// How the editor opens the music screens (its "Music" tool). Each screen is
// presented modally over the window in a navigation stack of its own and
// reports with its signals (the list musicChosen / cancelled, the music
// editor musicEdited / cancelled); the receiver closes it (closeMusicScreen).
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "audio/MusicSetting.h"
#include "project/Project.h"

class MusicEditScreen;
class MusicListScreen;
class Screen;

namespace music {

// The music list, starting at the tab of the current setting's kind.
MusicListScreen* openMusicList(Screen* from, const std::optional<fyrnel::MusicSetting>& current);
// The music editor for the project's music (the project being edited when
// none is given).
MusicEditScreen* openMusicEditor(Screen* from, std::shared_ptr<fyrnel::Project> project);
// Closes the music screen that reported.
void closeMusicScreen(QObject* sender, std::function<void()> completion = {});

}  // namespace music
