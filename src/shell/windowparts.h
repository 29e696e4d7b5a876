#pragma once
// What the main window's source files share: the names and places of its controls, the DMX
// buttons' order and the exception guard's unit. Internal to src/shell.
#include <QString>
#include <string>

namespace lmv::window {

constexpr const char* kUnit = "run";
inline const char* const kViewButtonNames[9] = {"planView",  "sideView",  "frontView",
                                                "userView1", "userView2", "userView3",
                                                "userView4", "userView5", "userView6"};
inline const char* const kStandardViewCaptions[3] = {"Plan", "Side", "Front"};
inline const char* const kDmxButtonNames[6] = {"dmxPanelButton1", "dmxPanelButton2",
                                               "dmxPanelButton3", "dmxPanelButton5",
                                               "dmxPanelButton4", "dmxPanelButton6"};
// Index into dmxButtons by caption.
enum DmxButton { Off = 0, Rs232 = 1, Card = 2, Simulator = 3, Tester = 4, Network = 5 };
inline const char* const kDmxCaptions[6] = {"Off",       "RS232",  "Card",
                                            "Simulator", "Tester", "Network"};

// Layout of the left column, in client pixels.
constexpr int kColumnLeft = 8;
constexpr int kColumnWidth = 120;
constexpr int kGroupLeft = 3;
constexpr int kGroupWidth = 125;

inline QString q(const std::string& s) {
  return QString::fromStdString(s);
}
inline std::string s(const QString& text) {
  return text.toStdString();
}

}  // namespace lmv::window
