// The editor's view set-up and layout.
#include "editor/CaptureViewController.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>

#include "editor/EditorTitleView.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "editor/TimeTexts.h"
#include "export/VShare.h"
#include "faces/FaceLibViewController.h"  // FaceAdder.h needs both screens complete
#include "faces/ResultViewController.h"
#include "faces/FaceAdder.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"
#include "widgets/ColorConfig.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/Vel1Device.h"

namespace {

// Builds the editor's screen and keeps its parts in place. The constructor runs viewDidLoad, which
// reads the settings, makes the project record, creates the morph view and the controls that
// report back to the editor, and posts the loading of the cover for later. The bars are stacked
// from the bottom up, each frame derived from the one beneath it, and the morph takes the room
// that is left. A resize moves the bars at once but reframes the morph through a short timer. A
// guarded static pointer gives access to the editor made last.
QPointer<CaptureViewController>& theEditor() {
  static QPointer<CaptureViewController> editor;
  return editor;
}

// Size of the play sign laid over the morph.
constexpr int kPlaySignSize = 72;

}  // namespace

// Null before an editor has been made and again after it is destroyed.
CaptureViewController* CaptureViewController::mainCapture() { return theEditor().data(); }

CaptureViewController::CaptureViewController(QWidget* parent) : Screen(parent) { viewDidLoad(); }

CaptureViewController::~CaptureViewController() {
  // The morph view is a child widget, which Qt deletes only after this class's members are gone.
  // Clearing the delegate keeps the player from calling into a half-destroyed editor.
  if (glView != nullptr) {
    glView->player().pause();
    glView->player().setDelegate(nullptr);
  }
  // If a newer editor has registered itself meanwhile, its entry is left alone.
  if (theEditor() == this) theEditor() = nullptr;
}

std::shared_ptr<const std::vector<fyrnel::FaceRef>> CaptureViewController::faceList() const {
  // Aliases the project record, so the list lives exactly as long as it.
  return std::shared_ptr<const std::vector<fyrnel::FaceRef>>(prj, &prj->ar);
}

// ---- layout -----------------------------------------------------------------

int CaptureViewController::stripHeight() { return Vel1Device::devType() == 1 ? 60 : 100; }

// Fits the morph into the height f that remains above the bars. Take w = 400 and f = 500: screen
// mode 1 gives 400 x 225 at y 137.5, mode 2 gives 281.25 x 500 at x 59.375, and the other modes
// give a 400 x 400 square at y 50. Rounding to whole pixels comes last.
QRect CaptureViewController::glRectFor(int screenmode, int W, int H, int s, int n, int b, int strip) {
  const double f = H - s - n - b - strip - kToolBarHeight - kSliderBarHeight;
  const double w = W;
  double x = 0, y = 0, width = 0, height = 0;
  if (screenmode == 1) {
    width = w;
    height = w * 9.0 / 16.0;
    y = (f - height) / 2;
  } else if (screenmode == 2) {
    const double g = f * 9.0 / 16.0;
    x = (w - g) / 2;
    width = g;
    height = f;
  } else if (w > f) {
    x = (w - f) / 2;
    width = f;
    height = f;
  } else {
    y = (f - w) / 2;
    width = w;
    height = w;
  }
  return QRectF(x, y, width, height).toRect();
}

QRect CaptureViewController::GetGLRect() const {
  const QRect screen = Vel1Device::screenRect();
  return glRectFor(settings_.screenMode, screen.width(), screen.height(), layout::statusBarHeight(),
                   layout::navBarHeight(), layout::bottomInset(), stripHeight());
}

QRect CaptureViewController::stripFrame() const {
  const QRect screen = Vel1Device::screenRect();
  const int strip = stripHeight();
  // The y is counted from below the status and navigation bars, so their heights are taken off
  // too. With a screen height of 800, a strip of 100, bars of 20 and 44 and no inset, the strip
  // starts at 636.
  const int y = screen.height() - strip - layout::statusBarHeight() - layout::bottomInset() - layout::navBarHeight();
  return QRect(0, y, screen.width(), strip);
}

QRect CaptureViewController::toolBarFrame() const {
  const QRect s = stripFrame();
  return QRect(0, s.y() - kToolBarHeight, s.width(), kToolBarHeight);
}

QRect CaptureViewController::sliderBarFrame() const {
  const QRect t = toolBarFrame();
  return QRect(0, t.y() - kSliderBarHeight, t.width(), kSliderBarHeight);
}

// ---- view set-up --------------------------------------------------------------

void CaptureViewController::viewDidLoad() {
  setObjectName("CaptureViewController");
  theEditor() = this;
  // Read before anything is built, because the project's modes, the morph's rectangle and the
  // player all depend on these settings.
  settings_ = fyrnel::readMorphSettings(fyrnel::Preferences::standard());
  const bool smallPhone = Vel1Device::devType() == 1;
  setStyleSheet("CaptureViewController { background: black; }");

  // A new editor has nothing to save yet.
  psaved = 1;
  prj = std::make_shared<fyrnel::FaceProj>();
  syncProjectModes();

  glView = new MorphPlayerView(GetGLRect(), Vel1Device::scale(), settings_, this);
  glView->setObjectName("glView");
  glView->player().setDelegate(this);
  lastGLRect_ = GetGLRect();

  tabbar = TabAddBar::createTabBar(QRectF(stripFrame()), 0, this);
  tabbar->setObjectName("tabbar");
  tabbar->setMargin(QRectF(10, 25, 10, 2), smallPhone ? QSizeF(15, 15) : QSizeF(55, 55), 2);
  tabbar->setAutoFillBackground(true);
  tabbar->setStyleSheet("background: black;");
  tabbar->setDelegate2(this);
  tabbar->initItem();

  buildToolBar();
  buildSliderBar();

  // Made after the morph view and before the hint: over the one, under the other.
  imagePlay = new QLabel(this);
  imagePlay->setObjectName("imagePlay");
  imagePlay->setAlignment(Qt::AlignCenter);
  imagePlay->setPixmap(ui::tinted(ui::uiImage("play.png", kPlaySignSize), QColor(255, 255, 255, 220)));
  // The sign lies over the morph, so taps have to pass through it to reach the view below.
  imagePlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  imagePlay->setGeometry(glView->geometry());

  setTitle(ui::L("Fyrnel"));
  setLeftButton(BarButton{QString(), "projecticon.png", [this] { loadback(); }});
  auto* titleView = new EditorTitleView(ui::L("Fyrnel"));
  connect(titleView, &EditorTitleView::modeTapped, this, [this] { facemode(); });
  setTitleView(titleView);
  setRightButton(BarButton{QString(), "share.png", [this] { share(); }});
  updateModeBtn();

  // These are only paths; no file is created here.
  const std::filesystem::path tmp = fyrnel::paths::tempDir();
  outvideo = (tmp / "video.mp4").string();
  outgif = (tmp / "out.gif").string();
  outpng = (tmp / "out.png").string();

  tipview = new QLabel(this);
  tipview->setObjectName("tipview");
  tipview->setAlignment(Qt::AlignCenter);
  tipview->setStyleSheet("background: black;");
  auto* caption = new QLabel(ui::L("Tap + to add face photos"), tipview);
  caption->setObjectName("tipCaption");
  caption->setAlignment(Qt::AlignCenter);
  caption->setStyleSheet("color: rgb(200, 200, 200); font-size: 16px; background: transparent;");
  // Shows or hides both the hint and the tool bar, so it can run only once both exist.
  showTip(1);

  buildShortcuts();
  makeFaceAdder();

  reframeTimer_ = new QTimer(this);
  reframeTimer_->setSingleShot(true);
  // Each further size change restarts the timer, so the morph is reframed once, 120 ms after the
  // last one, instead of clearing its cache at every step of a resize.
  reframeTimer_->setInterval(120);
  connect(reframeTimer_, &QTimer::timeout, this, [this] { reframeGL(); });

  relayout();
  QPointer<CaptureViewController> self(this);
  // Posted so that the cover loads after the constructor has returned. The editor can be destroyed
  // before that, hence the guarded pointer.
  fyrnel::dispatch::postMain([self] {
    if (!self) return;
    self->loadcover();
  });
}

void CaptureViewController::buildToolBar() {
  toolbar = SLDTabBar::createTabBar(QRectF(toolBarFrame()), 0, this);
  toolbar->setObjectName("toolbar");
  toolbar->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
  toolbar->setTxtColor(Qt::white);
  // Each tag comes back as ptr in barButtonClicked, so a new tool also needs a case there; an
  // unknown tag is ignored.
  const std::vector<SLDItemInfo> tools = {
      SLDItemInfo::make("Crop", "crop.png", kToolCrop),       SLDItemInfo::make("Slow", "slow.png", kToolSlow),
      SLDItemInfo::make("Capture", "capture.png", kToolCapture), SLDItemInfo::make("Music", "music.png", kToolMusic),
      SLDItemInfo::make("Edit", "edit.png", kToolEdit),       SLDItemInfo::make("Flip", "flip.png", kToolFlip),
      SLDItemInfo::make("Delete", "delete.png", kToolDelete), SLDItemInfo::make("Setting", "settings.png", kToolSetting),
  };
  toolbar->setItems2(tools);
  toolbar->setAutoFillBackground(true);
  QPalette pal = toolbar->palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
  toolbar->setPalette(pal);
  toolbar->setNocheck(1);
  toolbar->setDelegate2(this);
}

void CaptureViewController::buildSliderBar() {
  const QRect frame = sliderBarFrame();
  const int W = frame.width();
  dv = new QWidget(this);
  dv->setObjectName("dv");
  dv->setGeometry(frame);
  dv->setAutoFillBackground(true);
  QPalette pal = dv->palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.3f, 0.3f, 0.3f));
  dv->setPalette(pal);

  slider = new QSlider(Qt::Horizontal, dv);
  slider->setObjectName("slider");
  // The range of 1000 steps belongs to the factor 1000 in setPositionUI and the division by 1000
  // in the connection below; the three must change together.
  slider->setRange(0, 1000);
  slider->setValue(0);
  slider->setFocusPolicy(Qt::NoFocus);
  // Leaves 50 pixels at each end for the time labels. relayout repeats these numbers.
  slider->setGeometry(50, 0, W - 100, kSliderBarHeight);
  const QString thumb = QString::fromStdString((fyrnel::paths::resourceDir() / "ui" / "thumb.svg").string());
  slider->setStyleSheet(
      "QSlider::groove:horizontal { height: 3px; background: rgb(120,120,120); border-radius: 1px; }"
      "QSlider::sub-page:horizontal { background: white; border-radius: 1px; }"
      "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -7px 0; border-radius: 8px;"
      " background: white; image: url(" + thumb + "); }");
  // valueChanged is sent for changes made by code as well as by the user, which is why
  // setPositionUI blocks it. Slider value 250 arrives in sliderValue as 0.25.
  connect(slider, &QSlider::valueChanged, this, [this](int v) { sliderValue(static_cast<float>(v) / 1000.0f); });

  auto makeLabel = [this](const char* name) {
    auto* label = new QLabel(editor::clockText(0), dv);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white; font-size: 12px;");
    return label;
  };
  textLeft = makeLabel("textLeft");
  textLeft->setGeometry(0, 0, 50, kSliderBarHeight);
  textRight = makeLabel("textRight");
  textRight->setGeometry(W - 50, 0, 50, kSliderBarHeight);
}

// Places everything except the morph view and its play sign, which follow in reframeGL.
void CaptureViewController::relayout() {
  const QRect s = stripFrame();
  tabbar->setGeometry(s);
  toolbar->setGeometry(toolBarFrame());
  const QRect d = sliderBarFrame();
  dv->setGeometry(d);
  slider->setGeometry(50, 0, std::max(0, d.width() - 100), kSliderBarHeight);
  textRight->setGeometry(d.width() - 50, 0, 50, kSliderBarHeight);
  // The hint covers everything above the strip, including the tool and slider bars, but leaves the
  // strip's add button within reach.
  tipview->setGeometry(0, 0, s.width(), std::max(0, s.y()));
  const QString tip = Vel1Device::devType() != 0 ? "tip_4s.jpg" : (layout::isTallScreen() ? "tip_x.jpg" : "tip.jpg");
  QPixmap picture = ui::uiImage(tip, tipview->width(), tipview->height());
  tipview->setPixmap(picture);
  if (auto* caption = tipview->findChild<QLabel*>("tipCaption")) {
    caption->setGeometry(0, tipview->height() * 48 / 100, tipview->width(), 28);
  }
  // lastGLRect_ changes only when the view is really reframed, so resizes that leave the morph's
  // rectangle alone cost no cache.
  if (GetGLRect() != lastGLRect_) reframeTimer_->start();
}

// Gives the morph view and the play sign the rectangle for the current screen mode. Pictures
// cached for the old size are dropped before the selected face is shown again.
void CaptureViewController::reframeGL() {
  const QRect r = GetGLRect();
  lastGLRect_ = r;
  glView->reframe(r);
  imagePlay->setGeometry(r);
  glView->player().clearCache(nullptr);
  showSelected();
}

void CaptureViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // A resize that comes before the strip has been built has nothing to lay out.
  if (tabbar != nullptr) relayout();
}

void CaptureViewController::viewWillDisappear() { pause(); }

void CaptureViewController::showTip(int show) {
  tipview->setVisible(show != 0);
  // The morph view and the bars are siblings of the hint, so it has to be raised to cover them.
  if (show != 0) tipview->raise();
  // The tools act on faces, so their bar is hidden while the hint asks for some.
  toolbar->setVisible(show == 0);
}
