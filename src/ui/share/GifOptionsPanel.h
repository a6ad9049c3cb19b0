#pragma once
// The GIF options: the width (64 to 640, 200 to start), three width presets
// and one button per destination. A destination button has the GIF made (by
// `make`, the movie job of the share side) behind the "Making GIF" overlay
// (over `host`, whose Cancel runs `cancel`), then reports gifMade(destination):
// 7 mail, 8 saving to a file, 9 another application; a GIF that could not be
// made is said in an alert naming the reason, a cancelled one in a notice, and
// neither is reported.
#include <QWidget>

#include <functional>
#include <string>

class QPushButton;
class SegmentedControl;
class ValueSlider;

class GifOptionsPanel : public QWidget {
  Q_OBJECT
 public:
  // How the GIF ended, on the main thread.
  using Done = std::function<void(bool made, bool cancelled, QString why)>;
  // Makes the GIF `width` pixels wide, then calls done once.
  using Maker = std::function<void(int width, Done done)>;
  GifOptionsPanel(QWidget* host, Maker make, std::function<void()> cancel, QWidget* parent = nullptr);

  QPushButton* emailButton = nullptr;  // mail
  QPushButton* saveButton = nullptr;  // save to a file
  QPushButton* otherAppButton = nullptr;  // another application
  ValueSlider* slider = nullptr;
  SegmentedControl* control = nullptr;

  // Asked before a GIF is made for a destination (saving asks where first);
  // false leaves the options as they are.
  std::function<bool(int destination)> beforeMaking;

  // Preset 0: 128, 1: 200, 2: 480; any other index changes nothing.
  void onseg(int index);
  void onemail();
  void onsave();
  void onother();
  // The width a slider value gives: value + 0.5, truncated.
  static int gifWidth(double sliderValue);

  QSize sizeHint() const override { return {320, 300}; }

 signals:
  // The GIF has been made for that destination.
  void gifMade(int destination);

 private:
  void viewDidLoad();
  void makeGif(int destination);
  QWidget* host_;
  Maker make_;
  std::function<void()> cancel_;
};
