#pragma once
// A small pop-up panel with one slider for a time (0.1 to 10 seconds) and
// the label "Adjust time". Every change of the slider is reported to the
// delegate as subevent(slider, nnindex).
#include <QWidget>

#include <functional>

class QLabel;
class ValueSlider;

class SliderViewController : public QWidget {
  Q_OBJECT
 public:
  using EventDelegate = std::function<void(QObject* sender, int index)>;
  static constexpr int kPanelHeight = 100;

  SliderViewController(float nnvalue, int nnindex, EventDelegate delegate, QWidget* parent = nullptr);

  float nnvalue() const { return nnvalue_; }
  int nnindex() const { return nnindex_; }
  ValueSlider* slider() const { return slider_; }
  QLabel* label() const { return label_; }

  // A change of the slider.
  void onslider();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  float nnvalue_;
  int nnindex_;
  EventDelegate delegate_;
  ValueSlider* slider_;
  QLabel* label_;
};
