#pragma once
// The draw phase of a frame: the theatre walked onto the panes' canvases once the build,
// project and fit phases have placed everything. The walls' box in white, each object's
// outline (and a light's beam), the selected object last so that it stays on top, then the
// rubber box of the pane it is drawn in.
#include <functional>

namespace lmv {

class Theatre;
struct PaneCanvases;

void drawTheatre(Theatre& theatre, const PaneCanvases& panes);

// The same drawing, one pane after the other: each canvas gets what drawTheatre gives it, and
// paneDone(pane) runs as soon as that pane's canvas has it all, before the next pane starts.
void drawTheatreByPane(Theatre& theatre, const PaneCanvases& panes,
                       const std::function<void(int pane)>& paneDone);

}  // namespace lmv
