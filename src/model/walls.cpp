/*
 * Keeps the room box: its size, six face colours, a grid frequency and grid colours, all held in
 * the theatre's value list. build makes a box representation for each pane in use from that pane's
 * view transformation. project then maps it to pixels, and hitTest asks it about a point. The
 * settings as constructed are kept as text, so save writes a setting only when it differs from
 * them.
 */
#include "model/walls.h"

#include <cstdio>
#include <cstdlib>

#include "geometry/represent.h"
#include "geometry/shapes.h"
#include "model/color.h"
#include "model/coordinates.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "values/load.h"
#include "values/value.h"

namespace lmv {

namespace {
// A value's section as save writes it without a prefix.
std::string valueText(const Value& v) {
  // open_memstream writes into a growing malloc'd buffer; buf and n are valid only after fclose,
  // and the buffer must be freed.
  char* buf = nullptr;
  size_t n = 0;
  FILE* f = open_memstream(&buf, &n);
  if (!f) return std::string();
  v.save(f, "");
  fclose(f);
  // Covers a buffer that was never allocated.
  std::string out(buf ? buf : "", n);
  free(buf);
  return out;
}

const int kFaceColors[6][3] = {{100, 100, 100}, {80, 80, 80},    {110, 100, 100},
                               {100, 110, 100}, {100, 100, 110}, {110, 100, 110}};
}  // namespace

Walls::Walls(ValueList& l) : list(l) {
  size = std::make_unique<Coordinates>(list);
  // The same box as the starting ViewList::boxSize.
  size->set(1000, 200, 500);
  for (int i = 0; i < 6; ++i) {
    backColor[size_t(i)] = std::make_unique<Color>(list);
    backColor[size_t(i)]->setRgb(kFaceColors[i][0], kFaceColors[i][1], kFaceColors[i][2]);
  }
  gridFrequency = list.newValue();
  gridFrequency->setValue(25);
  for (auto& c : gridColor) c = std::make_unique<Color>(list);
  // Taken before any load, so these are what save compares against.
  defaultGridFrequency = valueText(*gridFrequency);
  for (size_t i = 0; i < 6; ++i) defaultBackColor[i] = backColor[i]->text();
  // One text stands for all six grid colours, since all are made the same way.
  defaultGridColor = gridColor[0]->text();
}

Walls::~Walls() {
  list.removeValue(gridFrequency);
}

// The old size is read first so the optional onResize gets both sizes.
void Walls::setSize(int w, int h, int d) {
  int old[3];
  getSize(old);
  size->set(w, h, d);
  int now[3] = {w, h, d};
  if (onResize) onResize(old, now);
}

void Walls::getSize(int out[3]) const {
  size->get(out);
}
void Walls::setGridFrequency(int f) {
  gridFrequency->setValue(double(f));
}
int Walls::getGridFrequency() const {
  // int() truncates toward zero.
  return int(gridFrequency->currentValue());
}

// Null for a pane outside 0..3 or one not yet built.
Represent* Walls::representation(int pane) const {
  return pane >= 0 && pane < 4 ? wallRepresentations[size_t(pane)].get() : nullptr;
}

// Representations are made lazily; a pane without a view keeps its representation but is not
// rebuilt. The box is centred at half its size.
void Walls::build(const ViewList& views) {
  int s[3];
  getSize(s);
  for (int pane = 0; pane < views.panes(); ++pane) {
    auto& r = wallRepresentations[size_t(pane)];
    if (!r) r = newBoxRepresent(pane);
    const ViewEntry* view = views.paneView(pane);
    if (!view) continue;
    buildBox(r->polygons, {s[0] / 2, s[1] / 2, s[2] / 2}, {s[0], s[1], s[2]}, {}, 50,
             view->transformation);
  }
}

// Only panes that build gave a representation are projected, so build must come first.
void Walls::project(const ViewList& views) {
  for (int pane = 0; pane < views.panes(); ++pane)
    if (Represent* r = representation(pane))
      projectShape(views.projection(pane), r->polygons, kBoxRing);
}

bool Walls::hitTest(int pane, int x, int y) const {
  const Represent* r = representation(pane);
  return r && r->hitTest(x, y);
}

void Walls::load(Load& in) {
  readSection(in, "Walls", {"size", "gridFrequency", "backColor", "gridColor"}, [&](int key) {
    if (key == 0) {
      size->load(in);
    } else if (key == 1) {
      gridFrequency->load(in);
    } else {
      // -1 is out of range, so the colour is kept only when intAt supplies 0..5.
      int face = -1;
      in.intAt(1, face);
      auto& colors = key == 2 ? backColor : gridColor;
      // Old files carry face colours in a form we drop; bad indices are read and dropped.
      bool keep = face >= 0 && face < 6 && !(key == 2 && list.fileVersion < 4000);
      if (in.state == ReadError) return;
      if (keep) {
        colors[size_t(face)]->load(in);
      } else {
        // The dropped section is still read into a throwaway Color so the reader moves past it.
        Color scratch(list);
        scratch.load(in);
      }
    }
  });
}

void Walls::save(FILE* f, const std::string& prefix) const {
  fprintf(f, "%sWalls\n", prefix.c_str());
  fprintf(f, "%s size\n", prefix.c_str());
  const std::string child = prefix + "  ";
  size->save(f, child);
  // The rest only where it differs from the defaults, so that files without it stay as they
  // are, and what the theatre properties set is not lost.
  if (valueText(*gridFrequency) != defaultGridFrequency) {
    fprintf(f, "%s gridFrequency\n", prefix.c_str());
    gridFrequency->save(f, child);
  }
  for (size_t i = 0; i < 6; ++i) {
    if (backColor[i]->text() == defaultBackColor[i]) continue;
    fprintf(f, "%s backColor %d\n", prefix.c_str(), int(i));
    backColor[i]->save(f, child);
  }
  for (size_t i = 0; i < 6; ++i) {
    if (gridColor[i]->text() == defaultGridColor) continue;
    fprintf(f, "%s gridColor %d\n", prefix.c_str(), int(i));
    gridColor[i]->save(f, child);
  }
}

}  // namespace lmv
