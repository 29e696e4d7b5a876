/*
 * Implements a colour made of DMX-drivable values: three byte-wide components, an intensity that
 * starts at 255, and filters whose DMX value selects an entry of the value list's colour table.
 * setRgb divides by the intensity, so that effectiveRgb, which scales back by the intensity and
 * multiplies in each enabled filter's table entry over 256, gives about the requested colour. The
 * constructor and addFilter take values from the shared ValueList, and the destructor and
 * setFilterCount hand them back. load reads both the old three-value layout and one value per key.
 */
#include "model/color.h"

#include <cstdio>
#include <cstdlib>

#include "values/colorlookup.h"
#include "values/load.h"
#include "values/value.h"

namespace lmv {

namespace {
// Gives the value a one-channel layout and a single range 0..255 times scale, replacing any ranges
// it had.
void byteSpec(Value* v, double scale) {
  DmxSpec* s = v->positionSpec();
  s->setLayout(1, 1, 0);
  s->clearRanges();
  s->addRange(0, 255, scale, 0);
}
}  // namespace

const ColorLookup* Color::lookup() const {
  return list.colorLookup;
}

Color::Color(ValueList& l) : list(l) {
  for (Value*& c : rgbo) {
    c = list.newValue();
    byteSpec(c, 1.0);
  }
  intensity = list.newValue();
  byteSpec(intensity, 1.0);
  intensity->setValue(255);
  addFilter();
}

Color::~Color() {
  for (Value* c : rgbo) list.removeValue(c);
  list.removeValue(intensity);
  for (Value* f : filters) list.removeValue(f);
}

void Color::setRgb(int r, int g, int b) {
  // A level of 0 becomes 1 so the division cannot fault. At intensity 128, r = 100 stores 100 *
  // 255 / 128 = 199; at intensity 64, r = 200 gives 796, clamped to 255.
  int level = int(intensity->currentValue());
  if (level == 0) level = 1;
  const int in[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    int c = in[i] * 255 / level;
    rgbo[i]->setValue(c > 255 ? 255 : c);
  }
}

void Color::effectiveRgb(int out[3]) const {
  int level = int(intensity->currentValue());
  // This undoes setRgb's scaling: component 199 at intensity 128 gives 199 * 128 / 255 = 99.
  for (int i = 0; i < 3; ++i) out[i] = int(rgbo[i]->currentValue()) * level / 255;
  const ColorLookup* table = list.colorLookup;
  for (const Value* f : filters) {
    // A filter that is not DMX-enabled, or has no table to look in, leaves the colour as it is.
    if (!f->dmxEnabled || !table) continue;
    int entry[3];
    table->colorRgb(int(f->currentValue()), entry);
    for (int i = 0; i < 3; ++i) out[i] = out[i] * entry[i] / 256;
  }
}

void Color::addFilter() {
  Value* f = list.newValue();
  const ColorLookup* table = list.colorLookup;
  // The scale spreads the byte over the table, so with 64 entries a DMX value of 128 selects entry
  // 32.
  byteSpec(f, table ? table->colorCount() / 256.0 : 1.0);
  f->setValue(255);
  filters.push_back(f);
}

void Color::setFilterCount(int n) {
  // The emptiness test stops the loop for a negative n.
  while (int(filters.size()) > n && !filters.empty()) {
    list.removeValue(filters.back());
    filters.pop_back();
  }
  while (int(filters.size()) < n) addFilter();
}

void Color::load(Load& in) {
  int components = 0;
  bool firstFilter = true;
  readSection(in, "Color", {"rgbo", "intensity", "filter1", "filter2", "filter"}, [&](int key) {
    if (key == 0) {
      // Files before 5000 hold the three components in one old section; any later such section is
      // still read, to keep the input in step.
      if (list.fileVersion < 5000) {
        if (components == 0) {
          loadOldValues(in, rgbo, 3);
        } else {
          Value a, b, c;  // a further old section is read and dropped
          Value* spare[3] = {&a, &b, &c};
          loadOldValues(in, spare, 3);
        }
        components = 3;
      } else if (components < 3) {
        rgbo[components++]->load(in);
      } else {
        Value spare;
        spare.load(in);
      }
    } else if (key == 1) {
      intensity->load(in);
    } else {
      // The first filter key reads into the existing first filter, later ones append.
      if (!firstFilter || filters.empty()) addFilter();
      Value* target = firstFilter ? filters.front() : filters.back();
      firstFilter = false;
      target->load(in);
    }
  });
}

void Color::save(FILE* f, const std::string& prefix) const {
  const char* p = prefix.c_str();
  std::string child = prefix + "  ";
  fprintf(f, "%sColor\n", p);
  for (int i = 0; i < 3; ++i) {
    fprintf(f, "%s rgbo %d\n", p, i);
    rgbo[i]->save(f, child);
  }
  fprintf(f, "%s intensity\n", p);
  intensity->save(f, child);
  for (size_t j = 0; j < filters.size(); ++j) {
    fprintf(f, "%s filter %d\n", p, int(j));
    filters[j]->save(f, child);
  }
}

std::string Color::text() const {
  char* buf = nullptr;
  size_t n = 0;
  FILE* f = open_memstream(&buf, &n);
  if (!f) return std::string();
  save(f, "");
  fclose(f);
  std::string out(buf ? buf : "", n);
  free(buf);
  return out;
}

}  // namespace lmv
