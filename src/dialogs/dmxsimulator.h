#pragma once
// TdmxSimulator: the channel tester's dialog over the DMX engine's table. Showing it fills
// the grid (channels from 1); OK takes the grid into the table and stores all rows; Cancel
// reloads the table from the store. Losing the focus marks the views for redrawing.
#include <QDialog>

class QTableWidget;

namespace lmv {

class DialogHost;
class DmxSimulator;

class TdmxSimulator : public QDialog {
  Q_OBJECT
 public:
  TdmxSimulator(DialogHost& host, DmxSimulator& engine, QWidget* parent = nullptr);
  // Child widgets still signal while the dialog is torn down (a focus leaving a box); the
  // handlers must not run on a half-destroyed dialog.
  ~TdmxSimulator() override;

  DmxSimulator& engine() const { return dmx; }

 public slots:
  void fillGrid();
  void okClick();
  void cancelClick();
  void formDeactivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void reject() override;

 private:
  DialogHost& host;
  DmxSimulator& dmx;
  QTableWidget* grid;
};

}  // namespace lmv
