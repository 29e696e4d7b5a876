#pragma once
// The main window's small dialogs. Buttons carry object names (yesButton, noButton,
// cancelButton, saveButton) so that tests and people find them; results are the ones the
// document commands act on.
#include <QDialog>
#include <QStringList>

#include "shell/core/designsession.h"

class QPlainTextEdit;
class QRadioButton;

namespace lmv {

constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;
constexpr int kResultNo = 5;

// Closing by Escape or the title bar counts as Cancel.
class ResultDialog : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override { done(kResultCancel); }
};

// "Save changes?": Yes (OK, default), No (5), Cancel.
class TloadTheatreWarning : public ResultDialog {
 public:
  explicit TloadTheatreWarning(QWidget* parent = nullptr);
};

// "Are you sure?": refresh all fixtures (OK) or not (Cancel, default).
class TcheckRefresh : public ResultDialog {
 public:
  explicit TcheckRefresh(QWidget* parent = nullptr);
};

// "Save View": six user-view slots and their names; shown without blocking the main window.
class TsaveViewDialog : public QDialog {
 public:
  explicit TsaveViewDialog(QWidget* parent = nullptr);
  QStringList names() const;  // always six lines
  void setNames(const QStringList& names);
  // The checked slot 0..5, or -1.
  int checkedSlot() const;
  QRadioButton* slot(int i) const { return slotButtons[i]; }

 private:
  QRadioButton* slotButtons[6] = {};
  QPlainTextEdit* viewName = nullptr;
};

constexpr int kResultLocate = 6;

// "Rubber Box": zoom, group or align what the box holds. prepare() takes the box's
// classification bits and enables the choices; OK (1), Locate (6), Cancel (2).
class TrubberBox : public ResultDialog {
 public:
  explicit TrubberBox(QWidget* parent = nullptr);
  void prepare(int flags);
  // RubberBoxForm::Control
  bool isChecked(int control) const;

 private:
  void applyRules();
  QRadioButton* buttons[RubberBoxForm::Count] = {};
  int flags = 0;
  bool evenlyState = false;
};

}  // namespace lmv
