#pragma once
// The tool bar: a horizontally scrolling row of icon buttons built from a
// table of up to 200 entries (the editor's eight tools, the music screens'
// rows). Cells are W x H with no insets or spacing.
//
// With tabalign 0 a short table is spread over the window width: each side
// margin grows by trunc(width / count - (picw_ + leftmargin_ +
// rightmargin_)) / 2 (e.g. eight 25 + 10 + 5 entries on a 375-wide window
// make 46-wide buttons). The spread follows the bar's width when it is
// resized (a wider window spreads the tools further).
//
// A tap is reported with entryTapped(tag, index). The owner may mark one
// entry as selected (title colour and dot, when a selection colour is set)
// with setMarkedEntry. GUI thread only.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <vector>

#include "strip/ToolBarButton.h"
#include "strip/ToolBarItem.h"
#include "strip/StripScrollView.h"

class ToolBar : public StripScrollView {
  Q_OBJECT
 public:
  static constexpr int kMaxItems = 200;

  // A bar with W = height - ind (the height when that is not positive),
  // H = height, nothing selected (curItem -1).
  static ToolBar* createTabBar(const QRectF& frame, qreal ind, QWidget* parent = nullptr);
  explicit ToolBar(QWidget* parent = nullptr);

  // margin: x = leftmargin_, y = topmargin_, width = rightmargin_,
  // height = fontsize_; imagesize = picw_ x pich_; type = look.
  void setMargin(const QRectF& margin, const QSizeF& imagesize, int type);
  // Shares out spare width (tabalign 0), sets W, copies the entries (at most
  // 200; a negative count is none) and rebuilds the buttons.
  void setEntries(const ToolBarItem* table, int itemNum);
  void setEntries(const std::vector<ToolBarItem>& table);
  // Rebuilds every button from the entries.
  void reloadData();

  // Selects entry `index` as if tapped with act (nothing when out of range).
  void selectItem(int index, int act);
  // The same for the entry with that tag.
  void selectItemPtr(qint64 tag, int act);
  // Like selectItem, but an entry whose tag is 511 passes it to the next one.
  void selectItemSpec(int index, int act);
  // Selection by index for an entry whose button is not on screen.
  void dummyClicked(int index, int act);
  // Redraws the buttons whose entry has that tag.
  void updateItemPtr(qint64 tag);
  // The selected button goes back to mode 0.
  void deSelect();

  // --- Settings ---
  // The entry shown as selected (title colour and dot); -1 = none.
  int markedEntry() const { return marked_; }
  void setMarkedEntry(int index);
  int nocheck() const { return nocheck_; }
  void setNocheck(int nocheck) { nocheck_ = nocheck; }
  int tabalign() const { return tabalign_; }
  void setTabalign(int tabalign) { tabalign_ = tabalign; }
  qreal iconmargin() const { return iconmargin_; }
  void setIconmargin(qreal margin);
  QColor txtColor() const { return txtColor_; }
  void setTxtColor(const QColor& colour);
  QColor selTxtColor() const { return selTxtColor_; }
  void setSelTxtColor(const QColor& colour);
  // Resource folder name ("newui" -> <resources>/newui.bundle/<icon>).
  QString bundle() const { return bundle_; }
  void setBundle(const QString& bundle);
  // Pictures by index, overriding the entries' names.
  void setIconar(const QList<QPixmap>& pictures);

  // --- State ---
  int curItem() const { return curItem_; }
  int itemnum() const { return itemnum_; }
  const ToolBarItem& entry(int index) const { return pinfo_[index]; }
  ToolBarButton* buttonAt(int index) const;
  qreal W() const { return W_; }
  qreal H() const { return H_; }
  qreal leftMargin() const { return leftmargin_; }
  qreal rightMargin() const { return rightmargin_; }
  qreal topMargin() const { return topmargin_; }
  QSizeF pictureSize() const { return QSizeF(picw_, pich_); }

 signals:
  // Entry `index` (with its tag) was tapped or selected with act 1. With
  // nocheck 0 a second tap on the selected entry is not reported (except for
  // the tags 511 and 767).
  void entryTapped(qint64 tag, int index);

 protected:
  void offsetChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Tap rules: selects the button's entry, scrolls it into view and reports
  // it when act is 1.
  void buttonClicked(ToolBarButton* button, int act);
  void configureButton(int index);
  // Title colour and dot of every button, from the marked entry.
  void refreshMarks();
  void applyMarks(int index);
  QPixmap pictureFor(int index);
  bool isOnScreen(int index) const;
  QRectF cellFrame(int index) const;
  // Cells that came into view are made again, as cells of a collection are.
  void refreshShownCells(bool all);
  void scrollButtonIntoView(const QRectF& frame);

  // The side margins over `width` (tabalign 0 spreads a short table).
  void spreadOver(qreal width);
  qreal baseLeft_ = 10, baseRight_ = 5;  // the margins before spreading
  qreal picw_ = 25, pich_ = 25;
  qreal topmargin_ = 10, leftmargin_ = 10, rightmargin_ = 5;
  qreal fontsize_ = 9;
  int type_ = 7;
  ToolBarItem pinfo_[kMaxItems] = {};
  int itemnum_ = 0;
  int tabalign_ = 0;
  int curItem_ = -1;
  qreal W_ = 0, H_ = 0;
  qreal curw = 0;
  qreal iconmargin_ = 0;
  int nocheck_ = 0;
  int marked_ = -1;
  QColor txtColor_, selTxtColor_;
  QString bundle_;
  QList<QPixmap> iconar_;
  QList<ToolBarButton*> buttons_;
  // Entries whose cells were on screen at the last look (first..last).
  int shownFirst_ = 0, shownLast_ = -1;
};
