/*
 * Each test gets a fresh theatre whose four panes each draw into a 400x300 RecordingCanvas, and a
 * FakeHost that plays the main window. The fake host answers with fixed values and records every
 * callback in public fields for the test to read. The lookup helpers report a missing child as a
 * non-fatal failure and hand back null, so a test keeps running. fileText saves the whole theatre
 * and reads it back, so a test can compare its full state before and after an undo.
 */
#pragma once
// A theatre in four recorded panes (so picks see where objects are), a fake main window and
// helpers to find and drive the dialogs' controls by their names.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/dialoghost.h"
#include "dialogs/dialogparts.h"
#include "engine/framerunner.h"
#include "model/content.h"
#include "model/coordinates.h"
#include "model/editsession.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "model/walls.h"
#include "platform/settings.h"
#include "testing/recordingcanvas.h"
#include "values/value.h"

namespace lmv::test {

// Pointer (100, 100) and screen 1024x768 are fixed, so every dialog the host places lands in the
// same spot on each run.
class FakeHost : public DialogHost {
 public:
  SettingsStore& settings() override { return store; }
  Theatre* theatre() override { return current; }
  QPoint pointer() const override { return {100, 100}; }
  QSize screenSize() const override { return {1024, 768}; }
  bool selectionVisible() const override { return selection; }
  // Each request is appended in call order, and repeats are kept, so a test can check which object
  // asked and how often.
  void showProperties(ObjectEntry* object) override { opened.push_back(object); }
  void showPatchEditor(ObjectEntry* object) override { patchEditorFor.push_back(object); }
  // The count goes up before the optional hook runs, so the hook already sees the new value.
  void objectsChanged() override {
    ++changes;
    if (onObjectsChanged) onObjectsChanged();
  }
  void groupEditEnded() override { ++groupEditsEnded; }
  void selectionClosed() override { ++selectionsClosed; }

  MemorySettings store;
  Theatre* current = nullptr;
  bool selection = false;
  std::vector<ObjectEntry*> opened;
  std::vector<ObjectEntry*> patchEditorFor;
  std::function<void()> onObjectsChanged;
  int changes = 0;
  int groupEditsEnded = 0;
  int selectionsClosed = 0;
};

class DialogTest : public ::testing::Test {
 protected:
  // raw keeps non-owning copies of the canvas pointers because drawFrame takes a plain Canvas*
  // array; canvas still owns them.
  DialogTest() {
    for (int i = 0; i < 4; ++i) {
      canvas[i] = std::make_unique<RecordingCanvas>(400, 300);
      raw[i] = canvas[i].get();
    }
    theatre = std::make_unique<Theatre>();
    host.current = theatre.get();
    theatre->paneCount = 4;
    // Every pane rectangle is set to 0, 0, 399, 299, matching the 400x300 canvases, so each pane
    // spans its whole canvas.
    for (auto& r : theatre->paneRects) {
      r[0] = r[1] = 0;
      r[2] = 399;
      r[3] = 299;
    }
  }

  ObjectList& list() { return *theatre->content->objectList; }
  EditSession& edit() { return *theatre->content->edit; }
  Undo& undo() { return *theatre->undo; }
  void frame() {
    // All four recordings are cleared first, so after the call they hold only this frame.
    for (auto& c : canvas) c->reset();
    drawFrame(*theatre, raw, 0);
  }

  Riser* riser(int x, int y, int z) {
    // The new step is opened before the object is made, so one undoStep takes back exactly this
    // creation.
    undo().beginStep();
    Riser* r = list().newRiser();
    r->setWorldPosition(x, y, z);
    return r;
  }
  Truss* truss(int x, int y, int z) {
    undo().beginStep();
    Truss* t = list().newTruss();
    t->setWorldPosition(x, y, z);
    return t;
  }

  // EXPECT rather than ASSERT, so a missing control is reported by name while the test goes on;
  // the helpers below then skip the action when they get null.
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static QLineEdit* box(QWidget& w, const char* name) { return child<QLineEdit>(w, name); }
  static QString text(QWidget& w, const char* name) {
    QLineEdit* b = box(w, name);
    return b ? b->text() : QString();
  }
  static void setText(QWidget& w, const char* name, const QString& t) {
    if (QLineEdit* b = box(w, name)) b->setText(t);
  }
  static void click(QWidget& w, const char* name) {
    if (QAbstractButton* b = child<QAbstractButton>(w, name)) b->click();
  }
  // adjust hands null straight back when the control is missing.
  static UpDown* adjust(QWidget& w, const char* name) { return child<UpDown>(w, name); }
  // The theatre as its file says it: what an undo must give back whole.
  std::string fileText() {
    // The file is rewritten on each call. A failed save is reported but not fatal, and the read
    // goes on from whatever is at the path.
    const std::string path = (scratch.path() + "/t.ttr").toStdString();
    EXPECT_TRUE(theatre->save(path));
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::unique_ptr<RecordingCanvas> canvas[4];
  Canvas* raw[4];
  FakeHost host;
  std::unique_ptr<Theatre> theatre;
  // QTemporaryDir removes the directory and t.ttr when the fixture is destroyed.
  QTemporaryDir scratch;
};

// Returns an AssertionResult, so EXPECT_TRUE(at(...)) prints both the actual and the expected
// integer world position when they differ.
inline ::testing::AssertionResult at(const ObjectEntry* o, int x, int y, int z) {
  const IVec3 p = o->worldPositionInt();
  if (p.x == x && p.y == y && p.z == z) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << ", " << p.z
                                       << "), expected (" << x << ", " << y << ", " << z << ")";
}

}  // namespace lmv::test
