// Undo and redo give back the document exactly: the saved theatre after a step and its undo is
// byte for byte the one before, and after the redo the one the step made. Object order and
// member order are part of the file (groups name their members by list position), and so is
// the index of the view last selected.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/editsession.h"
#include "model/mhlight.h"
#include "model/viewlist.h"
#include "objectutil.h"

using namespace lmv;
using test::objects;

namespace {

// The list holds riser 0 (the stage), truss 1, riser 2, light 3, group 4 {truss 1 (principal),
// riser 2, light 3}, riser 5, group 6 {group 4, riser 5}, riser 7; the current view is user
// view 3. Built once, then read as a file, so every theatre starts with an empty history.
const std::string& fixtureText() {
  static const std::string text = [] {
    Theatre t;
    ObjectList& list = objects(t);
    Riser* r0 = list.newRiser();
    Truss* t1 = list.newTruss();
    Riser* r2 = list.newRiser();
    MHLight* h3 = list.newMHLight();
    Group* g4 = list.newGroup();
    Riser* r5 = list.newRiser();
    Group* g6 = list.newGroup();
    list.newRiser();
    r0->setWorldPosition(Vec3{100, 5, 50});
    r2->setWorldPosition(Vec3{300, 5, 120});
    r5->setWorldPosition(Vec3{700, 5, 300});
    t1->setWorldPosition(Vec3{400, 150, 250});
    t1->setWorldOrientation(Vec3{0, 30, 0});
    h3->setWorldPosition(Vec3{420, 140, 250});
    g4->addMember(t1);
    g4->addMember(r2);
    g4->addMember(h3);
    g6->addMember(g4);
    g6->addMember(r5);
    list.setStageObject(r0);
    return test::saveTheatre(t);
  }();
  return text;
}

struct Loaded {
  Loaded() { EXPECT_TRUE(test::loadTheatre(t, fixtureText())); }
  ObjectList& list() { return objects(t); }
  ObjectEntry* at(int i) { return list().at(i); }
  Group* group(int i) { return at(i)->asGroup(); }
  std::string saved() { return test::saveTheatre(t); }

  Theatre t;
};

struct Case {
  const char* name;
  std::function<void(Loaded&)> act;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"the first object, the stage", [](Loaded& d) { d.list().removeObject(d.at(0)); }},
      {"a member from the middle of its group", [](Loaded& d) { d.list().removeObject(d.at(2)); }},
      {"the principal member", [](Loaded& d) { d.list().removeObject(d.at(1)); }},
      {"a group with members, itself a member", [](Loaded& d) { d.list().removeObject(d.at(4)); }},
      {"the outer group", [](Loaded& d) { d.list().removeObject(d.at(6)); }},
      {"the last object", [](Loaded& d) { d.list().removeObject(d.at(7)); }},
      {"several objects in one step",
       [](Loaded& d) {
         ObjectEntry* light = d.at(3);
         ObjectEntry* first = d.at(0);
         ObjectEntry* inner = d.at(4);
         d.list().removeObject(light);
         d.list().removeObject(first);
         d.list().removeObject(inner);
       }},
      {"the picked object through the edit session",
       [](Loaded& d) {
         d.list().select(d.at(5));
         d.t.content->edit->deleteSelected();
       }},
      {"a member leaves its group", [](Loaded& d) { d.group(4)->removeMember(d.at(2)); }},
      {"the group is dissolved", [](Loaded& d) { d.group(4)->dissolve(); }},
      {"another view selected", [](Loaded& d) { d.t.viewList->selectView(1); }},
      {"a user view with the camera already shown", [](Loaded& d) { d.t.viewList->selectView(4); }},
      {"a view selected, then an object deleted",
       [](Loaded& d) {
         d.t.viewList->selectView(0);
         d.list().removeObject(d.at(2));
       }},
  };
  return table;
}

TEST(UndoText, EachStepUndoesAndRedoesToTheSavedText) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Loaded d;
    const std::string before = d.saved();
    d.t.undo->beginStep();
    c.act(d);
    const std::string after = d.saved();
    ASSERT_NE(before, after);
    EXPECT_NE(d.t.undo->undoStep(), 0);
    EXPECT_EQ(d.saved(), before);
    EXPECT_NE(d.t.undo->redoStep(), 0);
    EXPECT_EQ(d.saved(), after);
    EXPECT_NE(d.t.undo->undoStep(), 0);
    EXPECT_EQ(d.saved(), before);
    EXPECT_EQ(d.t.undo->undoStep(), 0);
  }
}

// Saving is no edit: the first save of a theatre (which works out what an untouched face
// colour writes) records nothing, so what was undone can still be redone.
TEST(UndoText, SavingKeepsWhatCanBeRedone) {
  Loaded d;
  ObjectEntry* first = d.at(0);
  d.t.undo->beginStep();
  d.list().removeObject(first);
  ASSERT_NE(d.t.undo->undoStep(), 0);
  const int actions = d.t.undo->actionCount();
  const std::string before = d.saved();
  EXPECT_EQ(d.t.undo->actionCount(), actions);
  EXPECT_EQ(d.t.undo->redoStep(), 'o' * 256 + 'r');
  EXPECT_FALSE(d.list().contains(first));
  EXPECT_EQ(d.t.undo->undoStep(), 'o' * 256 + 'r');
  EXPECT_EQ(d.saved(), before);
}

// Steps that add and delete around each other's places, undone and redone in stack order: each
// object goes back to the index it had, which is right because every later step was undone
// first. After a partial undo a new step drops what could be redone, and the rest still undoes.
TEST(UndoText, InterleavedStepsGiveBackEveryStateInStackOrder) {
  Loaded d;
  ObjectList& list = d.list();
  std::vector<std::string> states = {d.saved()};
  const std::vector<std::function<void()>> steps = {
      [&] { list.removeObject(d.at(2)); },  // the list closes up behind riser 2
      [&] { list.newRiser(); },
      [&] { list.removeObject(d.at(0)); },  // before riser 2's old place
      [&] { d.t.viewList->selectView(2); },
      [&] {
        Group* g = list.newGroup();
        g->addMember(d.at(list.count() - 2));  // the riser just added
        g->addMember(d.at(0));
      },
      [&] { list.removeObject(d.at(3)); },  // the inner group, now at 3
      [&] { d.t.viewList->selectView(4); },
  };
  for (const auto& step : steps) {
    d.t.undo->beginStep();
    step();
    states.push_back(d.saved());
    ASSERT_NE(states.back(), states[states.size() - 2]);
  }
  for (size_t i = steps.size(); i-- > 0;) {
    SCOPED_TRACE("undo " + std::to_string(i));
    ASSERT_NE(d.t.undo->undoStep(), 0);
    EXPECT_EQ(d.saved(), states[i]);
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("redo " + std::to_string(i));
    ASSERT_NE(d.t.undo->redoStep(), 0);
    EXPECT_EQ(d.saved(), states[i + 1]);
  }
  for (int i = 0; i < 4; ++i) d.t.undo->undoStep();
  ASSERT_EQ(d.saved(), states[3]);
  d.t.undo->beginStep();
  list.removeObject(d.at(1));
  EXPECT_EQ(d.t.undo->redoStep(), 0);
  for (size_t i = 4; i-- > 0;) {
    SCOPED_TRACE("undo after the new step " + std::to_string(i));
    ASSERT_NE(d.t.undo->undoStep(), 0);
    EXPECT_EQ(d.saved(), states[i]);
  }
}

}  // namespace
