#pragma once
// The theatre dialog: box size, smoke, the spot and cone switches, and (hidden, so that they
// only travel through) the grid frequency and the colours of five walls. Nothing is applied
// before "Apply", "OK" or "Cancel", and all three apply; the changes join the open undo step.
#include <QDialog>

#include "dialogparts.h"

class QCheckBox;
class QPushButton;

namespace lmv {

class DialogHost;

class TtheatreProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TtheatreProperties(DialogHost& host, QWidget* parent = nullptr);

  int loading = 0;

  void fill();
  void applyDialog();
  void deactivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Closing deactivates the window too.
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  DialogHost& host;
  NumberBox sizeBox[3];
  QLineEdit* smoke;
  NumberBox grid;
  NumberBox colour[5][3];  // left, right, floor, ceiling, back; red, green, blue
  QCheckBox* spots;
  QCheckBox* cones;
  QPushButton* okBtn;
  QPushButton* applyBtn;
  QPushButton* cancelBtn;
};

}  // namespace lmv
