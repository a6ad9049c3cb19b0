/*
 * Creates the music screens, presents them modally and dismisses whichever one sent a signal.
 */
#include "music/MusicScreens.h"

#include "music/MediaDevices.h"
#include "music/MusicEditScreen.h"
#include "music/MusicListScreen.h"
#include "widgets/Screen.h"

namespace music {

MusicListScreen* openMusicList(Screen* from, const std::optional<fyrnel::MusicSetting>& current) {
  ensureMediaBackend();
  auto* list = new MusicListScreen;
  // Set before presenting, because the list picks its first tab from it when it appears.
  list->setMuobj(current);
  from->presentModal(list);
  return list;
}

MusicEditScreen* openMusicEditor(Screen* from, std::shared_ptr<fyrnel::Project> project) {
  ensureMediaBackend();
  auto* editor = new MusicEditScreen(std::move(project));
  from->presentModal(editor);
  return editor;
}

void closeMusicScreen(QObject* sender, std::function<void()> completion) {
  if (auto* screen = qobject_cast<Screen*>(sender)) {
    screen->dismissModal(std::move(completion));
  } else if (completion) {
    // A sender that is no screen has nothing to dismiss, but the follow-up still runs.
    completion();
  }
}

}  // namespace music
