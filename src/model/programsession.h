#pragma once
// What lasts for a whole program run rather than for one theatre. The main window keeps one and
// hands it to every theatre it builds, so that it carries over when a theatre is replaced; a
// theatre built without one keeps its own.

namespace lmv {

struct ProgramSession {
  // The first DMX channel to try for a new object: set by the property dialogs, recomputed by
  // the undo history.
  int nextDmxAddress = 0;
};

}  // namespace lmv
