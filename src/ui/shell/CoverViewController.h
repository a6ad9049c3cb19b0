#pragma once
// The home screen: six entries in a two-column grid under the title "Fyrnel",
// shown by the editor in a stack of its own over itself. Its close button
// ("cancel.png") uncovers the editor as it was; the entries start work
// through the editor (CoverViewControllerDelegate).
//
// Keys: arrows move between the tiles, Return / Space choose, Escape closes.
#include <QList>

#include "shell/CoverItemView.h"
#include "shell/CoverViewControllerDelegate.h"
#include "widgets/Screen.h"

class QScrollArea;

class CoverViewController : public Screen, public CoverItemViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kMargin = 10;

  explicit CoverViewController(CoverViewControllerDelegate* delegate, QWidget* parent = nullptr);

  // Tile size for a view `width` wide on a screen `screenHeight` high.
  static QSize tileSize(int width, int screenHeight);

  QList<CoverItemView*> tiles() const { return tiles_; }
  // Acts as a tap on the tile with that `ind`.
  void tap(int ind);

  // CoverItemViewDelegate.
  void onselcell(const CoverItem& item) override;
  // The close button: dismisses the home screen.
  void btnapply();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void viewDidAppear() override;

 private:
  void layoutTiles();
  // Moves the focus for an arrow key (or closes for Escape); false for other keys.
  bool navigate(int key);
  CoverViewControllerDelegate* delegate_;
  QScrollArea* grid_;
  QWidget* content_;
  QList<CoverItemView*> tiles_;
};
