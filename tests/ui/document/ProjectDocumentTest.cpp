// The project document without a window or GL: each edit with the signals it
// sends, the modified flag and the record it writes; undo and redo of each
// kind of edit; faces placed by their eyes; and the three ways work used to be
// lost (a face marked by hand, music carried into new work, a deleted project
// written again).
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

#include "document/ProjectDocument.h"
#include "face/FaceItem.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"

using fyrnel::FaceItem;
using fyrnel::FaceRef;

namespace {

// A picture with a light oval on a darker ground, different per seed, so that
// pictures, crops and mirror images differ from face to face.
fyrnel::Image testPicture(int seed) {
  cv::Mat pixels(480, 360, CV_8UC3, cv::Scalar(40 + seed * 20, 60, 90));
  cv::ellipse(pixels, cv::Point(150 + seed * 10, 220), cv::Size(90, 120), 0, 0, 360, cv::Scalar(200, 180, 160), -1);
  cv::rectangle(pixels, cv::Rect(20, 20, 40 + seed * 15, 30), cv::Scalar(0, 0, 255), -1);
  return fyrnel::Image::fromPixels(pixels);
}

// Face mode 0 in the square screen mode, which the documents here work in.
fyrnel::MorphSettings headshotSettings() {
  fyrnel::MorphSettings settings;
  settings.setFaceMode(fyrnel::FaceMode::Headshot);
  settings.screenMode = fyrnel::ScreenMode::Square;
  return settings;
}

// A face placed on a test picture and, with a name, stored in the documents
// folder as the gallery stores detected faces.
FaceRef makeFace(int seed, const std::optional<std::string>& name) {
  FaceRef face = fyrnel::FaceItem::createNoDetect(testPicture(seed), std::nullopt, headshotSettings());
  if (!face) return nullptr;
  face->keepTime = 1.0f;
  face->transformTime = 2.0f;
  if (name && !face->saveToFileNamed(*name, headshotSettings().face)) return nullptr;
  return face;
}

fyrnel::MusicSetting someMusic() {
  fyrnel::MusicSetting m = fyrnel::MusicSetting::noMusic();
  m.musicurl = std::string("A02_Landra's Dream.mp4");
  m.vol = 0.5f;
  m.st = 3.0f;
  m.et = 20.0f;
  m.fadein = 1.0f;
  m.fadeout = 2.0f;
  return m;
}

bool hasMusic(const std::optional<fyrnel::MusicSetting>& m) { return m && m->musicurl && !m->musicurl->empty(); }

// Everything an edit can change, in one text: the record as written plus
// each face's picture, points and crop.
std::string fingerprint(const ProjectDocument& doc) {
  std::ostringstream out;
  out << doc.savedText() << '\n';
  for (const FaceRef& face : doc.faces()) {
    out << face->galleryName.value_or("-") << ' ' << face->cropRatio << ' ' << face->keepTime << ' '
        << face->transformTime << ' ' << face->flipped << ' ' << face->xoff << ' ' << face->yoff << ' '
        << face->width << 'x' << face->height;
    const cv::Scalar org = cv::sum(face->sourcePicture.pixels());
    const cv::Scalar crop = cv::sum(face->cropImage.pixels());
    out << ' ' << org[0] << ',' << org[1] << ',' << org[2] << ' ' << crop[0] << ',' << crop[1] << ',' << crop[2];
    double pointSum = 0;
    for (int i = 0; i < 68; ++i) pointSum += face->sourcePoints.x[i] * (i + 1) + face->sourcePoints.y[i] * (i + 2);
    out << ' ' << pointSum << '\n';
  }
  return out.str();
}

// The keys of the project's record as it would be written.
QStringList savedKeys(const ProjectDocument& doc) {
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(doc.savedText()));
  return json.object().value("$top").toObject().keys();
}

// The project as the store gives it back.
std::shared_ptr<fyrnel::Project> reopen(const std::string& name) {
  return fyrnel::ProjectStore(fyrnel::paths::documentsDir()).load(name, headshotSettings());
}

std::vector<std::string> galleryNames(const fyrnel::Project& record) {
  std::vector<std::string> names;
  for (const FaceRef& face : record.faces) names.push_back(face && face->galleryName ? *face->galleryName : "-");
  return names;
}

struct Fixture {
  ProjectDocument doc{headshotSettings()};
  FaceRef a, b, c;
  QStringList heard;

  Fixture() {
    doc.reset();
    a = makeFace(1, "docface_a");
    b = makeFace(2, "docface_b");
    c = makeFace(3, "docface_c");
    doc.addFaces({a, b, c});
    doc.select(b);
    doc.save();
    doc.undoStack().clear();
    QObject::connect(&doc, &ProjectDocument::facesChanged, [this] { heard << "faces"; });
    QObject::connect(&doc, &ProjectDocument::faceChanged, [this](const FaceRef& f) {
      heard << QString("face:") + QString::fromStdString(f->galleryName.value_or("-"));
    });
    QObject::connect(&doc, &ProjectDocument::selectionChanged, [this] { heard << "selection"; });
    QObject::connect(&doc, &ProjectDocument::modesChanged, [this] { heard << "modes"; });
    QObject::connect(&doc, &ProjectDocument::alignEyesChanged,
                     [this](bool on) { heard << (on ? "align eyes" : "no eye alignment"); });
    QObject::connect(&doc, &ProjectDocument::musicChanged, [this] { heard << "music"; });
    QObject::connect(&doc, &ProjectDocument::modifiedChanged, [this](bool m) { heard << (m ? "modified" : "clean"); });
  }
  bool ready() const { return a && b && c; }
};

// Whether the face's crop is cut from its photo as it is: a shift, no turn or scale.
bool cutAsItIs(const FaceItem& face) {
  const cv::Matx23d& m = face.cropFromImage;
  return m(0, 0) == 1 && m(0, 1) == 0 && m(1, 0) == 0 && m(1, 1) == 1;
}

// Where the face's eye centres (points 66 and 67) are in its crop, as
// fractions of the crop's width and height.
std::pair<cv::Point2d, cv::Point2d> eyesInCrop(const FaceItem& face) {
  auto place = [&face](int i) {
    const cv::Matx23d& m = face.cropFromImage;
    const double x = face.sourcePoints.x[i], y = face.sourcePoints.y[i];
    return cv::Point2d((m(0, 0) * x + m(0, 1) * y + m(0, 2)) / face.width,
                       (m(1, 0) * x + m(1, 1) * y + m(1, 2)) / face.height);
  };
  return {place(66), place(67)};
}

// Turns the face's points by `degrees` about its eye midpoint (the picture
// stays as it is), as if the head were tilted.
void tiltPoints(FaceItem& face, double degrees) {
  const double cx = (face.sourcePoints.x[66] + face.sourcePoints.x[67]) / 2.0;
  const double cy = (face.sourcePoints.y[66] + face.sourcePoints.y[67]) / 2.0;
  const double c = std::cos(degrees * CV_PI / 180), s = std::sin(degrees * CV_PI / 180);
  for (int i = 0; i < 130; ++i) {
    const double x = face.sourcePoints.x[i] - cx, y = face.sourcePoints.y[i] - cy;
    face.sourcePoints.x[i] = static_cast<float>(cx + c * x + s * y);
    face.sourcePoints.y[i] = static_cast<float>(cy - s * x + c * y);
  }
}

// Moves point 0 (a jaw point, stored as it is) of the face by dx pixels.
std::vector<cv::Point2d> movedPoints(const FaceRef& face, double dx) {
  std::vector<cv::Point2d> list = face->readPointArray(0, headshotSettings().face);
  if (!list.empty()) list[0].x += dx;
  return list;
}

struct EditCase {
  const char* name;
  std::function<void(Fixture&)> prepare;  // before the edit, saved and not undoable
  std::function<void(Fixture&)> edit;
  QStringList signalsHeard;  // in any order
  std::function<bool(const Fixture&, const fyrnel::Project& saved)> savedAsExpected;
};

std::vector<EditCase> editCases() {
  return {
      {"add face",
       nullptr,
       [](Fixture& f) { f.doc.addFaces({makeFace(4, "docface_d")}); },
       {"faces", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return galleryNames(s) == std::vector<std::string>{"docface_a", "docface_b", "docface_c", "docface_d"};
       }},
      {"delete the selected face",
       nullptr,
       [](Fixture& f) { f.doc.removeFace(f.b); },
       {"faces", "selection", "modified"},
       [](const Fixture& f, const fyrnel::Project& s) {
         return galleryNames(s) == std::vector<std::string>{"docface_a", "docface_c"} && f.doc.selected() == f.c;
       }},
      {"move the first face to the end",
       nullptr,
       [](Fixture& f) { f.doc.moveFace(0, 2); },
       {"faces", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return galleryNames(s) == std::vector<std::string>{"docface_b", "docface_c", "docface_a"};
       }},
      {"mirror a face",
       nullptr,
       [](Fixture& f) { f.doc.mirrorFace(f.b); },
       {"face:docface_b", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return s.faces.size() == 3 && s.faces[1]->flipped && !s.faces[0]->flipped;
       }},
      {"crop a face",
       nullptr,
       [](Fixture& f) { f.doc.setCropRatio(f.b, 2.5f); },
       {"face:docface_b", "modified"},
       [](const Fixture&, const fyrnel::Project& s) { return s.faces.size() == 3 && s.faces[1]->cropRatio == 2.5f; }},
      {"keep time of one face",
       nullptr,
       [](Fixture& f) { f.doc.setKeepTime(f.c, 3.5f); },
       {"face:docface_c", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return s.faces.size() == 3 && s.faces[2]->keepTime == 3.5f && s.faces[0]->keepTime == 1.0f;
       }},
      {"transform time of all faces",
       nullptr,
       [](Fixture& f) { f.doc.setAllTransformTimes(0.5f); },
       {"face:docface_a", "face:docface_b", "face:docface_c", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return s.faces.size() == 3 && std::all_of(s.faces.begin(), s.faces.end(), [](const FaceRef& x) {
                  return x->transformTime == 0.5f && x->keepTime == 1.0f;
                });
       }},
      {"keep time of all faces",
       nullptr,
       [](Fixture& f) { f.doc.setAllKeepTimes(4.0f); },
       {"face:docface_a", "face:docface_b", "face:docface_c", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return s.faces.size() == 3 && std::all_of(s.faces.begin(), s.faces.end(), [](const FaceRef& x) {
                  return x->keepTime == 4.0f && x->transformTime == 2.0f;
                });
       }},
      {"landscape mode",
       nullptr,
       [](Fixture& f) { f.doc.setModes(fyrnel::ScreenMode::Landscape, fyrnel::FaceMode::WholePhoto); },
       {"modes", "modified"},
       // The whole photo is stored as 2.
       [](const Fixture&, const fyrnel::Project& s) {
         return s.screenmode == fyrnel::ScreenMode::Landscape && s.facemode == 2;
       }},
      // New work places its faces by their eyes.
      {"eyes no longer aligned",
       nullptr,
       [](Fixture& f) { f.doc.setAlignEyes(false); },
       {"no eye alignment", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return !s.aligneyes && s.faces.size() == 3 &&
                std::all_of(s.faces.begin(), s.faces.end(), [](const FaceRef& x) { return cutAsItIs(*x); });
       }},
      {"eyes aligned",
       [](Fixture& f) { f.doc.setAlignEyes(false); },
       [](Fixture& f) { f.doc.setAlignEyes(true); },
       {"align eyes", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return s.aligneyes && s.faces.size() == 3 &&
                std::none_of(s.faces.begin(), s.faces.end(), [](const FaceRef& x) { return cutAsItIs(*x); });
       }},
      {"music chosen",
       nullptr,
       [](Fixture& f) { f.doc.setMusic(someMusic()); },
       {"music", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return s.music && s.music->musicurl == std::string("A02_Landra's Dream.mp4") && s.music->vol == 0.5f &&
                s.music->fadeout == 2.0f;
       }},
      {"music removed",
       [](Fixture& f) { f.doc.setMusic(someMusic()); },
       [](Fixture& f) { f.doc.setMusic(std::nullopt); },
       {"music", "modified"},
       [](const Fixture&, const fyrnel::Project& s) { return !hasMusic(s.music); }},
      // Dates set before, as faces added from photos carry them; the one
      // without a date goes last, and the project keeps the dates.
      {"sort by date",
       [](Fixture& f) {
         f.a->origin.taken = 1500000300;
         f.b->origin.taken = 1500000100;
       },
       [](Fixture& f) { f.doc.sortByDate(); },
       {"faces", "modified"},
       [](const Fixture&, const fyrnel::Project& s) {
         return galleryNames(s) == std::vector<std::string>{"docface_b", "docface_a", "docface_c"} &&
                s.faces[0]->origin.taken == 1500000100 && s.faces[1]->origin.taken == 1500000300 &&
                !s.faces[2]->origin.taken;
       }},
      {"points edited",
       nullptr,
       [](Fixture& f) { f.doc.editPoints(f.a, movedPoints(f.a, 6.0)); },
       {"face:docface_a", "modified"},
       [](const Fixture& f, const fyrnel::Project& s) {
         // The reopened face reads its points from its own file.
         return s.faces.size() == 3 && s.faces[0]->sourcePoints.x[0] == f.a->sourcePoints.x[0] && s.faces[1]->sourcePoints.x[0] == f.b->sourcePoints.x[0];
       }},
  };
}

void prepare(Fixture& f, const EditCase& row) {
  if (!row.prepare) return;
  row.prepare(f);
  f.doc.save();
  f.doc.undoStack().clear();
  f.heard.clear();
}

}  // namespace

class ProjectDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void eachEditSignalsMarksAndSaves() {
    for (const EditCase& row : editCases()) {
      Fixture f;
      QVERIFY2(f.ready(), row.name);
      prepare(f, row);
      QVERIFY2(!f.doc.isModified(), row.name);
      const std::optional<std::string> name = f.doc.name();
      QVERIFY2(name.has_value(), row.name);
      const float pointBefore = f.a->sourcePoints.x[0];

      row.edit(f);
      QStringList heard = f.heard;
      QStringList expected = row.signalsHeard;
      heard.sort();
      expected.sort();
      QVERIFY2(heard == expected, qPrintable(QString("%1: heard %2").arg(row.name, f.heard.join(','))));
      QVERIFY2(f.doc.isModified(), row.name);

      f.heard.clear();
      QVERIFY2(f.doc.save(), row.name);
      QVERIFY2(!f.doc.isModified(), row.name);
      QVERIFY2(f.heard.contains("clean"), row.name);
      QVERIFY2(f.doc.name() == name, row.name);  // written over itself, not as a new project
      std::shared_ptr<fyrnel::Project> saved = reopen(*name);
      QVERIFY2(saved, row.name);
      QVERIFY2(row.savedAsExpected(f, *saved), row.name);
      // Only the points edit moves a point.
      QVERIFY2((f.a->sourcePoints.x[0] != pointBefore) == (std::strcmp(row.name, "points edited") == 0), row.name);
    }
  }

  void undoThenRedoGivesBackEachRecord() {
    for (const EditCase& row : editCases()) {
      Fixture f;
      QVERIFY2(f.ready(), row.name);
      prepare(f, row);
      const std::string before = fingerprint(f.doc);
      row.edit(f);
      const std::string after = fingerprint(f.doc);
      QVERIFY2(after != before, row.name);
      while (f.doc.undoStack().canUndo()) f.doc.undoStack().undo();
      QVERIFY2(fingerprint(f.doc) == before, row.name);
      // Back at the state last written: nothing to write.
      QVERIFY2(!f.doc.isModified(), row.name);
      while (f.doc.undoStack().canRedo()) f.doc.undoStack().redo();
      QVERIFY2(fingerprint(f.doc) == after, row.name);
      QVERIFY2(f.doc.isModified(), row.name);
      QVERIFY2(f.doc.save(), row.name);
      // The record written after redo is the one the edit made.
      std::shared_ptr<fyrnel::Project> saved = reopen(*f.doc.name());
      QVERIFY2(saved && row.savedAsExpected(f, *saved), row.name);
    }
  }

  // The order of the photos' dates: earliest first, equal dates and faces
  // without a date in their order, the undated last. An order that would
  // not change is no edit at all.
  void sortByDateOrdersByWhenThePhotosWereTaken() {
    using Dates = std::vector<std::optional<std::int64_t>>;
    struct Case {
      const char* name;
      Dates dates;                // of faces a, b, c, d in that order
      std::vector<int> expected;  // the faces after sorting, by their place before
    };
    const std::optional<std::int64_t> none;
    const Case cases[] = {
        {"newest first", {400, 300, 200, 100}, {3, 2, 1, 0}},
        {"undated faces last, in their order", {none, 200, none, 100}, {3, 1, 0, 2}},
        {"equal dates keep their order", {200, 100, 200, 100}, {1, 3, 0, 2}},
        {"before 1970 and after", {0, -86400, 1700000000, 1}, {1, 0, 3, 2}},
        {"already in order", {100, 200, none, none}, {0, 1, 2, 3}},
        {"no dates at all", {none, none, none, none}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
      Fixture f;
      QVERIFY2(f.ready(), c.name);
      FaceRef d = makeFace(4, "docface_d");
      QVERIFY2(d, c.name);
      f.doc.addFaces({d});
      const std::vector<FaceRef> before = f.doc.faces();
      for (std::size_t i = 0; i < before.size(); ++i) before[i]->origin.taken = c.dates[i];
      QVERIFY2(f.doc.save(), c.name);
      f.doc.undoStack().clear();
      f.heard.clear();

      std::vector<FaceRef> expected;
      for (int i : c.expected) expected.push_back(before[static_cast<std::size_t>(i)]);
      const bool changes = expected != before;
      QCOMPARE(f.doc.sortByDate(), changes);
      QVERIFY2(f.doc.faces() == expected, c.name);
      if (!changes) {
        QVERIFY2(f.heard.isEmpty(), qPrintable(QString("%1: heard %2").arg(c.name, f.heard.join(','))));
        QVERIFY2(!f.doc.isModified() && !f.doc.undoStack().canUndo(), c.name);
        continue;
      }
      QVERIFY2(f.heard.contains("faces"), c.name);
      QCOMPARE(f.doc.undoStack().count(), 1);  // one edit, whatever moved
      QCOMPARE(f.doc.undoStack().undoText(), QString("Sort by date"));
      f.doc.undoStack().undo();
      QVERIFY2(f.doc.faces() == before, c.name);
      f.doc.undoStack().redo();
      QVERIFY2(f.doc.faces() == expected, c.name);
    }
  }

  void historyStartsAgainWithEachProject() {
    Fixture f;
    QVERIFY(f.ready());
    f.doc.setKeepTime(f.a, 2.0f);
    QVERIFY(f.doc.undoStack().canUndo());
    std::shared_ptr<fyrnel::Project> stored = reopen(*f.doc.name());
    QVERIFY(stored);
    f.doc.load(std::string("other"), *stored);
    QVERIFY(!f.doc.undoStack().canUndo());
    QVERIFY(!f.doc.isModified());
    f.doc.setKeepTime(f.doc.faces().front(), 2.5f);
    f.doc.reset();
    QVERIFY(!f.doc.undoStack().canUndo());
    QVERIFY(f.doc.faces().empty());
    QVERIFY(!f.doc.name());
  }

  // Off, every crop is cut from its photo as it is, the tilted heads still
  // tilted; on, every face is turned and scaled so that its eyes sit level on
  // the same two points of its crop. Undo and redo place them back, each
  // step announced.
  void alignEyesPlacesEveryFaceByItsEyes() {
    Fixture f;
    QVERIFY(f.ready());
    // The eye line's angle in the photo, counter-clockwise as seen, after the tilt.
    double tilted[3];
    std::vector<float> ratios;
    for (std::size_t i = 0; i < 3; ++i) {
      FaceItem& face = *f.doc.faces()[i];
      const double dx = face.sourcePoints.x[67] - face.sourcePoints.x[66], dy = face.sourcePoints.y[66] - face.sourcePoints.y[67];
      tilted[i] = std::atan2(dy, dx) * 180 / CV_PI + 15.0 * static_cast<double>(i);
      tiltPoints(face, 15.0 * static_cast<double>(i));
      ratios.push_back(face.cropRatio);
    }

    f.doc.setAlignEyes(false);
    QStringList heard = f.heard;
    heard.sort();
    QCOMPARE(heard, QStringList({"modified", "no eye alignment"}));
    QVERIFY(!f.doc.settings().face.alignEyes);
    QVERIFY(!f.doc.record().aligneyes);
    auto expectCutAsItIs = [&f, &tilted] {
      for (std::size_t i = 0; i < 3; ++i) {
        const FaceItem& face = *f.doc.faces()[i];
        QVERIFY(cutAsItIs(face));
        const auto [left, right] = eyesInCrop(face);
        const double degrees =
            std::atan2((left.y - right.y) * face.height, (right.x - left.x) * face.width) * 180 / CV_PI;
        QVERIFY2(std::abs(degrees - tilted[i]) < 0.1,
                 qPrintable(QString("face %1 at %2 degrees, not %3").arg(i).arg(degrees).arg(tilted[i])));
      }
    };
    expectCutAsItIs();
    const std::string unaligned = fingerprint(f.doc);

    f.heard.clear();
    f.doc.setAlignEyes(true);
    QCOMPARE(f.heard, QStringList({"align eyes"}));
    QVERIFY(f.doc.settings().face.alignEyes);
    QVERIFY(f.doc.record().aligneyes);
    auto expectAligned = [&f] {
      const auto [left0, right0] = eyesInCrop(*f.doc.faces()[0]);
      QVERIFY(std::abs(left0.y - right0.y) < 1e-3);
      for (const FaceRef& face : f.doc.faces()) {
        QVERIFY(!cutAsItIs(*face));
        const auto [left, right] = eyesInCrop(*face);
        QVERIFY(cv::norm(left - left0) < 1e-3 && cv::norm(right - right0) < 1e-3);
      }
    };
    expectAligned();
    const std::string aligned = fingerprint(f.doc);
    // Each face kept its crop ratio.
    for (std::size_t i = 0; i < 3; ++i) QCOMPARE(f.doc.faces()[i]->cropRatio, ratios[i]);

    f.heard.clear();
    f.doc.undoStack().undo();
    QCOMPARE(f.heard, QStringList({"no eye alignment"}));
    QVERIFY(!f.doc.settings().face.alignEyes);
    QVERIFY(fingerprint(f.doc) == unaligned);
    expectCutAsItIs();
    f.heard.clear();
    f.doc.undoStack().redo();
    QCOMPARE(f.heard, QStringList({"align eyes"}));
    QVERIFY(f.doc.settings().face.alignEyes);
    QVERIFY(fingerprint(f.doc) == aligned);
    expectAligned();

    // Setting what is already set is no edit.
    const int edits = f.doc.undoStack().count();
    f.heard.clear();
    f.doc.setAlignEyes(true);
    QCOMPARE(f.doc.undoStack().count(), edits);
    QVERIFY(f.heard.isEmpty());
  }

  // New work places its faces by their eyes; a loaded project keeps its own
  // choice (one saved without the key, as before the setting came, is off),
  // and the settings coming back from a screen do not change it.
  void newWorkAlignsEyesAndProjectsKeepTheirOwn() {
    Fixture f;  // new work, written
    QVERIFY(f.ready());
    QVERIFY(ProjectDocument(headshotSettings()).settings().face.alignEyes);
    QVERIFY(f.doc.settings().face.alignEyes);
    QVERIFY(savedKeys(f.doc).contains("aligneyes"));
    std::shared_ptr<fyrnel::Project> alignedProject = reopen(*f.doc.name());
    QVERIFY(alignedProject && alignedProject->aligneyes);

    f.doc.setAlignEyes(false);
    QVERIFY(f.doc.save());
    QVERIFY(!savedKeys(f.doc).contains("aligneyes"));
    const std::string plainName = *f.doc.name();
    std::shared_ptr<fyrnel::Project> plain = reopen(plainName);
    QVERIFY(plain && !plain->aligneyes);

    f.doc.reset();
    QVERIFY(f.doc.settings().face.alignEyes);
    QVERIFY(f.doc.record().aligneyes);

    f.doc.load(plainName, *plain);
    QVERIFY(!f.doc.settings().face.alignEyes);
    for (const FaceRef& face : f.doc.faces()) QVERIFY(cutAsItIs(*face));
    fyrnel::MorphSettings fromScreen = f.doc.settings();
    fromScreen.keepTime = 2.0f;
    fromScreen.face.alignEyes = true;
    f.doc.setSettings(fromScreen);
    QCOMPARE(f.doc.settings().keepTime, 2.0f);
    QVERIFY(!f.doc.settings().face.alignEyes);
    QVERIFY(!f.doc.record().aligneyes);

    // A project saved with the key comes back aligned, its faces placed so.
    f.doc.load(std::string("aligned"), *alignedProject);
    QVERIFY(f.doc.settings().face.alignEyes);
    QVERIFY(f.doc.record().aligneyes);
    QCOMPARE(f.doc.faceCount(), 3);
    for (const FaceRef& face : f.doc.faces()) QVERIFY(!cutAsItIs(*face));
  }

  // A face marked by hand has no files of its own; it is written with the
  // project and comes back whole: picture, points, crop, times and mirroring.
  void handMarkedFaceComesBack() {
    Fixture f;
    QVERIFY(f.ready());
    FaceRef marked = makeFace(5, std::nullopt);
    QVERIFY(marked && !marked->galleryName);
    f.doc.addFaces({marked});
    f.doc.setKeepTime(marked, 2.25f);
    f.doc.setCropRatio(marked, 1.75f);
    f.doc.mirrorFace(marked);
    QVERIFY(f.doc.save());

    std::shared_ptr<fyrnel::Project> saved = reopen(*f.doc.name());
    QVERIFY(saved);
    QCOMPARE(saved->faces.size(), std::size_t{4});
    const FaceRef& back = saved->faces[3];
    QVERIFY(back->galleryName.has_value());
    QVERIFY(back->sourcePicture);
    QCOMPARE(back->sourcePicture.width(), marked->sourcePicture.width());
    QCOMPARE(back->keepTime, 2.25f);
    QCOMPARE(back->transformTime, 2.0f);
    QCOMPARE(back->cropRatio, 1.75f);
    QVERIFY(back->flipped);
    QVERIFY(back->cropImage);
    QCOMPARE(back->sourcePoints.x[30], marked->sourcePoints.x[30]);
    QCOMPARE(back->sourcePoints.y[8], marked->sourcePoints.y[8]);
    // The face after it is untouched.
    QCOMPARE(saved->faces[2]->galleryName, std::optional<std::string>("docface_c"));
  }

  // New work starts with no music, whatever the project before it had.
  void newWorkHasNoMusic() {
    Fixture f;
    QVERIFY(f.ready());
    f.doc.setMusic(someMusic());
    QVERIFY(f.doc.save());
    std::shared_ptr<fyrnel::Project> withMusic = reopen(*f.doc.name());
    QVERIFY(withMusic && hasMusic(withMusic->music));
    f.doc.load(f.doc.name(), *withMusic);
    QVERIFY(hasMusic(f.doc.record().music));

    f.doc.reset();
    QVERIFY(!hasMusic(f.doc.record().music));
    f.doc.addFaces({makeFace(6, "docface_new1"), makeFace(7, "docface_new2")});
    QVERIFY(f.doc.save());
    std::shared_ptr<fyrnel::Project> fresh = reopen(*f.doc.name());
    QVERIFY(fresh);
    QCOMPARE(fresh->faces.size(), std::size_t{2});
    QVERIFY(!hasMusic(fresh->music));
    QCOMPARE(fresh->music ? fresh->music->fadeout : 0.0f, 0.0f);
    QCOMPARE(fresh->music ? fresh->music->st : 0.0f, 0.0f);
  }

  // Deleting the open project leaves new, empty work behind: neither saving
  // nor leaving writes the deleted project again, even with edits pending.
  void deletedProjectStaysDeleted() {
    Fixture f;
    Fixture other;
    QVERIFY(f.ready() && other.ready());
    const fyrnel::ProjectStore store(fyrnel::paths::documentsDir());
    const std::string name = *f.doc.name();
    QVERIFY(other.doc.name() != f.doc.name());
    QVERIFY(store.exists(name));
    f.doc.setKeepTime(f.a, 5.0f);
    QVERIFY(f.doc.isModified());

    store.remove(name);
    f.doc.forgetDeleted(name);
    QVERIFY(f.doc.faces().empty());
    QVERIFY(!f.doc.name());
    QVERIFY(f.doc.save());
    QVERIFY(!store.exists(name));
    const std::vector<std::string> listed = store.list();
    QVERIFY(std::find(listed.begin(), listed.end(), name) == listed.end());

    // Another project's deletion leaves that document as it is.
    other.doc.forgetDeleted(name);
    QCOMPARE(other.doc.faceCount(), 3);
    QVERIFY(other.doc.name().has_value());
  }
};

FYRNEL_UI_TEST_MAIN(ProjectDocumentTest)

#include "ProjectDocumentTest.moc"
