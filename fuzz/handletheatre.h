#pragma once
// One theatre for a fuzz run whose objects stand behind a few console handles, one inside a
// group of a group, so that selection frames and blocks have something to mark.
#include "fuzzutil.h"
#include "model/content.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"

namespace lmvfuzz {

// Handles 1 (a riser), 2 (the outer group) and lastHandle (a third riser).
inline lmv::Theatre& handleTheatre(int lastHandle) {
  static lmv::Theatre* t = [lastHandle] {
    scratch();
    auto* th = new lmv::Theatre;
    lmv::ObjectList& list = *th->content->objectList;
    lmv::Riser* a = list.newRiser();
    lmv::Riser* inner = list.newRiser();
    lmv::Group* g = list.newGroup();
    lmv::Group* sub = list.newGroup();
    sub->addMember(inner);
    g->addMember(sub);
    a->fixtureHandle = 1;
    g->fixtureHandle = 2;
    list.newRiser()->fixtureHandle = lastHandle;
    return th;
  }();
  return *t;
}

}  // namespace lmvfuzz
