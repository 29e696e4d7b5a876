#pragma once
// Tpreferences: the program's preferences while it runs. The Preferences command fills it
// (setFields), shows it modally and reads it back on OK (fields). The DMX source boxes change
// the program's DMX options at once, through the host, so Cancel does not undo them. The
// colour boxes are the live colour settings. On OK the file name and the folders are
// normalised, the serial device path is stored as "DMXSerialDevice" and the network universes
// as "OlaFirstUniverse" and "OlaUniverseCount" (a value out of range is brought into range with
// a warning, and OK keeps the dialog open once so that it is seen). Cancel changes none of it.
#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace lmv {

class DialogHost;

// The dialog's fields as texts, as the Preferences command fills and reads them.
struct PreferencesFields {
  std::string defaultTheatreFile, defaultTheatrePath, extPath, fixturePath, dmxPath;
  std::string dmxCardBase = "D000";
  bool autoLoadDefault = true;
  bool autoCenter = true;
  int portUpDown = 1;
  // Moving mirror, moving head, riser, truss, selected object, selected group: r, g, b each.
  std::array<std::string, 18> colors = {"0",   "255", "255", "255", "255", "0",
                                        "255", "128", "128", "255", "192", "64",
                                        "0",   "0",   "255", "255", "0",   "0"};
  std::string bkColorRed = "0", bkColorGreen = "0", bkColorBlue = "0";
};

class Tpreferences : public QDialog {
  Q_OBJECT
 public:
  explicit Tpreferences(DialogHost& host, QWidget* parent = nullptr);
  // Child widgets still signal while the dialog is torn down (a focus leaving a box); the
  // handlers must not run on a half-destroyed dialog.
  ~Tpreferences() override;

  void setFields(const PreferencesFields& f);
  PreferencesFields fields() const;
  // Checks the four source boxes from a DMX options bit set (start-up).
  void setDmxOptionBoxes(int options);

 public slots:
  void formActivate();
  void formDeactivate();
  void simDmxClick();
  void netDmxClick();
  void realDmxClick();
  void serDmxClick();
  void okClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void setOption(int bit, bool on);

  DialogHost& host;
  QLineEdit* defaultTheatreFile;
  QLineEdit* defaultTheatrePath;
  QLineEdit* fixturePath;
  QLineEdit* extPath;
  QLineEdit* dmxPath;
  QCheckBox* autoLoadDefault;
  QCheckBox* autoCenter;
  QCheckBox* simDMX;
  QCheckBox* netDMX;
  QCheckBox* realDMX;
  QCheckBox* serDMX;
  QLabel* baseLabel;
  QLineEdit* dmxCardBase;
  QLabel* portLabel;
  QSpinBox* portUpDown;
  QLabel* deviceLabel;
  QLineEdit* serialDevice;
  QLabel* olaFirstLabel;
  QLineEdit* olaFirstUniverse;
  QLabel* olaCountLabel;
  QLineEdit* olaUniverseCount;
  QLabel* warning;
  QSpinBox* colors[21];
};

}  // namespace lmv
