#pragma once
// The tool bar: a horizontally scrolling row of icon buttons built from a
// table of up to 200 entries (the editor's eight tools, the music screens'
// rows). Cells are W x H with no insets or spacing.
//
// With tabalign 0 a short table is spread over the window width: each side
// margin grows by trunc(width / count - (m_picw + m_leftmargin +
// m_rightmargin)) / 2 (e.g. eight 25 + 10 + 5 entries on a 375-wide window
// make 46-wide buttons). The spread follows the bar's width when it is
// resized (a wider window spreads the tools further).
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <vector>

#include "strip/SLDButtonItem.h"
#include "strip/SLDItemInfo.h"
#include "strip/StripScrollView.h"

class SLDTabBar;

class SLDBarDelegate {
 public:
  virtual ~SLDBarDelegate() = default;
  // A tap on entry `index` with the entry's tag as ptr; the answer is ignored.
  virtual int barButtonClicked(SLDTabBar* bar, qint64 ptr, int index) = 0;
  // Optional: the picture of entry ind (null = not answered).
  virtual QPixmap barIcon(SLDTabBar* bar, int ind) {
    Q_UNUSED(bar);
    Q_UNUSED(ind);
    return {};
  }
  // Optional: whether entry ind is shown as selected (title colour and dot).
  virtual bool isButtonSelected(SLDTabBar* bar, int ind) {
    Q_UNUSED(bar);
    Q_UNUSED(ind);
    return false;
  }
};

class SLDTabBar : public StripScrollView, public SLDButtonItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxItems = 200;

  // A bar with W = height - ind (the height when that is not positive),
  // H = height, nothing selected (curItem -1).
  static SLDTabBar* createTabBar(const QRectF& frame, qreal ind, QWidget* parent = nullptr);
  explicit SLDTabBar(QWidget* parent = nullptr);

  // margin: x = m_leftmargin, y = m_topmargin, width = m_rightmargin,
  // height = m_fontsize; imagesize = m_picw x m_pich; type = look.
  void setMargin(const QRectF& margin, const QSizeF& imagesize, int type);
  // Shares out spare width (tabalign 0), sets W, copies the entries (at most
  // 200; a negative count is none) and rebuilds the buttons.
  void setItems2(const SLDItemInfo* table, int itemNum);
  void setItems2(const std::vector<SLDItemInfo>& table);
  // Rebuilds every button from the entries (asks the delegate again).
  void reloadData();

  // SLDButtonItemDelegate: tap rules; reports to delegate2 with act 1.
  int buttonClicked(SLDButtonItem* button, int act) override;
  QColor tintColor() override;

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
  SLDBarDelegate* delegate2() const { return delegate2_; }
  // Buttons are made again so that they ask the new delegate.
  void setDelegate2(SLDBarDelegate* delegate);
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
  const SLDItemInfo& entry(int index) const { return m_pinfo[index]; }
  SLDButtonItem* buttonAt(int index) const;
  qreal W() const { return W_; }
  qreal H() const { return H_; }
  qreal leftMargin() const { return m_leftmargin; }
  qreal rightMargin() const { return m_rightmargin; }
  qreal topMargin() const { return m_topmargin; }
  QSizeF pictureSize() const { return QSizeF(m_picw, m_pich); }

 protected:
  void offsetChanged() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void configureButton(int index);
  // Title colour and dot of every button, from the delegate's answers.
  void refreshMarks();
  void applyMarks(int index);
  QPixmap pictureFor(int index);
  bool isOnScreen(int index) const;
  QRectF cellFrame(int index) const;
  // Cells that came into view are made again (their pictures and selection
  // asked for anew), as cells of a collection are.
  void refreshShownCells(bool all);
  void scrollButtonIntoView(const QRectF& frame);

  // The side margins over `width` (tabalign 0 spreads a short table).
  void spreadOver(qreal width);
  qreal baseLeft_ = 10, baseRight_ = 5;  // the margins before spreading
  qreal m_picw = 25, m_pich = 25;
  qreal m_topmargin = 10, m_leftmargin = 10, m_rightmargin = 5;
  qreal m_fontsize = 9;
  int m_type = 7;
  SLDItemInfo m_pinfo[kMaxItems] = {};
  int itemnum_ = 0;
  int tabalign_ = 0;
  int curItem_ = -1;
  qreal W_ = 0, H_ = 0;
  qreal curw = 0;
  qreal iconmargin_ = 0;
  int nocheck_ = 0;
  SLDBarDelegate* delegate2_ = nullptr;
  QColor txtColor_, selTxtColor_;
  QString bundle_;
  QList<QPixmap> iconar_;
  QList<SLDButtonItem*> buttons_;
  // Entries whose cells were on screen at the last look (first..last).
  int shownFirst_ = 0, shownLast_ = -1;
};
