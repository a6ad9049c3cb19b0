// The editor's view set-up and layout.
#include "editor/EditorScreen.h"
#include "editor/EditorActions.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>

#include "editor/EditorTitleView.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "widgets/TimeTexts.h"
#include "export/ShareExporter.h"
#include "faces/FaceGalleryScreen.h"  // FaceAdder.h needs both screens complete
#include "faces/DetectionProgressScreen.h"
#include "faces/FaceAdder.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"
#include "share/ExportOptions.h"
#include "strip/ScrollHints.h"
#include "widgets/ButtonTips.h"
#include "widgets/ClickToJump.h"
#include "widgets/ColorConfig.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/WindowMetrics.h"

namespace {

// Size of the play sign laid over the morph.
constexpr int kPlaySignSize = 72;

}  // namespace

// The preferences reference is bound before the set-up runs, because viewDidLoad reads the morph
// settings and the export options through it.
EditorScreen::EditorScreen(fyrnel::Preferences& prefs, QWidget* parent)
    : Screen(parent), prefs_(prefs) {
  viewDidLoad();
}

// The morph view is a child widget, and Qt deletes children in the base class destructor, after
// the editor's own part has gone. Taking the delegate away here keeps the player from calling into
// an editor that is already half destroyed.
EditorScreen::~EditorScreen() {
  if (glView_ != nullptr) {
    glView_->player().pause();
    glView_->player().setDelegate(nullptr);
  }
}

std::shared_ptr<const std::vector<fyrnel::FaceRef>> EditorScreen::faceList() const {
  // Aliases the project record, so the list lives exactly as long as it.
  std::shared_ptr<fyrnel::Project> record = doc_->recordPtr();
  // The shared pointer owns the whole record but points at its face vector, so nothing is copied,
  // and a caller holding the list keeps the record alive even after the document has moved on to
  // another one.
  return std::shared_ptr<const std::vector<fyrnel::FaceRef>>(record, &record->faces);
}

fyrnel::FaceRef EditorScreen::selectedFace() const { return doc_->selected(); }

// ---- layout -----------------------------------------------------------------

int EditorScreen::stripHeight() { return WindowMetrics::devType() == 1 ? 60 : 100; }

// Fits the picture into the height f left over by the bars. For W 375, H 667, s 20, n 44, b 0 and
// strip 100, f is 667 - 20 - 44 - 0 - 100 - 60 - 30 = 413. Landscape is then 375 wide and about
// 210.9 high at y 101; Portrait is 413 high and about 232.3 wide at x 71.3; the square is 375 on a
// side at y 19.
QRect EditorScreen::glRectFor(fyrnel::ScreenMode screenmode, int W, int H, int s, int n, int b, int strip) {
  const double f = H - s - n - b - strip - kToolBarHeight - kSliderBarHeight;
  const double w = W;
  double x = 0, y = 0, width = 0, height = 0;
  if (screenmode == fyrnel::ScreenMode::Landscape) {
    width = w;
    height = w * 9.0 / 16.0;
    y = (f - height) / 2;
  } else if (screenmode == fyrnel::ScreenMode::Portrait) {
    // The height decides here and the width follows at 9:16, the reverse of the landscape case,
    // where the full width decides the height.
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

QRect EditorScreen::playerRect() const {
  const QRect screen = WindowMetrics::screenRect();
  // Before the document exists there is no mode to ask for, so the frame is the square one.
  return glRectFor(doc_ != nullptr ? doc_->settings().screenMode : fyrnel::ScreenMode::Square, screen.width(),
                   screen.height(), layout::statusBarHeight(), layout::navBarHeight(), layout::bottomInset(),
                   stripHeight());
}

QRect EditorScreen::stripFrame() const {
  const QRect screen = WindowMetrics::screenRect();
  const int strip = stripHeight();
  // The editor's area begins below the status and navigation bars, so their heights come off as
  // well as the strip's. With the numbers 667, 100, 20, 0 and 44 the strip starts at y 503, the
  // tool bar at 443 and the slider bar at 413, which is the f of glRectFor: the area of the morph
  // ends exactly where the slider bar begins.
  const int y = screen.height() - strip - layout::statusBarHeight() - layout::bottomInset() - layout::navBarHeight();
  return QRect(0, y, screen.width(), strip);
}

QRect EditorScreen::toolBarFrame() const {
  const QRect s = stripFrame();
  return QRect(0, s.y() - kToolBarHeight, s.width(), kToolBarHeight);
}

QRect EditorScreen::sliderBarFrame() const {
  const QRect t = toolBarFrame();
  return QRect(0, t.y() - kSliderBarHeight, t.width(), kSliderBarHeight);
}

// ---- view set-up --------------------------------------------------------------

void EditorScreen::viewDidLoad() {
  setObjectName("EditorScreen");
  const bool smallPhone = WindowMetrics::devType() == 1;
  setStyleSheet("EditorScreen { background: black; }");

  // The document comes first because the frame of the morph view and its settings are taken from
  // it.
  doc_ = new ProjectDocument(fyrnel::readMorphSettings(prefs_), this);
  // Every change of the settings is kept for the next launch and followed by the player.
  connect(doc_, &ProjectDocument::settingsChanged, this, [this](const fyrnel::MorphSettings& settings) {
    fyrnel::writeMorphSettings(settings, prefs_);
    // The connection is made before the morph view, so a change of settings in between must find
    // the pointer null and only be written.
    if (glView_ != nullptr) glView_->player().setSettings(settings);
  });

  glView_ = new MorphPlayerView(playerRect(), WindowMetrics::scale(), doc_->settings(), this);
  glView_->setObjectName("glView");
  glView_->player().setDelegate(this);
  glView_->player().setEase(ExportOptions::load(prefs_).ease);
  // Remembered so that the relayout at the end of the set-up finds the frame unchanged and does
  // not schedule a needless reframe.
  lastGLRect_ = playerRect();

  tabbar_ = FaceStrip::createTabBar(QRectF(stripFrame()), 0, this);
  tabbar_->setObjectName("tabbar");
  tabbar_->setMargin(QRectF(10, 25, 10, 2), smallPhone ? QSizeF(15, 15) : QSizeF(55, 55), 2);
  tabbar_->setAutoFillBackground(true);
  tabbar_->setStyleSheet("background: black;");
  connect(tabbar_, &FaceStrip::faceTapped, this, [this](const std::shared_ptr<void>& face, qint64) {
    // The strip hands its objects around as untyped shared pointers. This cast is right only
    // because syncStrip fills the strip with faces and nothing else.
    faceTapped(std::static_pointer_cast<fyrnel::FaceItem>(face));
  });
  connect(tabbar_, &FaceStrip::addTapped, this, &EditorScreen::loadFacePop);
  connect(tabbar_, &FaceStrip::selectionCleared, this, [this] { doc_->select(nullptr); });
  connect(tabbar_, &FaceStrip::faceMoved, this, &EditorScreen::dragAndDrop);
  tabbar_->initItem();

  buildToolBar();
  buildSliderBar();

  // Made after the morph view and before the hint: over the one, under the other.
  imagePlay_ = new QLabel(this);
  imagePlay_->setObjectName("imagePlay");
  imagePlay_->setAlignment(Qt::AlignCenter);
  imagePlay_->setPixmap(ui::tinted(ui::uiImage("play.png", kPlaySignSize), QColor(255, 255, 255, 220)));
  // The label is as large as the morph view and lies over it, so without this it would take the
  // taps meant for the view.
  imagePlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  imagePlay_->setGeometry(glView_->geometry());

  setTitle(ui::L("Fyrnel"));
  setLeftButton(BarButton{QString(), "projecticon.png", [this] { loadback(); }});
  auto* titleView = new EditorTitleView(ui::L("Fyrnel"));
  connect(titleView, &EditorTitleView::modeTapped, this, [this] { facemode(); });
  setTitleView(titleView);
  setRightButton(BarButton{QString(), "share.png", [this] { share(); }});
  updateModeBtn();

  const std::filesystem::path tmp = fyrnel::paths::tempDir();
  LastExport& exported = doc_->lastExport();
  exported.video = (tmp / "video.mp4").string();
  exported.gif = (tmp / "out.gif").string();
  exported.png = (tmp / "out.png").string();

  tipview_ = new QLabel(this);
  tipview_->setObjectName("tipview");
  tipview_->setAlignment(Qt::AlignCenter);
  tipview_->setStyleSheet("background: black;");
  // A child of the hint, so it is shown, hidden and raised together with it.
  auto* caption = new QLabel(ui::L("Tap + to add face photos"), tipview_);
  caption->setObjectName("tipCaption");
  caption->setAlignment(Qt::AlignCenter);
  caption->setStyleSheet("color: rgb(200, 200, 200); font-size: 16px; background: transparent;");
  showTip(1);

  actions_ = new EditorActions(*this);
  makeFaceAdder();
  // Connected only now, because the slots reach into the strip, the tool bar, the hint and the
  // morph view, which all have to exist by then.
  watchDocument();

  // The timer has to exist before relayout, which may start it. Starting a running timer begins
  // its interval again, so a drag of the window's edge that sends many resizes leads to one
  // reframe, 120 ms after the last of them.
  reframeTimer_ = new QTimer(this);
  reframeTimer_->setSingleShot(true);
  reframeTimer_->setInterval(120);
  connect(reframeTimer_, &QTimer::timeout, this, [this] { reframeGL(); });

  relayout();
  QPointer<EditorScreen> self(this);
  // Posted instead of called: this code still runs inside the constructor, when nobody can have
  // connected to homeRequested yet. The guard covers an editor destroyed before the main loop gets
  // to it.
  fyrnel::dispatch::postMain([self] {
    if (!self) return;
    self->loadcover();
  });
}

void EditorScreen::buildToolBar() {
  toolbar_ = ToolBar::createTabBar(QRectF(toolBarFrame()), 0, this);
  toolbar_->setObjectName("toolbar");
  toolbar_->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
  toolbar_->setTxtColor(Qt::white);
  // The order on the bar differs from the values of Tool: Capture is third with tag 3, and Delete
  // is seventh with tag 2. A tap must therefore be read by its tag and not by its position.
  const std::vector<ToolBarItem> tools = {
      ToolBarItem::make("Crop", "crop.png", int(Tool::Crop)),       ToolBarItem::make("Slow", "slow.png", int(Tool::Slow)),
      ToolBarItem::make("Capture", "capture.png", int(Tool::Capture)), ToolBarItem::make("Music", "music.png", int(Tool::Music)),
      ToolBarItem::make("Edit", "edit.png", int(Tool::Edit)),       ToolBarItem::make("Flip", "flip.png", int(Tool::Flip)),
      ToolBarItem::make("Delete", "delete.png", int(Tool::Delete)), ToolBarItem::make("Setting", "settings.png", int(Tool::Setting)),
  };
  toolbar_->setEntries(tools);
  for (int i = 0; i < static_cast<int>(tools.size()); ++i) {
    if (ToolBarButton* tool = toolbar_->buttonAt(i)) tool->setToolTip(ui::pictureTip(QString::fromStdString(tools[static_cast<std::size_t>(i)].icon)));
  }
  toolbar_->setAutoFillBackground(true);
  QPalette pal = toolbar_->palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
  toolbar_->setPalette(pal);
  toolbar_->setNocheck(1);
  // In a window too narrow for every tool, arrows show that more lie beyond.
  new ScrollHints(toolbar_);
  connect(toolbar_, &ToolBar::entryTapped, this, [this](qint64 tag, int) {
    // The check relies on the Tool values running without gaps from Crop (0) to Flip (7). A tool
    // added with a higher value is ignored here until the upper bound is moved.
    if (tag >= int(Tool::Crop) && tag <= int(Tool::Flip)) useTool(static_cast<Tool>(tag));
  });
}

void EditorScreen::buildSliderBar() {
  const QRect frame = sliderBarFrame();
  const int W = frame.width();
  dv_ = new QWidget(this);
  dv_->setObjectName("dv");
  dv_->setGeometry(frame);
  dv_->setAutoFillBackground(true);
  QPalette pal = dv_->palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.3f, 0.3f, 0.3f));
  dv_->setPalette(pal);

  slider_ = new QSlider(Qt::Horizontal, dv_);
  slider_->setObjectName("slider");
  // The slider counts in thousandths of the whole: position 250 reaches sliderValue as 0.25.
  slider_->setRange(0, 1000);
  slider_->setValue(0);
  slider_->setFocusPolicy(Qt::NoFocus);
  ui::makeClickJump(slider_);
  slider_->setGeometry(50, 0, W - 100, kSliderBarHeight);
  const QString thumb = QString::fromStdString((fyrnel::paths::resourceDir() / "ui" / "thumb.svg").string());
  slider_->setStyleSheet(
      "QSlider::groove:horizontal { height: 3px; background: rgb(120,120,120); border-radius: 1px; }"
      "QSlider::sub-page:horizontal { background: white; border-radius: 1px; }"
      "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -7px 0; border-radius: 8px;"
      " background: white; image: url(" + thumb + "); }");
  // valueChanged is also emitted when code sets the value, not just when the user drags, so
  // sliderValue can be reached from both. Connecting after setValue above keeps the set-up itself
  // from triggering it.
  connect(slider_, &QSlider::valueChanged, this, [this](int v) { sliderValue(static_cast<float>(v) / 1000.0f); });

  auto makeLabel = [this](const char* name) {
    auto* label = new QLabel(ui::clockText(0), dv_);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white; font-size: 12px;");
    return label;
  };
  textLeft_ = makeLabel("textLeft");
  textLeft_->setGeometry(0, 0, 50, kSliderBarHeight);
  textRight_ = makeLabel("textRight");
  textRight_->setGeometry(W - 50, 0, 50, kSliderBarHeight);
}

// Moves the bars and the hint at once, but leaves the morph view to the timer, since reframing it
// also clears the player's cache. It needs every view it places, and the timer, to have been made.
void EditorScreen::relayout() {
  const QRect s = stripFrame();
  tabbar_->setGeometry(s);
  toolbar_->setGeometry(toolBarFrame());
  const QRect d = sliderBarFrame();
  dv_->setGeometry(d);
  // Fifty pixels on each side belong to the time labels: a bar 375 wide leaves 275 for the slider.
  // A bar narrower than 100 gives a width of 0 rather than a negative one.
  slider_->setGeometry(50, 0, std::max(0, d.width() - 100), kSliderBarHeight);
  textRight_->setGeometry(d.width() - 50, 0, 50, kSliderBarHeight);
  tipview_->setGeometry(0, 0, s.width(), std::max(0, s.y()));
  const QString tip = WindowMetrics::devType() != 0 ? "tip_4s.jpg" : (layout::isTallScreen() ? "tip_x.jpg" : "tip.jpg");
  QPixmap picture = ui::uiImage(tip, tipview_->width(), tipview_->height());
  tipview_->setPixmap(picture);
  if (auto* caption = tipview_->findChild<QLabel*>("tipCaption")) {
    // Whole-number arithmetic that multiplies first: a hint 503 high puts the caption at 503 * 48
    // / 100 = 241.
    caption->setGeometry(0, tipview_->height() * 48 / 100, tipview_->width(), 28);
  }
  // A resize that leaves the morph's frame as it was costs no reframe.
  if (playerRect() != lastGLRect_) reframeTimer_->start();
}

// Runs from the timer after a resize, and directly when the screen mode or a sample changes the
// frame. Recording the frame first lets the next relayout see that it has been dealt with, and the
// selected face is shown again once the cache has been cleared.
void EditorScreen::reframeGL() {
  const QRect r = playerRect();
  lastGLRect_ = r;
  glView_->reframe(r);
  imagePlay_->setGeometry(r);
  glView_->player().clearCache(nullptr);
  showSelected();
}

void EditorScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // Without the strip the set-up has not got as far as the views that relayout places.
  if (tabbar_ != nullptr) relayout();
}

void EditorScreen::showEvent(QShowEvent* event) {
  Screen::showEvent(event);
  updateWindowTitle();
}

void EditorScreen::updateWindowTitle() {
  QWidget* top = window();
  if (top == this && parentWidget() == nullptr && !isVisible()) return;  // not in a window yet
  // Qt shows the [*] as a modified mark only while setWindowModified is true, and needs it in the
  // title for that call to show anything. Both texts go into one arg call, which replaces them in
  // a single pass, so a project name containing "%2" is not filled in by mistake.
  top->setWindowTitle(QString("%1[*] — %2").arg(doc_->displayName(), ui::L("Fyrnel")));
  top->setWindowModified(doc_->isModified());
}

void EditorScreen::viewWillDisappear() { pause(); }

// The hint and the tool bar exclude each other: exactly one of them is set visible. The hint is
// raised each time it appears because it has to cover the morph view and the play sign.
void EditorScreen::showTip(int show) {
  tipview_->setVisible(show != 0);
  if (show != 0) tipview_->raise();
  toolbar_->setVisible(show == 0);
}
