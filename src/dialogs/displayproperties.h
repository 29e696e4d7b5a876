#pragma once
// The display dialog: whether the elevations share one scale and show depth, and the current
// view's position and angles. Every change applies at once (Enter or an arrow for the view);
// the window has no buttons and is closed from its title bar.
#include <QDialog>

#include "dialogparts.h"

class QCheckBox;

namespace lmv {

class DialogHost;

class TdisplayProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TdisplayProperties(DialogHost& host, QWidget* parent = nullptr);

  int loading = 0;

  void fill();
  // The six boxes become the current view's position and orientation.
  void applyView();
  void deactivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Closing deactivates the window too.
  void hideEvent(QHideEvent* e) override;

 private:
  DialogHost& host;
  QCheckBox* sameScale;
  QCheckBox* depth;
  NumberBox position[3], rotation[3];
};

}  // namespace lmv
