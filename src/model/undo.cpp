/*
 * Keeps an undo history of EditActions, with a cursor at the last applied one. A value announces a
 * change with valueAboutToChange, which snapshots it, and confirms it with valueEdited, which
 * records the snapshot only when the setting really changed. Consecutive edits of one value inside
 * a step keep the oldest snapshot. Actions flagged stepStart bound the steps that undoStep and
 * redoStep replay. busy keeps notifications raised during replay or dropping from being recorded.
 */
#include "model/undo.h"

#include "values/value.h"

namespace lmv {

namespace {

class ChangeValueAction : public EditAction {
 public:
  explicit ChangeValueAction(Value& v) : EditAction('v'), value(v) { copy.copyFrom(v); }
  // Undo and redo both swap, so each call trades the current setting with the one kept in copy.
  void undo() override { value.swapWith(copy); }
  void redo() override { value.swapWith(copy); }
  char subjectLetter() const override { return 'v'; }
  const Value* changedValue() const override { return &value; }
  bool changedSince() const { return !value.sameSetting(copy); }

 private:
  Value& value;
  Value copy;  // private, in no list
};

class LinkValueAction : public EditAction {
 public:
  // added: the value was created (undo unlinks it); otherwise it was removed (undo relinks).
  LinkValueAction(ValueList& l, Value& v, bool added)
      : EditAction(added ? 'A' : 'a'), list(l), value(v), added(added) {}
  void undo() override { added ? list.unlink(&value) : list.relink(&value); }
  void redo() override { added ? list.relink(&value) : list.unlink(&value); }

 private:
  ValueList& list;
  Value& value;
  bool added;
};

}  // namespace

Undo::Undo(UndoHost* h, ValueList& v) : host(h), values(v) {}

Undo::~Undo() {
  // busy stays raised while actions are destroyed, so values they free are not recorded as
  // removals.
  busy = 1;
  // Oldest first, and each one gone before the next is destroyed.
  for (auto& a : actions) a.reset();
}

void Undo::beginStep() {
  nextStartsStep = 1;
  // When undone actions lie past the cursor, the host recomputes its next DMX address.
  if (cursor + 1 < int(actions.size()) && host) host->recomputeDmxAddress();
}

bool Undo::wouldRecord() {
  if (!recording || busy) return false;
  flushEdits();
  dropRedo();
  return true;
}

void Undo::dropRedo() {
  if (cursor + 1 >= int(actions.size())) return;
  ++busy;
  // Dropped actions may destroy objects, whose removals must not be recorded.
  while (int(actions.size()) > cursor + 1) {
    std::unique_ptr<EditAction> gone = std::move(actions.back());
    actions.pop_back();
    gone.reset();
  }
  --busy;
  if (host) host->recomputeDmxAddress();
}

void Undo::revertTo(int mark) {
  // A mark below -1 means the whole history; the actions undone here are then dropped, not kept
  // for redo.
  if (mark < -1) mark = -1;
  if (cursor <= mark) return;
  ++busy;
  while (cursor > mark) {
    actions[size_t(cursor)]->undo();
    --cursor;
  }
  --busy;
  dropRedo();
  nextStartsStep = 1;
  if (host) host->markChanged();
}

void Undo::append(std::unique_ptr<EditAction> action) {
  action->stepStart = nextStartsStep;
  nextStartsStep = 0;
  actions.push_back(std::move(action));
  cursor = int(actions.size()) - 1;
  if (host) host->markChanged();
}

bool Undo::coalesces(const Value& v) const {
  // A run of edits coalesces, but never across a step boundary: each step must restore what
  // it changed on its own.
  return !nextStartsStep && cursor >= 0 && cursor + 1 == int(actions.size()) &&
         actions[size_t(cursor)]->changedValue() == &v;
}

void Undo::flushEdits() {
  // Pending snapshots are recorded as they stand, without checking whether their value changed.
  std::vector<Edit> running = std::move(edits);
  edits.clear();
  if (running.empty()) return;
  dropRedo();
  for (Edit& e : running)
    if (!coalesces(*e.value)) append(std::move(e.before));
}

void Undo::valueAboutToChange(Value& v) {
  if (!recording || busy) return;
  ++busy;
  auto before = std::make_unique<ChangeValueAction>(v);
  --busy;
  edits.push_back({&v, std::move(before)});
}

bool Undo::valueEdited(Value& v) {
  auto it = edits.begin();
  while (it != edits.end() && it->value != &v) ++it;
  // An edit that was not announced, or that came while recording was off, counts as a change; one
  // that left the setting as it was records nothing and returns false.
  if (it == edits.end()) return true;
  std::unique_ptr<EditAction> before = std::move(it->before);
  edits.erase(it);
  if (!static_cast<ChangeValueAction&>(*before).changedSince()) return false;
  flushEdits();
  dropRedo();
  if (!coalesces(v)) append(std::move(before));
  return true;
}

void Undo::valueAdded(Value& v) {
  if (!wouldRecord()) return;
  // A link action is skipped when the action at the cursor already concerns this value.
  if (cursor >= 0 && actions[size_t(cursor)]->changedValue() == &v) return;
  append(std::make_unique<LinkValueAction>(values, v, true));
}

void Undo::valueRemoved(Value& v) {
  if (!wouldRecord()) return;
  if (cursor >= 0 && actions[size_t(cursor)]->changedValue() == &v) return;
  append(std::make_unique<LinkValueAction>(values, v, false));
}

void Undo::record(std::unique_ptr<EditAction> action) {
  if (!wouldRecord()) return;
  append(std::move(action));
}

int Undo::undoStep() {
  edits.clear();
  if (cursor < 0) return 0;
  ++busy;
  EditAction* a = nullptr;
  do {
    a = actions[size_t(cursor)].get();
    a->undo();
    --cursor;
  } while (cursor >= 0 && !a->stepStart);
  if (host) host->markChanged();
  --busy;
  // The result is the code times 256 plus the subject letter of the last action undone, which is
  // the step's first: a value change gives 'v' * 256 + 'v' = 30326, and 0 means there was nothing
  // to undo.
  return a->code * 256 + a->subjectLetter();
}

int Undo::redoStep() {
  edits.clear();
  if (cursor + 1 >= int(actions.size())) return 0;
  ++busy;
  EditAction* a = nullptr;
  do {
    a = actions[size_t(cursor + 1)].get();
    a->redo();
    ++cursor;
  } while (cursor + 1 < int(actions.size()) && !actions[size_t(cursor + 1)]->stepStart);
  if (host) host->markChanged();
  --busy;
  // Redo runs forward until the next action starts a step and returns the same code for the last
  // action it redid.
  return a->code * 256 + a->subjectLetter();
}

}  // namespace lmv
