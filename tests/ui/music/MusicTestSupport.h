#pragma once
// Shared pieces of the music screen tests: a phone-sized window with a root
// screen to present from, delegates that record what the screens report,
// and sound files made with the ffmpeg tool.
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "audio/MusicSetting.h"
#include "music/MusicEditScreen.h"
#include "music/MusicListScreen.h"
#include "widgets/NavigationStack.h"
#include "widgets/Screen.h"

namespace musictest {

struct Report {
  enum Kind { Done, Cancel } kind;
  QPointer<QObject> sender;
  int index = 0;  // 1 a choice from the music list, 2 an edit
  std::optional<fyrnel::MusicSetting> music;
};

// Records every report; closes the reporting screen like the editor does
// when `closeOnReport` is set. An edited setting is written into the
// project, as the editor's document does.
class Recorder {
 public:
  MusicListScreen* listenTo(MusicListScreen* list);
  MusicEditScreen* listenTo(MusicEditScreen* editor);
  void done(QObject* sender, int ind, const fyrnel::MusicSetting& music);
  void cancel(QObject* sender);
  QList<Report> reports;
  bool closeOnReport = true;
  // Called on a report of a choice or an edit, before the screen closes.
  std::function<void(QObject*, int)> onDone;
};

// A 430 x 932 window (the phone screen) holding a navigation stack.
struct Stage {
  Stage();
  ~Stage();
  QWidget* window = nullptr;
  NavigationStack* stack = nullptr;
  Screen* root = nullptr;
  // The screen the user sees now (top of the newest modal stack).
  Screen* top() const;
  template <class T>
  T* topAs() const {
    return qobject_cast<T*>(top());
  }
};

// Runs the ffmpeg tool; false when it fails.
bool ffmpeg(const QString& args);
// A stereo tone of `hz` lasting `seconds`, encoded by the file's extension.
bool makeTone(const std::filesystem::path& out, double hz, double seconds);
// Second k of the file is a tone of stairHz(k).
bool makeStairs(const std::filesystem::path& out, int seconds);
inline double stairHz(int second) { return 300.0 + 100.0 * second; }
// A short video without sound.
bool makeSilentVideo(const std::filesystem::path& out, double seconds);
// The strongest frequency of the first channel over [t0, t1) (50 Hz - 8 kHz).
double peakFrequency(const std::vector<float>& interleaved, int channels, int rate, double t0, double t1);

// Deletes what deleteLater left behind.
void flushDeletes();
// Delivers a mouse press, moves and a release to the widget.
void drag(QWidget* w, QPointF from, QPointF to, int steps = 4);

}  // namespace musictest
