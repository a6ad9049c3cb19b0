#pragma once
// A pop-up panel: a content widget shown over the window, either along the
// bottom edge at full width (sliding up) or centred (growing out of the
// middle). A tap outside the panel or Escape dismisses it; the completion
// runs once the panel is dismissed, whichever way. The panel owns its content
// and deletes it when it goes.
#include <functional>

#include "widgets/SheetOverlay.h"

class BottomPanel : public SheetOverlay {
  Q_OBJECT
 public:
  enum class Style { Bottom, Centered };

  // Bottom: `height` is the content's height (the bottom inset is added under
  // it). Centered: the content keeps its size, or `height` with its width.
  static BottomPanel* show(QWidget* over, QWidget* content, int height, std::function<void()> dismissed = {},
                           Style style = Style::Bottom);
  static BottomPanel* current(QWidget* over);
  // The panel a widget is shown in (null when it is not in one).
  static BottomPanel* containing(QWidget* widget);

  QWidget* content() const { return content_; }
  Style style() const { return style_; }
  // Whether a tap outside dismisses the panel (default true).
  void setDismissOnTapOutside(bool on) { tapOutside_ = on; }

  void dismiss();

 protected:
  int sheetHeight(int width) const override;
  QRect sheetRect() const override;
  void tappedOutside() override;
  void escapePressed() override { dismiss(); }
  void animateIn() override;
  void animateOut(std::function<void()> done) override;
  void layoutContent() override;
  QWidget* initialFocus() override;

 private:
  BottomPanel(QWidget* over, QWidget* content, int height, std::function<void()> dismissed, Style style);
  QWidget* content_;
  int height_;
  Style style_;
  bool tapOutside_ = true;
  std::function<void()> dismissed_;
};
