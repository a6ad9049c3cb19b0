#include "music/MusicScreens.h"

#include "music/MediaDevices.h"
#include "music/MuEditController.h"
#include "music/MusicController.h"
#include "widgets/Screen.h"

namespace music {

MusicController* openMusicList(Screen* from, const std::optional<fyrnel::MusicObj>& current) {
  ensureMediaBackend();
  auto* list = new MusicController;
  list->setMuobj(current);
  from->presentModal(list);
  return list;
}

MuEditController* openMusicEditor(Screen* from, std::shared_ptr<fyrnel::FaceProj> project) {
  ensureMediaBackend();
  auto* editor = new MuEditController(std::move(project));
  from->presentModal(editor);
  return editor;
}

void closeMusicScreen(QObject* sender, std::function<void()> completion) {
  if (auto* screen = qobject_cast<Screen*>(sender)) {
    screen->dismissModal(std::move(completion));
  } else if (completion) {
    completion();
  }
}

}  // namespace music
