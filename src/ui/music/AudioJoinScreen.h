#pragma once
// "Add Multiple Audio": collects sources (each picked in a music list
// without its own "Multiple Audio" tab) and joins them, in list order, into
// one audio file ("ao8.m4a" in the temporary folder). Apply closes the
// screen and reports the file's path with joined(path);
// cancel only closes.
#include <QPointer>

#include <optional>
#include <vector>

#include "audio/MusicSource.h"
#include "music/MusicCell.h"
#include "widgets/Screen.h"

class MusicPreviewPlayer;
class MusicTableView;
class QToolButton;

class MusicListScreen;

class AudioJoinScreen : public Screen {
  Q_OBJECT
 public:
  explicit AudioJoinScreen(QWidget* parent = nullptr);
  ~AudioJoinScreen() override;

  const std::vector<fyrnel::MusicSource>& ar() const { return ar_; }
  const std::optional<fyrnel::MusicSource>& cursel() const { return cursel_; }
  QString path() const { return path_; }
  MusicTableView* tableView() const { return tableView_; }
  MusicPreviewPlayer* audioplayer() const { return audioplayer_; }
  bool isJoining() const { return joining_; }

  void onadd();
  void ondelete();
  void onapply();
  void oncancel();
  void doev(int ind);
  void stopPreview();

  // The music list opened by add: its choice joins the list.
  void takeChoice(MusicListScreen* list);

  void viewWillDisappear() override { stopPreview(); }

 signals:
  // The chosen sources were joined into that file.
  void joined(const QString& path);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString path_;
  std::vector<fyrnel::MusicSource> ar_;
  std::optional<fyrnel::MusicSource> cursel_;
  MusicTableView* tableView_;
  QWidget* bottomBar_;
  QToolButton* btndel_;
  QToolButton* btnadd_;
  MusicPreviewPlayer* audioplayer_ = nullptr;
  bool joining_ = false;
};
