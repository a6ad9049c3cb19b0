#pragma once
// A small pop-up panel with one slider for a time (0.1 to 10 seconds) and
// the label "Adjust time". Every change of the slider is reported at once
// (timeChanged).
#include <QWidget>

class QLabel;
class ValueSlider;

class TimeSliderPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanelHeight = 100;

  TimeSliderPanel(float nnvalue, int nnindex, QWidget* parent = nullptr);

  float nnvalue() const { return nnvalue_; }
  int nnindex() const { return nnindex_; }
  ValueSlider* slider() const { return slider_; }
  QLabel* label() const { return label_; }

  // A change of the slider.
  void onslider();

 signals:
  void timeChanged(float seconds);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  float nnvalue_;
  int nnindex_;
  ValueSlider* slider_;
  QLabel* label_;
};
