#pragma once
// The face strip: one thumbnail per face in playing order, then the add
// button and 8 blank cells, in a horizontally scrolling bar.
//
// Cell i lies at x = rightmargin_ + W * i (W = picw_ + leftmargin_ +
// rightmargin_, H = the strip's height); its picture at (leftmargin_,
// topmargin_, picw_, pich_) inside the cell. Tapping a face selects it and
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
#include "strip/FaceStripButton.h"

class QLabel;
class QTimer;
namespace fyrnel {
class Image;
}
class StripDragController;
class FaceStrip;

class FaceStrip : public StripScrollView {
  Q_OBJECT
 public:
  static constexpr int kBlankCount = 8;

  // A strip with that frame: W = height - ind (the height when that is not
  // positive), H = height, nothing selected, the insertion marker hidden.
  static FaceStrip* createTabBar(const QRectF& frame, qreal ind, QWidget* parent = nullptr);
  explicit FaceStrip(QWidget* parent = nullptr);
  ~FaceStrip() override;

  // margin: x = leftmargin_, y = topmargin_, width = rightmargin_,
  // height = fontsize_; imagesize = picw_ x pich_; type = look of every item.
  void setMargin(const QRectF& margin, const QSizeF& imagesize, int type);
  // Sets W, makes the add button and the blank cells, sets the content width.
  void initItem();

  // Appends a face item; selects it when nothing is selected; scrolls the add
  // button into view.
  void addItem(const std::shared_ptr<FaceStripItem>& info);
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
  void dragStart(FaceStripButton* item);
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
  qreal leftMargin() const { return leftmargin_; }
  qreal topMargin() const { return topmargin_; }
  qreal rightMargin() const { return rightmargin_; }
  QSizeF pictureSize() const { return QSizeF(picw_, pich_); }
  int type() const { return type_; }

  int itemCount() const { return itemnum_; }
  // The face items in order.
  const QList<FaceStripButton*>& items() const { return viewarray_; }
  FaceStripButton* itemAt(int index) const;
  FaceStripButton* itemForTag(qint64 tag) const;
  FaceStripButton* itemForObject(const std::shared_ptr<void>& obj) const;
  int indexOf(const FaceStripButton* item) const { return viewarray_.indexOf(item); }
  FaceStripButton* addButton() const { return addButton_; }
  const QList<FaceStripButton*>& blankItems() const { return blankarray_; }
  // The selected face item (none = no selection) and its index (-1).
  FaceStripButton* curItem() const { return curItem_.data(); }
  int curIndex() const;

  // The insertion marker and the item being dragged (none outside a drag).
  QLabel* posview() const { return posview_; }
  FaceStripButton* dragcell() const { return dragcell_.data(); }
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
  int buttonClicked(FaceStripButton* item);
  void listenToTaps(FaceStripButton* item);
  void updateContentSize();
  void scrollItemIntoView(FaceStripButton* item);
  void followDrag();
  FaceStripButton* makeCell(int cell, const QPixmap& picture, qint64 tag);

  qreal picw_ = 55, pich_ = 55;
  qreal topmargin_ = 25, leftmargin_ = 10, rightmargin_ = 10;
  qreal fontsize_ = 2;
  int type_ = 2;
  qreal W_ = 0, H_ = 0;
  qreal curw = 0;
  int itemnum_ = 0;
  QList<FaceStripButton*> viewarray_;
  FaceStripButton* addButton_ = nullptr;
  QList<FaceStripButton*> blankarray_;
  QPointer<FaceStripButton> curItem_;
  QColor txtColor_;
  QLabel* posview_ = nullptr;
  QPointer<FaceStripButton> dragcell_;
  StripDragController* drag_ = nullptr;
  QTimer* timer_ = nullptr;
  bool acceptFiles_ = false;
  QPointF lastDragPos_;  // strip coordinates of the last move, for the drag-follow timer
};
