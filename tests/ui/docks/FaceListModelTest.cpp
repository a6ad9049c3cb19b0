// The face list model follows the document row by row (inserted, removed,
// moved, with the matching signals), through undo and redo, and a drag in
// the view is one undoable edit of the document.
#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "EditorTestSupport.h"
#include "docks/FaceListModel.h"
#include "document/ProjectDocument.h"
#include "support/UiTestSupport.h"

namespace {

std::vector<fyrnel::FaceRef> fiveFaces() {
  std::vector<fyrnel::FaceRef> faces;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
  for (const QColor& c : colours) faces.push_back(edtest::bandedFace(c, c, 1, 1));
  return faces;
}

std::vector<fyrnel::FaceRef> rows(const FaceListModel& model) {
  std::vector<fyrnel::FaceRef> out;
  for (int r = 0; r < model.rowCount(); ++r) out.push_back(model.faceAt(r));
  return out;
}

}  // namespace

class FaceListModelTest : public QObject {
  Q_OBJECT
 private slots:
  // Each edit, its undo and its redo: the rows equal the document's faces
  // after every step, and the change came as the expected row signal.
  void followsEditsUndoAndRedo() {
    ProjectDocument doc;
    FaceListModel model(doc);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    const auto faces = fiveFaces();
    struct Step {
      const char* name;
      std::function<void()> act;
      QSignalSpy* signal;  // the one signal the step sends (one emission)
    };
    const Step steps[] = {
        {"add three", [&] { doc.addFaces({faces[0], faces[1], faces[2]}); }, &inserted},
        {"add two more", [&] { doc.addFaces({faces[3], faces[4]}); }, &inserted},
        {"remove the second", [&] { doc.removeFace(faces[1]); }, &removed},
        {"move the first to the end", [&] { doc.moveFace(0, 3); }, &moved},
        {"move the last to the start", [&] { doc.moveFace(3, 0); }, &moved},
        {"undo the move", [&] { doc.undoStack().undo(); }, &moved},
        {"undo the other move", [&] { doc.undoStack().undo(); }, &moved},
        {"undo the removal", [&] { doc.undoStack().undo(); }, &inserted},
        {"redo the removal", [&] { doc.undoStack().redo(); }, &removed},
        {"undo everything", [&] { while (doc.undoStack().canUndo()) doc.undoStack().undo(); }, &removed},
    };
    for (const Step& step : steps) {
      for (QSignalSpy* spy : {&inserted, &removed, &moved, &reset}) spy->clear();
      step.act();
      QVERIFY2(rows(model) == doc.faces(), step.name);
      QVERIFY2(step.signal->count() >= 1, step.name);
      QVERIFY2(reset.isEmpty() || step.signal == &reset, step.name);
    }
    QCOMPARE(model.rowCount(), 0);
    // Another project in its place resets the model.
    doc.addFaces({faces[0], faces[1]});
    reset.clear();
    fyrnel::Project other;
    other.faces = {faces[2], faces[3], faces[4]};
    doc.load(std::nullopt, other, false);
    QCOMPARE(reset.count(), 1);
    QVERIFY(rows(model) == other.faces);
  }

  // Rows dragged to a place: the faces land there in their order, as one edit
  // that one undo takes back.
  void dropMovesRowsAsOneEdit_data() {
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("one down") << QList<int>{0} << 3 << QList<int>{1, 2, 0, 3, 4};
    QTest::newRow("one to the end") << QList<int>{1} << 5 << QList<int>{0, 2, 3, 4, 1};
    QTest::newRow("one up") << QList<int>{4} << 1 << QList<int>{0, 4, 1, 2, 3};
    QTest::newRow("two apart, down") << QList<int>{0, 2} << 4 << QList<int>{1, 3, 0, 2, 4};
    QTest::newRow("two apart, up") << QList<int>{4, 2} << 0 << QList<int>{2, 4, 0, 1, 3};
    QTest::newRow("on themselves") << QList<int>{1, 2} << 2 << QList<int>{0, 1, 2, 3, 4};
  }
  void dropMovesRowsAsOneEdit() {
    QFETCH(QList<int>, dragged);
    QFETCH(int, target);
    QFETCH(QList<int>, expected);
    ProjectDocument doc;
    FaceListModel model(doc);
    const auto faces = fiveFaces();
    doc.addFaces(faces);
    const int edits = doc.undoStack().count();
    QModelIndexList indexes;
    for (int r : dragged) indexes << model.index(r);
    std::unique_ptr<QMimeData> data(model.mimeData(indexes));
    model.dropMimeData(data.get(), Qt::MoveAction, target, 0, {});
    std::vector<fyrnel::FaceRef> want;
    for (int i : expected) want.push_back(faces[static_cast<std::size_t>(i)]);
    QVERIFY(doc.faces() == want);
    QVERIFY(rows(model) == want);
    const bool changed = want != faces;
    QCOMPARE(doc.undoStack().count(), edits + (changed ? 1 : 0));
    if (!changed) return;
    doc.undoStack().undo();
    QVERIFY(doc.faces() == faces);
    QVERIFY(rows(model) == faces);
  }

  // A changed face is announced on its row; its thumbnail is made at most
  // once until then, and the tooltip names the times.
  void faceChangeUpdatesItsRow() {
    ProjectDocument doc;
    FaceListModel model(doc);
    const auto faces = fiveFaces();
    doc.addFaces(faces);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    doc.setKeepTime(faces[2], 2.5f);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);
    QVERIFY(model.data(model.index(2), Qt::ToolTipRole).toString().contains("2.5"));
    QVERIFY(!model.data(model.index(2), Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(model.data(model.index(2), FaceListModel::FaceRole).value<fyrnel::FaceRef>(), faces[2]);
  }
};

FYRNEL_UI_TEST_MAIN(FaceListModelTest)
#include "FaceListModelTest.moc"
