#pragma once
// An overlay whose content (the sheet) sits at the bottom of the window and
// slides up when it appears; a tap on the dimmed area calls tappedOutside().
// Base of ActionSheet, IconGridSheet and BottomPanel.
#include "widgets/Overlay.h"

class SheetOverlay : public Overlay {
  Q_OBJECT
 public:
  // The sheet holding the content.
  QWidget* sheet() const { return sheet_; }

 protected:
  // `sideMargin` and `bottomMargin` keep the sheet off the window's edges.
  SheetOverlay(QWidget* over, const QColor& dim, int sideMargin, int bottomMargin);
  // The sheet's height for the window's current size (default: its layout's
  // height for the width, at most the window height less 40).
  virtual int sheetHeight(int width) const;
  // The sheet's rectangle in the overlay; by default at the bottom.
  virtual QRect sheetRect() const;

  void layoutContent() override;
  QRect contentRect() const override;
  void animateIn() override;
  void animateOut(std::function<void()> done) override;

 private:
  QWidget* sheet_;
  int sideMargin_;
  int bottomMargin_;
};
