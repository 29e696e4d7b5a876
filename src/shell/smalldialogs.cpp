/*
 * Builds the main window's small dialogs: two question boxes whose buttons close them with fixed
 * result codes, a view-saving dialog that pairs six radio slots with the six lines of one text
 * box, and a rubber-box dialog of grouped choices. The shared helper wires each button to done()
 * with its code and turns auto-default off, so Enter goes to the button marked default. In the
 * rubber box, clicks on the first five choices rerun applyRules, which hands the checked states
 * and the stored flags to RubberBoxForm and writes back what it enables and checks. prepare() sets
 * those flags and must run before each showing.
 */
#include "shell/smalldialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

namespace lmv {
namespace {

// The button is a child of d, so the dialog deletes it. Its click ends the dialog with result, and
// the returned pointer lets the caller mark it default.
QPushButton* addButton(QDialog* d, QHBoxLayout* row, const char* name, const char* caption,
                       int result) {
  auto* b = new QPushButton(caption, d);
  b->setObjectName(name);
  // Without this, a button holding the focus would become the default and take Enter from the one
  // setDefault marks.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, d, [d, result] { d->done(result); });
  row->addWidget(b);
  return b;
}

// Dialogs of this window stay on top of others.
void stayOnTop(QDialog* d) {
  // Called from the constructors before the first show; setWindowFlags re-creates the window and
  // would hide a dialog that is already visible.
  d->setWindowFlags(d->windowFlags() | Qt::WindowStaysOnTopHint);
}

}  // namespace

TloadTheatreWarning::TloadTheatreWarning(QWidget* parent) : ResultDialog(parent) {
  setObjectName("TloadTheatreWarning");
  setWindowTitle("Save changes?");
  stayOnTop(this);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "The current theatre has been modified since it was last saved to disk. Would you like to "
      "save the changes to your theatre?",
      this);
  // Wrapping keeps the long question from stretching the dialog to the full sentence width.
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  addButton(this, row, "yesButton", "Yes", kResultOk)->setDefault(true);
  addButton(this, row, "noButton", "No", kResultNo);
  addButton(this, row, "cancelButton", "Cancel", kResultCancel);
  layout->addLayout(row);
}

TcheckRefresh::TcheckRefresh(QWidget* parent) : ResultDialog(parent) {
  setObjectName("TcheckRefresh");
  setWindowTitle("Are you sure?");
  stayOnTop(this);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "Are you sure you want to remove all overrides and restore all fixtures to their default "
      "settings from the personality and extension files?",
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  addButton(this, row, "yesButton", "YES - refresh all fixtures", kResultOk);
  // The harmless choice is the default, so Enter leaves the fixtures alone and returns
  // kResultCancel, as Escape does.
  addButton(this, row, "noButton", "NO - don't change fixtures", kResultCancel)->setDefault(true);
  layout->addLayout(row);
}

TsaveViewDialog::TsaveViewDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TsaveViewDialog");
  setWindowTitle("Save View");
  stayOnTop(this);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Save As View", this);
  group->setObjectName("saveAsView");
  auto* grid = new QGridLayout(group);
  viewName = new QPlainTextEdit(group);
  viewName->setObjectName("viewName");
  viewName->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Each radio button stands on its name's line: one line of the box high, starting where the
  // box's first line starts.
  const int line = viewName->fontMetrics().lineSpacing();
  // top is the gap from the box's outer edge to its first text line. For example, a frame of 1 and
  // a margin of 4 give 5, so the radio column starts 5 pixels down.
  const int top = viewName->frameWidth() + int(viewName->document()->documentMargin());
  auto* radios = new QVBoxLayout;
  // With no spacing, the buttons stack exactly one line apart and keep level with the lines of the
  // text box.
  radios->setSpacing(0);
  radios->setContentsMargins(0, top, 0, 0);
  for (int i = 0; i < 6; ++i) {
    slotButtons[i] = new QRadioButton(group);
    slotButtons[i]->setObjectName(QString("saveView%1").arg(i + 1));
    slotButtons[i]->setFixedHeight(line);
    radios->addWidget(slotButtons[i]);
  }
  // The stretch keeps the six buttons at the top when the box grows taller than six lines.
  radios->addStretch();
  grid->setVerticalSpacing(0);
  grid->addLayout(radios, 0, 0);
  // This leaves room for six lines plus equal gaps above and below. With a line of 16 and a top of
  // 5, the height is 106 pixels.
  viewName->setMinimumHeight(top * 2 + line * 6);
  grid->addWidget(viewName, 0, 1);
  layout->addWidget(group);
  auto* save = new QPushButton("Save", this);
  save->setObjectName("saveButton");
  layout->addWidget(save);
  setNames({"1", "2", "3", "4", "5", "6"});
}

QStringList TsaveViewDialog::names() const {
  // Lines past the sixth are dropped, and missing lines come back empty. A box holding "a\nb"
  // gives a, b and four empty names.
  QStringList lines = viewName->toPlainText().split('\n');
  while (lines.size() < 6) lines << QString();
  return lines.mid(0, 6);
}

void TsaveViewDialog::setNames(const QStringList& names) {
  // The text always has six lines. An empty list writes five newlines, and a seventh name is cut
  // off.
  QStringList lines = names.mid(0, 6);
  while (lines.size() < 6) lines << QString();
  viewName->setPlainText(lines.join('\n'));
}

int TsaveViewDialog::checkedSlot() const {
  // The radios share the group box as parent and are auto-exclusive, so at most one is checked.
  // None is checked until the user picks one, which gives -1.
  for (int i = 0; i < 6; ++i)
    if (slotButtons[i]->isChecked()) return i;
  return -1;
}

// Evenly flips a remembered state on each release instead of checking itself.
class EvenlyButton : public QRadioButton {
 public:
  EvenlyButton(const QString& caption, QWidget* parent, bool& state)
      : QRadioButton(caption, parent), state(state) {
    // An auto-exclusive radio refuses setChecked(false), so without this the button could never be
    // turned off again.
    setAutoExclusive(false);
  }

 protected:
  // The click no longer toggles the check itself. The release handler sets the check from the
  // shared state instead.
  void nextCheckState() override {}
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The base class runs the click first. Any clicked signal therefore carries the check from
    // before the flip.
    QRadioButton::mouseReleaseEvent(event);
    if (!isEnabled()) return;
    state = !state;
    setChecked(state);
  }

 private:
  // This refers to TrubberBox::evenlyState, which the dialog owns. prepare() reloads it from the
  // button before each showing.
  bool& state;
};

TrubberBox::TrubberBox(QWidget* parent) : ResultDialog(parent) {
  setObjectName("TrubberBox");
  setWindowTitle("Rubber Box");
  stayOnTop(this);
  auto* layout = new QVBoxLayout(this);
  // Each call makes one group box. Radios in the same box are mutually exclusive, so each box is
  // one choice, and Evenly sits alone in its box as an on/off toggle.
  auto group = [&](std::initializer_list<std::pair<int, const char*>> items) {
    auto* box = new QGroupBox(this);
    auto* row = new QHBoxLayout(box);
    for (auto [control, caption] : items) {
      QRadioButton* b = control == RubberBoxForm::Evenly
                            ? new EvenlyButton(caption, box, evenlyState)
                            : new QRadioButton(caption, box);
      // The table is indexed by the control's value, so its order must follow RubberBoxForm's
      // numbering.
      static const char* const names[] = {"zoom",   "group",  "snap",    "lights",
                                          "risers", "toLine", "toTruss", "evenly"};
      b->setObjectName(names[control]);
      row->addWidget(b);
      buttons[control] = b;
    }
    layout->addWidget(box);
  };
  using F = RubberBoxForm;
  group({{F::Zoom, "Zoom"}, {F::Group, "Group"}, {F::Align, "Align"}});
  group({{F::Lights, "Lights"}, {F::Risers, "Risers"}});
  group({{F::ToLine, "To line"}, {F::ToTruss, "To truss"}});
  group({{F::Evenly, "Evenly"}});
  // Only these five choices rerun the rules when clicked; To line, To truss and Evenly do not.
  for (int c : {F::Zoom, F::Group, F::Align, F::Lights, F::Risers})
    connect(buttons[c], &QRadioButton::clicked, this, [this] { applyRules(); });
  auto* row = new QHBoxLayout;
  addButton(this, row, "okButton", "OK", kResultOk)->setDefault(true);
  addButton(this, row, "locateButton", "Locate", kResultLocate);
  addButton(this, row, "cancelButton", "Cancel", kResultCancel);
  layout->addLayout(row);
  // One choice starts checked in each of the first three boxes. Evenly starts off.
  buttons[F::Zoom]->setChecked(true);
  buttons[F::Lights]->setChecked(true);
  buttons[F::ToLine]->setChecked(true);
}

void TrubberBox::prepare(int f) {
  flags = f;
  // The toggle restarts from the check the button shows now, which is the check from the last time
  // the dialog was used.
  evenlyState = buttons[RubberBoxForm::Evenly]->isChecked();
  applyRules();
}

void TrubberBox::applyRules() {
  // RubberBoxForm decides from the current checks and the flags which choices are enabled, and
  // which must be checked.
  RubberBoxForm form;
  for (int c = 0; c < RubberBoxForm::Count; ++c) form.checked[c] = buttons[c]->isChecked();
  form.apply(flags);
  for (int c = 0; c < RubberBoxForm::Count; ++c) {
    buttons[c]->setEnabled(form.enabled[c]);
    // Checks are only ever turned on here, never off. Evenly is skipped because its check must
    // follow evenlyState.
    if (c != RubberBoxForm::Evenly && form.checked[c]) buttons[c]->setChecked(true);
  }
}

// This is read after the dialog closes. The control must be a valid RubberBoxForm index, because
// nothing checks it.
bool TrubberBox::isChecked(int control) const {
  return buttons[control]->isChecked();
}

}  // namespace lmv
