#pragma once
// The group window: not modal, it stays open while the user clicks objects into and out of
// the object list's current group. It keeps no pointer to the group: every handler looks the
// current group up again, so a group that an undo took away is simply no longer edited.
#include <QDialog>

#include "dialogparts.h"
#include "model/objectforms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace lmv {

class DialogHost;
class Group;

class TgroupProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TgroupProperties(DialogHost& host, QWidget* parent = nullptr);

  // Cleared by whoever shows the window, so that each opening fills it once.
  int shown = 0;

  // The main window added (1) or took out (-1) the list's selected object.
  void refresh(int change);
  void deactivate();
  // The group being edited, or none.
  Group* group() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Closing deactivates the window too.
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void showGroup();
  void readForm();
  void applyPlacement();
  void applyClicked();
  void okClicked();
  void deleteClicked();
  void dmxClicked();
  void endEdit();

  DialogHost& host;
  GroupForm form;
  QLabel* counts[4];
  NumberBox pos[3], orient[3];
  QLabel* positionLabel;
  QLabel* orientLabel;
  QCheckBox* dmxEnable;
  QComboBox* dmxLine;
  NumberBox dmxChannel;
  QCheckBox* lockDevice;
  QPushButton* okBtn;
  QPushButton* apply;
  QPushButton* deleteGroup;
  QPushButton* advancedBtn;
  QStatusBar* status;
};

}  // namespace lmv
