#pragma once
// The home screen: six entries in a two-column grid under the title "Fyrnel",
// shown over the editor in a stack of its own (presentHome). Its close button
// ("cancel.png") uncovers the editor as it was; a chosen entry is reported
// with entryChosen and the home screen stays until the receiver closes it.
//
// Keys: arrows move between the tiles, Return / Space choose, Escape closes.
#include <QList>

#include "shell/StartTileView.h"
#include "widgets/Screen.h"

class QScrollArea;

class StartScreen : public Screen {
  Q_OBJECT
 public:
  static constexpr int kMargin = 10;

  // The entries, as entryChosen reports them.
  enum Entry { kPortrait = 0, kLandscape = 1, kHeadshot = 2, kProjects = 3, kSample1 = 4, kSample2 = 5 };

  explicit StartScreen(QWidget* parent = nullptr);

  // Tile size for a view `width` wide on a screen `screenHeight` high.
  static QSize tileSize(int width, int screenHeight);

  QList<StartTileView*> tiles() const { return tiles_; }
  // Acts as a tap on the tile with that `ind`.
  void tap(int ind);

  // The close button: dismisses the home screen.
  void btnapply();

 signals:
  void entryChosen(StartScreen::Entry entry);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void viewDidAppear() override;

 private:
  // A tile was chosen: its entry is reported.
  void tileChosen(const StartTile& item);
  void layoutTiles();
  // Moves the focus for an arrow key (or closes for Escape); false for other keys.
  bool navigate(int key);
  QScrollArea* grid_;
  QWidget* content_;
  QList<StartTileView*> tiles_;
};
