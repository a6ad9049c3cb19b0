#pragma once
// "Music": the music list. Five tabs in the tool bar (built-in tracks,
// songs, videos, recordings, joined audio; the last left out with nomulti),
// one row per source with its length and licence badge, a preview of the
// tapped row, add and delete for recordings and joined audio, and apply or
// cancel reported:
//   musicChosen(setting)  apply; music() holds it too (the given one when
//                         nothing was chosen)
//   cancelled()           cancel
// The receiver closes the screen.
//
// Recordings come from the recorder and joined audio from the
// multiple-audio screen (their recorded and joined signals); they are filed
// under Documents/record/ or create/ and selected.
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include <optional>
#include <vector>

#include "audio/MusicSource.h"
#include "audio/MusicSetting.h"
#include "music/MusicCell.h"
#include "strip/ToolBar.h"
#include "widgets/Screen.h"

class MusicPreviewPlayer;
class MusicTableView;
#include <QToolButton>

class MusicListScreen : public Screen {
  Q_OBJECT
 public:
  explicit MusicListScreen(QWidget* parent = nullptr);
  ~MusicListScreen() override;

  // Set before the screen shows.
  void setNomulti(int nomulti) { nomulti_ = nomulti; }
  void setMuobj(const std::optional<fyrnel::MusicSetting>& music);

  int nomulti() const { return nomulti_; }
  int nsel() const { return nsel_; }
  const std::optional<fyrnel::MusicSetting>& music() const { return muobj_; }
  const std::optional<fyrnel::MusicSource>& cursel() const { return cursel_; }
  const std::vector<fyrnel::MusicSource>& ar() const { return ar_; }
  ToolBar* toolbar() const { return toolbar_; }
  MusicTableView* tableView() const { return tableView_; }
  MusicPreviewPlayer* audioplayer() const { return audioplayer_; }
  QToolButton* addButton() const { return btnadd_; }
  QToolButton* deleteButton() const { return btndel_; }

  // Fills the list for the tab the setting's kind names (once; the first
  // appearance does it otherwise).
  void start();
  // Tab t: what a tool-bar tap does.
  void selectTab(int t);
  // A tap on row `ind`: select and preview.
  void doev(int ind);
  void onadd();
  void ondelete();
  void onapply();
  void oncancel();
  // Stops and drops the preview.
  void stopPreview();

  // A new source file: filing index 1 a recording, 2 a joined file (others
  // are ignored); it is filed and selected.
  void fileSource(const QString& path, int filingIndex);
  // A licence badge was tapped: its credit page opens (web addresses only).
  void openCredit(const QString& cc);

  void viewWillAppear() override;
  void viewDidAppear() override;
  void viewWillDisappear() override;

 signals:
  void musicChosen(const fyrnel::MusicSetting& setting);
  void cancelled();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void markTab(int t);
  void fill(int t);
  void reload();
  void configureCell(MusicCell* cell, int row);
  void updateTitleButtons();
  void scrollToSelection(bool animated);
  void showPermissionAlert(int t);
  void requestThumbnail(const fyrnel::MusicSource& item);
  void moveSelection(int step);

  int nomulti_ = 0;
  int nsel_ = -1;
  std::optional<fyrnel::MusicSetting> muobj_;
  std::optional<fyrnel::MusicSource> cursel_;
  std::vector<fyrnel::MusicSource> ar_;
  MusicTableView* tableView_;
  ToolBar* toolbar_;
  MusicPreviewPlayer* audioplayer_ = nullptr;
  QPointer<QWidget> titleButtons_;
  QPointer<QToolButton> btnadd_;
  QPointer<QToolButton> btndel_;
  QHash<QString, QPixmap> thumbs_;
  QSet<QString> thumbsPending_;
  bool started_ = false;
  bool pendingAdd_ = false;
};
