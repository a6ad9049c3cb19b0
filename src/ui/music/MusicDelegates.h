#pragma once
// The small protocols by which the music screens report to whoever opened
// them.
//
//   BarEvent         bardone(sender, ind) / barcancel(sender): the music list
//                    (ind 1, a new choice in its muobj()) and the music editor
//                    (ind 2, the project's music already updated) report to
//                    the editor; a multiple-audio screen receives the result
//                    of the music list it opened this way.
//   SubEventDelegate subevent(obj, index): the recorder reports index 1 with
//                    the recording's path, the multiple-audio screen index 2
//                    with the joined file's path, the trim screen index 10
//                    with itself.
#include <QObject>
#include <QString>
#include <QVariant>

class BarEvent {
 public:
  virtual ~BarEvent() = default;
  virtual void bardone(QObject* sender, int ind) = 0;
  virtual void barcancel(QObject* sender) = 0;
};

class SubEventDelegate {
 public:
  virtual ~SubEventDelegate() = default;
  // `obj` holds a QString (a file path) or a QObject* (the sending screen).
  virtual void subevent(const QVariant& obj, int index) = 0;
};

namespace music {

// Indices of subevent.
constexpr int kRecordedIndex = 1;
constexpr int kJoinedIndex = 2;
constexpr int kTrimmedIndex = 10;
// Indices of bardone.
constexpr int kMusicChosen = 1;
constexpr int kMusicEdited = 2;

inline QVariant senderVariant(QObject* sender) { return QVariant::fromValue(sender); }

}  // namespace music
