#pragma once
// What the wizard shows and writes for a fixture's DMX specs: the node texts of its "DMX Usage"
// tree and the extension file it saves. Plain C++ over the fixture library; no Qt.
#include <string>

namespace lmv {

class ColorTable;
class DmxSpec;
class FixtureEntry;
class GoboList;
struct Range;

inline constexpr const char* kWizardVersion = "7.00";

// The tree's name of an attribute slot ("Red Component" for Red); "" outside the table.
const char* wizardAttributeName(int slot);
// "Value", "Speed", "Strobe" or "Time" by mode; "" for other modes.
const char* modeName(int mode);
// At most three decimals, without trailing zeros ("0.###").
std::string formatNumber(double v);

// The gobo or colour libraries the texts look names up in; either may be null.
struct WizardTables {
  const GoboList* gobos = nullptr;
  const ColorTable* colours = nullptr;
};

// Whether a range of this spec stands for a gobo or colour by its index (scale 0, value mode
// of a gobo or colour wheel).
bool isNamedRange(int slot, const DmxSpec& spec, const Range& r);
// The gobo or colour name of a wheel slot at index, or "" when there is none.
std::string tableName(int slot, int index, const WizardTables& tables);

std::string rangeText(int slot, const DmxSpec& spec, const Range& r, const WizardTables& tables);
std::string channelsText(const DmxSpec& spec);  // "Channels: 7 8"
std::string maskText(const DmxSpec& spec);      // "Mask: 255"

// Writes the fixture's extension file atomically; false when it could not be written (the
// target is then untouched).
bool writeExtensionFile(const std::string& path, const FixtureEntry& fixture,
                        const WizardTables& tables);

}  // namespace lmv
