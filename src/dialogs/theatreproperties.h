#pragma once
// The theatre dialog: box size, smoke, the spot and cone switches, and (hidden, so that they
// only travel through) the grid frequency and the colours of five walls. Nothing is applied
// before "Apply" or "OK"; "Cancel" (and Escape) puts back what the theatre had when the dialog
// was filled. A size or smoke out of range is refused with a message and OK keeps the dialog
// open.
#include <QDialog>

#include "dialogparts.h"
#include "model/dialogedits.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace lmv {

class DialogHost;

class TtheatreProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TtheatreProperties(DialogHost& host, QWidget* parent = nullptr);

  int loading = 0;

  void fill();
  // False when a typed value was refused: its box shows the theatre's value again.
  bool applyDialog();
  // Puts back the settings the dialog was filled with, when an Apply changed them.
  void restore();
  void deactivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Closing deactivates the window too.
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // The title bar's close button counts as Cancel.
  void closeEvent(QCloseEvent* e) override;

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
  QLabel* refusal;
  TheatreSettings filled;  // what Cancel puts back
  bool applied = false;    // an Apply changed the theatre since the fill
};

}  // namespace lmv
