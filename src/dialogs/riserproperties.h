#pragma once
// The riser and truss property dialogs: one layout and one logic, the truss form adding the
// origin and the group focus and leaving out the stage. They edit the content's picked object,
// a placed one or the kind's template ("Add One" then adds objects one offset apart). Every
// key in a placement box and every use of an up-down applies the whole dialog at once, each
// in an undo step of its own. A typed number out of its box's range is refused with a message
// (the object keeps its value; OK and Apply put the value back into the box and keep the
// dialog open). Escape closes the dialog and takes back what it changed since it was filled
// or last applied ("Apply", "Add One").
#include <QDialog>

#include "dialogparts.h"
#include "model/dialogedits.h"
#include "model/objectforms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lmv {

class DialogHost;
class Riser;
class Truss;

class TriserProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TriserProperties(DialogHost& host, QWidget* parent = nullptr);

  int loading = 0;
  // Cleared by the main window before every showing: each showing is placed and filled once.
  int activated = 0;

  // Fills the controls from the picked object (the activation does this once per showing).
  void fill();
  // Pushes the whole dialog into the object, in a new undo step.
  void applyDialog();
  // Boxes whose typed number was refused show the object's value again; false when there
  // were any (the message stays).
  bool settleRefused();
  // The dialog lost the focus: its position is remembered and the panes redraw.
  void deactivate();

 protected:
  TriserProperties(DialogHost& host, QWidget* parent, bool truss);
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Closing deactivates the window too.
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The object edited: the picked object if it is still a riser (truss) of the theatre or a
  // template, else none.
  Riser* target() const;
  Truss* targetTruss() const;
  // The controls into the record, and back (a box is rewritten only when its text changes).
  void readForm();
  void showForm();
  void dmxRefresh();
  // Reads the form; the boxes whose numbers are out of range.
  std::vector<FormRefusal> refusals();

  void okClicked();
  void applyClicked();
  void deleteClicked();
  void advancedClicked();
  void autoButtClicked();
  void defineStageClicked();
  void stageDefaultsClicked();
  void focusClicked();

  DialogHost& host;
  const bool truss;
  const char* unit;
  NumberBox pos[3], size[3], orient[3], off[3], origin;
  RiserForm form;
  QLabel* positionLabel;
  QCheckBox* autoButt;
  QCheckBox* lockDevice;
  QCheckBox* dmxEnable;
  QComboBox* dmxLine;
  NumberBox dmxChannel;
  QCheckBox* defineStage = nullptr;
  QCheckBox* stageDefaults = nullptr;
  QCheckBox* focusEnable = nullptr;
  QPushButton* okBtn;
  QPushButton* apply;
  QPushButton* deleteBtn;
  QPushButton* advancedBtn;
  QLabel* refusal;
  int previewMark = -1;  // the undo history's cursor when the dialog was filled or applied
};

class TtrussProperties : public TriserProperties {
  Q_OBJECT
 public:
  explicit TtrussProperties(DialogHost& host, QWidget* parent = nullptr)
      : TriserProperties(host, parent, true) {}
};

}  // namespace lmv
