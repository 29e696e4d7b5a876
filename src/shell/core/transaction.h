#pragma once
// One user action, one undo step. Every edit the shell makes to the theatre (palette, drag,
// keys, menu commands, bus messages) opens its step here, so that one undo takes back exactly
// that action: nothing joins the step before it, and nothing of it is left for a second undo.
// A step that recorded anything marks the theatre changed, so that "Save changes?" asks even
// for an edit the model itself does not count.
#include <functional>

namespace lmv {

class Theatre;

class Transaction {
 public:
  // Opens the step.
  explicit Transaction(Theatre& theatre);
  // Marks the theatre changed if the step recorded anything.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Whether anything was recorded since the step opened.
  bool recorded() const;

 private:
  Theatre& theatre;
  int cursor;
  int changes;
};

// Runs change as one step; returns whether it recorded anything. A null theatre does nothing.
bool edit(Theatre* theatre, const std::function<void()>& change);

// The number of undo steps up to the history's cursor: what as many undos would take back.
int undoSteps(const Theatre& theatre);

}  // namespace lmv
