#pragma once
// The face strip: one thumbnail per face in playing order, then the add
// button and 8 blank cells, in a horizontally scrolling bar.
//
// Cell i lies at x = m_rightmargin + W * i (W = m_picw + m_leftmargin +
// m_rightmargin, H = the strip's height); its picture at (m_leftmargin,
// m_topmargin, m_picw, m_pich) inside the cell. Tapping a face selects it and
// reports it (faceTapped); tapping the selected face reports it again;
// tapping the add button reports addTapped and never selects it. A face dragged with the mouse
// can be dropped on another slot; an insertion marker shows where it lands
// and the strip scrolls along while the mouse rests near its edges.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <memory>

#include "strip/StripScrollView.h"
#include "strip/TabAddButtonItem.h"

class QLabel;
class QTimer;
namespace fyrnel {
class Image;
}
class StripDragController;
class TabAddBar;

class TabAddBar : public StripScrollView {
  Q_OBJECT
 public:
  static constexpr int kBlankCount = 8;

  // A strip with that frame: W = height - ind (the height when that is not
  // positive), H = height, nothing selected, the insertion marker hidden.
  static TabAddBar* createTabBar(const QRectF& frame, qreal ind, QWidget* parent = nullptr);
  explicit TabAddBar(QWidget* parent = nullptr);
  ~TabAddBar() override;

  // margin: x = m_leftmargin, y = m_topmargin, width = m_rightmargin,
  // height = m_fontsize; imagesize = m_picw x m_pich; type = look of every item.
  void setMargin(const QRectF& margin, const QSizeF& imagesize, int type);
  // Sets W, makes the add button and the blank cells, sets the content width.
  void initItem();

  // Appends a face item; selects it when nothing is selected; scrolls the add
  // button into view.
  void addItem(const std::shared_ptr<TabAddItemInfo>& info);
  // Removes the item of that face. When it was selected, the item now at its
  // index (or the new last item) is selected, or selectionCleared is
  // reported when no face is left.
  void removeItem(const std::shared_ptr<void>& obj);
  void removeAllItem();
  // The item of that face shows the new picture.
  void updateItem(const QPixmap& image, const std::shared_ptr<void>& obj);
  void updateItem(const fyrnel::Image& image, const std::shared_ptr<void>& obj);
  // The item with that tag behaves as if tapped.
  void selectItem(qint64 tag);
  // Moves the add button and blanks behind the last face.
  void reposItem();

  // Drag-and-drop callbacks, driven by the strip's drag controller (positions
  // in content coordinates).
  void dragStart(TabAddButtonItem* item);
  void dragMove(const QPointF& contentPos);
  void dragDrop(const QPointF& contentPos);
  void dragCancel();
  // The mouse left the strip during a drag: the marker hides and the strip
  // stops following until the mouse comes back.
  void dragExit();
  // The slot under content x: int(x / W) limited to 0..number of faces.
  int slotAt(qreal contentX) const;

  // Files dragged in from outside (a file manager): when accepted, the strip
  // takes drops of local files and reports their paths with filesDropped
  // (the editor adds them as faces). Off by default: nothing from outside.
  void setAcceptsFileDrops(bool accept);
  bool acceptsFileDrops() const { return acceptFiles_; }

  // --- State ---
  QColor txtColor() const { return txtColor_; }
  void setTxtColor(const QColor& colour);

  qreal W() const { return W_; }
  qreal H() const { return H_; }
  qreal leftMargin() const { return m_leftmargin; }
  qreal topMargin() const { return m_topmargin; }
  qreal rightMargin() const { return m_rightmargin; }
  QSizeF pictureSize() const { return QSizeF(m_picw, m_pich); }
  int type() const { return m_type; }

  int itemCount() const { return m_itemnum; }
  // The face items in order.
  const QList<TabAddButtonItem*>& items() const { return m_viewarray; }
  TabAddButtonItem* itemAt(int index) const;
  TabAddButtonItem* itemForTag(qint64 tag) const;
  TabAddButtonItem* itemForObject(const std::shared_ptr<void>& obj) const;
  int indexOf(const TabAddButtonItem* item) const { return m_viewarray.indexOf(item); }
  TabAddButtonItem* addButton() const { return addButton_; }
  const QList<TabAddButtonItem*>& blankItems() const { return m_blankarray; }
  // The selected face item (none = no selection) and its index (-1).
  TabAddButtonItem* curItem() const { return curItem_.data(); }
  int curIndex() const;

  // The insertion marker and the item being dragged (none outside a drag).
  QLabel* posview() const { return posview_; }
  TabAddButtonItem* dragcell() const { return dragcell_.data(); }
  StripDragController* dragController() const { return drag_; }
  bool isFollowingDrag() const;

 signals:
  // A face was tapped (also when it was the selected one already); `tag` is
  // its item's tag.
  void faceTapped(const std::shared_ptr<void>& face, qint64 tag);
  // The add button was tapped.
  void addTapped();
  // The selected face was removed and no face is left.
  void selectionCleared();
  // The face at index `from` was dragged to index `to`.
  void faceMoved(int from, int to);
  // Local files were dropped on the strip from outside.
  void filesDropped(const QStringList& paths);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Selection rules for a tapped item; reports the tap; the answer is the
  // item's new mode.
  int buttonClicked(TabAddButtonItem* item);
  void listenToTaps(TabAddButtonItem* item);
  void updateContentSize();
  void scrollItemIntoView(TabAddButtonItem* item);
  void followDrag();
  TabAddButtonItem* makeCell(int cell, const QPixmap& picture, qint64 tag);

  qreal m_picw = 55, m_pich = 55;
  qreal m_topmargin = 25, m_leftmargin = 10, m_rightmargin = 10;
  qreal m_fontsize = 2;
  int m_type = 2;
  qreal W_ = 0, H_ = 0;
  qreal curw = 0;
  int m_itemnum = 0;
  QList<TabAddButtonItem*> m_viewarray;
  TabAddButtonItem* addButton_ = nullptr;
  QList<TabAddButtonItem*> m_blankarray;
  QPointer<TabAddButtonItem> curItem_;
  QColor txtColor_;
  QLabel* posview_ = nullptr;
  QPointer<TabAddButtonItem> dragcell_;
  StripDragController* drag_ = nullptr;
  QTimer* timer_ = nullptr;
  bool acceptFiles_ = false;
  QPointF lastDragPos_;  // strip coordinates of the last move, for the drag-follow timer
};
