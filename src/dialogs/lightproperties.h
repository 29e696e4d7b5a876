#pragma once
// TLightProperties: edits one light, the design-mode edit session's picked light, which is a
// placed light or one of the two template lights (then "Add One" adds lights one after another
// at the offsets). Every change is pushed into the light at once, inside an undo step; the
// rules live in geometry/lightedit.h. Controls carry their documented names.
#include <QDialog>
#include <string>
#include <vector>

#include "model/lightedit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;

namespace lmv {

class DialogHost;
class Light;
class TextUpDown;
class TpatchEditor;

class TLightProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TLightProperties(DialogHost& host, QWidget* parent = nullptr);
  // Child widgets still signal while the dialog is torn down (a focus leaving a box); the
  // handlers must not run on a half-destroyed dialog.
  ~TLightProperties() override;

  // Showing it refreshes this patch editor when that is visible.
  void setPatchEditor(TpatchEditor* editor) { patchEditor = editor; }
  // The light edited: the edit session's picked object when it is a light.
  Light* light() const;
  bool isLoading() const { return loading; }

 public slots:
  // Placement beside the pointer and the fill; the show event runs it once per showing.
  void formActivate();
  void formDeactivate();
  void fill();
  void applyLight();
  void dmxRefresh();
  void addOneClick();
  void locateClick();
  void deleteLightClick();
  void okClick();
  void fixtureTypeChange();
  void compassClick(int direction);
  void fixtureTiltChange(int item);
  void orientChange();
  void goboTabChange(int tab);
  void autoButtClick();
  void globalColorBeamsClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Escape closes the dialog and takes back what it changed since it was filled or "Add One".
  void keyPressEvent(QKeyEvent* e) override;

 private:
  LightForm readForm() const;
  void showForm(const LightForm& f);
  void showDmx(const LightForm& f);
  void bindChosen(Light& l);
  void rebuildGoboTabs(Light& l);
  void updateCompassAndTilt();
  // Boxes whose typed value was refused show the light's value again; false when there were
  // any (the message stays).
  bool settleRefused();
  // Every box remembers what the fill (or a settled refusal) shows.
  void rememberBoxes();

  DialogHost& host;
  TpatchEditor* patchEditor = nullptr;
  bool loading = false;
  bool unfilled = true;
  bool activated = false;
  std::vector<PersonalityChoice> deviceNames;
  QString boundText;  // the personality box's text as last filled or chosen

  QComboBox* fixtureType;
  TextUpDown* fixtureHandle;
  QCheckBox* lockDevice;
  QCheckBox* dmxEnable;
  QCheckBox* dmxAuto;
  QComboBox* dmxLine;
  TextUpDown* dmxChannel;
  QComboBox* dimmerLine;
  TextUpDown* dimmerChannel;
  QLabel* positionLabel;
  TextUpDown* posBox[3];
  TextUpDown* sizeBox[3];
  TextUpDown* off[3];
  QCheckBox* autoButt;
  TextUpDown* orient[3];
  QPushButton* compass[4];
  QComboBox* fixtureTilt;
  TextUpDown* pan;
  TextUpDown* tilt;
  TextUpDown* coneAngle;
  TextUpDown* rgb[3];
  QCheckBox* globalColorBeams;
  QTabBar* goboWheels;
  TextUpDown* goboNumber;
  TextUpDown* goboOrient;
  QPushButton* okButton;
  QPushButton* applyButton;
  QPushButton* locateButton;
  QPushButton* deleteLight;
  QLabel* refusal;
  int previewMark = -1;  // the undo history's cursor when the dialog was filled or added one
};

}  // namespace lmv
