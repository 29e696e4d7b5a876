#include "shell/core/transaction.h"

#include "model/theatre.h"
#include "model/undo.h"

namespace lmv {

Transaction::Transaction(Theatre& t)
    : theatre(t), cursor(t.undo ? t.undo->cursorIndex() : -1), changes(t.modificationCount) {
  if (t.undo) t.undo->beginStep();
}

Transaction::~Transaction() {
  if (recorded() && theatre.modificationCount == changes) theatre.markChanged();
}

bool Transaction::recorded() const {
  // After a step opens nothing coalesces into the action before it: a recorded action always
  // moves the cursor on (dropped redo actions lie beyond it).
  return theatre.undo && theatre.undo->cursorIndex() != cursor;
}

bool edit(Theatre* theatre, const std::function<void()>& change) {
  if (!theatre) return false;
  Transaction step(*theatre);
  change();
  return step.recorded();
}

int undoSteps(const Theatre& theatre) {
  if (!theatre.undo) return 0;
  const Undo& undo = *theatre.undo;
  int steps = 0;
  for (int i = 0; i <= undo.cursorIndex(); ++i)
    if (i == 0 || undo.action(i)->stepStart) ++steps;
  return steps;
}

}  // namespace lmv
