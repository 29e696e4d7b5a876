/*
 * Implements the free-text spin box and the wizard's two dialogs. TextSpin keeps whatever the user
 * types; only its arrows parse and clamp a number. TwarningDialog records which of three buttons
 * was pressed and closes, with Cancel as the default. ToptionsDialog offers six actions plus an
 * address and an attribute, and accepts only after OK and then Confirm, so its owner reads
 * choice(), address() and attributeSlot() once exec returns.
 */
#include "wizarddialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "fixtures/attributes.h"
#include "fixtures/wizardtext.h"

namespace lmv {

TextSpin::TextSpin(int lo, int hi, QWidget* parent) : QAbstractSpinBox(parent), min(lo), max(hi) {
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setKeyboardTracking(true);
  // Only textEdited is forwarded, so text set by the program never emits edited; stepBy emits it
  // itself.
  connect(lineEdit(), &QLineEdit::textEdited, this, &TextSpin::edited);
}

QString TextSpin::text() const {
  return lineEdit()->text();
}

void TextSpin::setText(const QString& text) {
  lineEdit()->setText(text);
}

void TextSpin::stepBy(int steps) {
  bool ok = false;
  // Text that is not a whole number, such as an empty box, starts just outside the range: with
  // 1..512, one step up from empty gives 1, and "600" stepped up clamps to 512.
  long long v = lineEdit()->text().trimmed().toLongLong(&ok);
  if (!ok) v = steps > 0 ? min - 1 : max + 1;
  v += steps;
  if (v < min) v = min;
  if (v > max) v = max;
  lineEdit()->setText(QString::number(v));
  // Emitted by hand because setting the line edit's text does not raise textEdited.
  emit edited();
}

// Both arrows stay enabled even at the limits, since the text may not be a number to compare.
QAbstractSpinBox::StepEnabled TextSpin::stepEnabled() const {
  return StepUpEnabled | StepDownEnabled;
}

// Every input is accepted and fixup changes nothing, so the box keeps empty or non-numeric text
// for its reader to judge.
QValidator::State TextSpin::validate(QString&, int&) const {
  return QValidator::Acceptable;
}

void TextSpin::fixup(QString&) const {}

TwarningDialog::TwarningDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TwarningDialog");
  setWindowTitle("Data Not Saved");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Some values were modified.  Select an action:", this));
  auto* row = new QHBoxLayout;
  auto add = [&](const char* caption, Choice c) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(caption);
    // No button becomes the default just by taking focus, so Enter goes to Cancel, set below.
    b->setAutoDefault(false);
    // The choice is stored before closing. Escape or the title bar rejects without a click and
    // leaves chosen at Cancel.
    connect(b, &QPushButton::clicked, this, [this, c] {
      chosen = c;
      if (c == Cancel)
        reject();
      else
        accept();
    });
    row->addWidget(b);
    return b;
  };
  add("Discard changes, continue action", Discard);
  QPushButton* cancel = add("Cancel action", Cancel);
  add("Apply the changes, continue action", Apply);
  cancel->setDefault(true);
  cancel->setFocus();
  layout->addLayout(row);
}

ToptionsDialog::ToptionsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ToptionsDialog");
  setWindowTitle("Select Action");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Select:", this));
  choices = new QButtonGroup(this);
  const char* captions[] = {"Add a new Attribute/DMX channel",
                            "Delete this Node",
                            "Add a new Value spec",
                            "Add a new Speed spec",
                            "Add a new Strobe spec",
                            "Add a new Range"};
  auto* form = new QFormLayout;
  addressBox = new QSpinBox(this);
  addressBox->setObjectName("DMX Address");
  addressBox->setRange(1, 512);
  attributeBox = new QComboBox(this);
  attributeBox->setObjectName("Attribute Name");
  // Items go in slot order, so the combo's current index is the slot.
  for (int slot = 0; slot < kAttributeSlots; ++slot)
    attributeBox->addItem(wizardAttributeName(slot));
  form->addRow("DMX Address", addressBox);
  form->addRow("Attribute Name", attributeBox);
  for (int i = 0; i < 6; ++i) {
    auto* r = new QRadioButton(captions[i], this);
    r->setObjectName(captions[i]);
    // Each radio's id is its index, in the order of the Choice enum, which lets choice() cast
    // checkedId directly.
    choices->addButton(r, i);
    layout->addWidget(r);
    if (i == 0) layout->addLayout(form);
  }
  choices->button(0)->setChecked(true);

  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OK");
  confirm = new QPushButton("Confirm", this);
  confirm->setObjectName("Confirm");
  confirm->setEnabled(false);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Cancel");
  row->addWidget(ok);
  row->addWidget(confirm);
  row->addWidget(cancel);
  layout->addLayout(row);
  // Two steps, so that a stray Enter never adds or deletes anything.
  connect(ok, &QPushButton::clicked, this, [this] { confirm->setEnabled(true); });
  // Any radio click disarms Confirm, so OK must follow the final choice.
  connect(choices, &QButtonGroup::idClicked, this, [this] { confirm->setEnabled(false); });
  connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ToptionsDialog::setAvailable(Choice c, bool available) {
  QAbstractButton* b = choices->button(c);
  b->setEnabled(available);
  // The check moves to the first enabled button in group order; if none is enabled, the disabled
  // one stays checked.
  if (!available && b->isChecked()) {
    for (QAbstractButton* other : choices->buttons())
      if (other->isEnabled()) {
        other->setChecked(true);
        break;
      }
  }
}

void ToptionsDialog::setAddress(int address) {
  addressBox->setValue(address);
}

ToptionsDialog::Choice ToptionsDialog::choice() const {
  return Choice(choices->checkedId());
}

int ToptionsDialog::address() const {
  return addressBox->value();
}

int ToptionsDialog::attributeSlot() const {
  return attributeBox->currentIndex();
}

}  // namespace lmv
