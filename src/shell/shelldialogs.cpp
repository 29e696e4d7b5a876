/*
 * Creates and owns every property and tool dialog of the main window and is the DialogHost those
 * dialogs call back into. Each form is created once by createAll and held through a QPointer, so a
 * form that Qt already deleted reads as null. Opening a property dialog goes through prepare,
 * which picks the object, hides the other property dialogs and chooses the form by kind. showOver
 * and runModal choose between a non-waiting window and a modal run. The patch editor is the one
 * shared window: it is reparented onto whatever modal dialog is running, hidden when another
 * dialog opens, and reopened later through patchWasOpen.
 */
#include "shell/shelldialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstring>
#include <initializer_list>

#include "dialogs/deviceselect.h"
#include "dialogs/displayproperties.h"
#include "dialogs/dmxsimulator.h"
#include "dialogs/groupproperties.h"
#include "dialogs/lightproperties.h"
#include "dialogs/patcheditor.h"
#include "dialogs/preferences.h"
#include "dialogs/riserproperties.h"
#include "dialogs/serialcomm.h"
#include "dialogs/textupdown.h"
#include "dialogs/theatreproperties.h"
#include "engine/dmxsimulator.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "shell/smalldialogs.h"

namespace lmv {
namespace {

PreferencesFields toFields(const PreferencesForm& form) {
  PreferencesFields f;
  f.defaultTheatreFile = form.defaultTheatreFile;
  f.defaultTheatrePath = form.defaultTheatrePath;
  f.extPath = form.extPath;
  f.fixturePath = form.fixturePath;
  f.dmxPath = form.dmxPath;
  f.dmxCardBase = form.dmxCardBase;
  f.autoLoadDefault = form.autoLoadDefault;
  f.autoCenter = form.autoCenter;
  f.portUpDown = form.portUpDown;
  // The count comes from the fields' colour array; the form's array must hold at least as many
  // entries.
  for (size_t i = 0; i < f.colors.size(); ++i) f.colors[i] = form.colors[i];
  f.bkColorRed = form.bkColorRed;
  f.bkColorGreen = form.bkColorGreen;
  f.bkColorBlue = form.bkColorBlue;
  return f;
}

// The offset boxes are plain edit boxes in the riser and truss dialogs and text up-downs in
// the light dialog.
void showOffsets(QDialog* dialog, const std::array<std::optional<int>, 9>& distances, int first) {
  if (!dialog) return;
  const char* names[3] = {"offX", "offY", "offZ"};
  for (int a = 0; a < 3; ++a) {
    // first selects the block of three: 0 for the light, 3 for the riser and 6 for the truss. An
    // empty entry leaves its box as it is.
    const std::optional<int>& v = distances[size_t(first + a)];
    if (!v) continue;
    // A text up-down is tried first and a plain edit box only when none exists, so a dialog having
    // both under one name gets only the up-down set.
    if (auto* t = dialog->findChild<TextUpDown*>(names[a]))
      t->setNumber(*v);
    else if (auto* e = dialog->findChild<QLineEdit*>(names[a]))
      e->setText(QString::number(*v));
  }
}

}  // namespace

ShellDialogs::ShellDialogs(DialogSite& s) : site(s), main(s.dialogParent()) {}

ShellDialogs::~ShellDialogs() {
  // Newest first; a form being deleted may still call back here, which is alive until the end.
  QDialog* order[] = {serialForm, patchForm,  testerForm,    lightForm,   groupForm, trussForm,
                      prefsForm,  selectForm, theatreDialog, displayForm, riserForm};
  // QPointer reads as null for a form already gone, and deleting null does nothing. Forms not in
  // the list are left to Qt's deletion of the main window's children.
  for (QDialog* d : order) delete d;
}

namespace {

// A window whose controls come with its own dialog's work; it exists, named, from start-up.
QDialog* emptyWindow(QWidget& main, const char* name, const char* caption) {
  auto* d = new QDialog(&main);
  d->setObjectName(name);
  d->setWindowTitle(caption);
  return d;
}

template <class T>
T* named(T* dialog, const char* name) {
  dialog->setObjectName(name);
  return dialog;
}

}  // namespace

void ShellDialogs::createAll() {
  saveViewForm = new TsaveViewDialog(&main);
  riserForm = named(new TriserProperties(*this, &main), "TriserProperties");
  displayForm = named(new TdisplayProperties(*this, &main), "TdisplayProperties");
  theatreDialog = named(new TtheatreProperties(*this, &main), "TtheatreProperties");
  selectForm = named(new TdeviceSelect(*this, &main), "TdeviceSelect");
  prefsForm = named(new Tpreferences(*this, &main), "Tpreferences");
  trussForm = named(new TtrussProperties(*this, &main), "TtrussProperties");
  groupForm = named(new TgroupProperties(*this, &main), "TgroupProperties");
  lightForm = named(new TLightProperties(*this, &main), "TLightProperties");
  // The tester is bound to the site's DMX engine, which must already exist.
  testerForm = named(new TdmxSimulator(*this, site.dmxEngine(), &main), "TdmxSimulator");
  allocationForm = emptyWindow(main, "TdmxAllocation", "DMX Allocation");
  rubberBoxForm = new TrubberBox(&main);
  warningForm = new TloadTheatreWarning(&main);
  patchForm = named(new TpatchEditor(*this, &main), "TpatchEditor");
  serialForm = named(new TserialComm(*this, &main), "TserialComm");
  refreshForm = new TcheckRefresh(&main);
  // Last, because both the light dialog and the patch editor must exist before they are linked.
  lightForm->setPatchEditor(patchForm);
}

// ---------------------------------------------------------------------------------------------
// The forms

TriserProperties* ShellDialogs::riser() const {
  return riserForm;
}
TtrussProperties* ShellDialogs::truss() const {
  return trussForm;
}
TLightProperties* ShellDialogs::light() const {
  return lightForm;
}
TgroupProperties* ShellDialogs::group() const {
  return groupForm;
}
TtheatreProperties* ShellDialogs::theatreForm() const {
  return theatreDialog;
}
TdisplayProperties* ShellDialogs::display() const {
  return displayForm;
}
TdeviceSelect* ShellDialogs::selection() const {
  return selectForm;
}
Tpreferences* ShellDialogs::preferences() const {
  return prefsForm;
}
TpatchEditor* ShellDialogs::patchEditor() const {
  return patchForm;
}
TdmxSimulator* ShellDialogs::dmxTester() const {
  return testerForm;
}
TserialComm* ShellDialogs::serialComm() const {
  return serialForm;
}
TsaveViewDialog* ShellDialogs::saveView() const {
  return saveViewForm;
}
TrubberBox* ShellDialogs::rubberBox() const {
  return rubberBoxForm;
}
TloadTheatreWarning* ShellDialogs::loadWarning() const {
  return warningForm;
}
TcheckRefresh* ShellDialogs::checkRefresh() const {
  return refreshForm;
}

// ---------------------------------------------------------------------------------------------
// DialogHost

SettingsStore& ShellDialogs::settings() {
  return site.settingsStore();
}

Theatre* ShellDialogs::theatre() {
  return site.theatre();
}

bool ShellDialogs::selectionVisible() const {
  return selectForm && selectForm->isVisible();
}

int ShellDialogs::dmxOptions() const {
  return site.dmxEngine().dmxOptions;
}

void ShellDialogs::setDmxOptions(int value) {
  site.dmxEngine().dmxOptions = value;
  site.applyDmxOptions();
}

void ShellDialogs::showOver(QDialog& dialog) {
  // Any drag in the panes is dropped before a window comes up over them.
  site.dropDrag();
  // Modality is only chosen for a hidden dialog; a visible one keeps what it has.
  if (!dialog.isVisible()) {
    QWidget* modal = QApplication::activeModalWidget();
    // ApplicationModal only when another modal widget is active, so that the new dialog can take
    // input above it.
    dialog.setWindowModality(modal && modal != &dialog ? Qt::ApplicationModal : Qt::NonModal);
  }
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
}

int ShellDialogs::runModal(QDialog& dialog) {
  // Clears any ApplicationModal that showOver left on the same form earlier.
  dialog.setWindowModality(Qt::NonModal);  // exec makes it modal for its own run
  return site.showModal(dialog);
}

QDialog* ShellDialogs::prepare(ObjectEntry& object) {
  Theatre* t = theatre();
  if (!t || !t->content) return nullptr;
  EditSession& edit = *t->content->edit;
  // Reselects only when the object is not already picked.
  if (edit.picked() != &object) edit.select(&object);
  edit.makeSelectedCurrentGroup();
  closePatchEditor();
  // Hidden rather than closed, so that only the dialog for this object remains.
  for (QDialog* d : std::initializer_list<QDialog*>{riserForm, trussForm, lightForm, groupForm})
    if (d && d->isVisible()) d->hide();
  switch (object.typeLetter) {
    case 'r':
      if (riser()) riser()->activated = 0;
      return riserForm.data();
    case 't':
      if (truss()) truss()->activated = 0;
      return trussForm.data();
    case 'g':
      if (group()) group()->shown = 0;
      return groupForm.data();
    default:
      // A kind with no property dialog gives nullptr, and both callers then do nothing.
      return object.isLight() ? lightForm.data() : nullptr;
  }
}

void ShellDialogs::showProperties(ObjectEntry* object) {
  if (!object) return;
  QDialog* d = prepare(*object);
  if (!d) return;
  site.setGroupEditMode(d == groupForm.data());
  showOver(*d);
}

void ShellDialogs::openProperties(ObjectEntry& object) {
  QDialog* d = prepare(object);
  if (!d) return;
  site.setGroupEditMode(d == groupForm.data());
  // Only the group window stays non-waiting, so the panes can go on taking clicks for it.
  if (d == groupForm.data())
    showOver(*d);
  else
    runModal(*d);
}

void ShellDialogs::showTheatreProperties() {
  closePatchEditor();
  if (theatreDialog) runModal(*theatreDialog);
}

void ShellDialogs::showDisplayProperties() {
  closePatchEditor();
  if (displayForm) runModal(*displayForm);
}

void ShellDialogs::showObjectSelection(char mode) {
  Theatre* t = theatre();
  if (!selectForm || !t || !t->content) return;
  closePatchEditor();
  // A kind's list starts at the picked object, which must be of that kind.
  if (std::strchr("ghmrt", mode)) {
    ObjectEntry* picked = t->content->edit->picked();
    // If the picked object is of another kind, or nothing is picked, the first object of the
    // requested kind becomes the picked one.
    if (!picked || picked->typeLetter != mode) t->content->edit->selectFirstOfKind(mode);
  }
  selectForm->setProperty("mode", QString(QChar(mode)));
  selection()->activated = 0;
  selection()->setMode(mode);
  if (selection()->items.empty()) return;  // nothing to list: the dialog stays closed
  runModal(*selectForm);
}

void ShellDialogs::showPatchEditor(ObjectEntry* object) {
  if (!patchForm) return;
  // An explicit open clears any pending reopen from an earlier closePatchEditor.
  patchWasOpen = false;
  showPatchFree(object);
}

void ShellDialogs::showPatchFree(ObjectEntry* object) {
  if (!patchForm->isVisible()) {
    // A free window over the dialog that runs modally: its transient, so that both take
    // input; on the main window when no dialog runs.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != patchForm.data())
      patchForm->setParent(modal, patchForm->windowFlags());
    else
      homePatchEditor();
    patchForm->setWindowModality(Qt::NonModal);
  }
  patchEditor()->showFor(object);
  patchForm->raise();
}

void ShellDialogs::closePatchEditor() {
  // Closing a hidden editor changes nothing, so patchWasOpen is not set.
  if (!patchForm || !patchForm->isVisible()) return;
  patchForm->hide();
  homePatchEditor();
  patchWasOpen = true;
}

void ShellDialogs::homePatchEditor() {
  if (patchForm && patchForm->parentWidget() != &main)
    patchForm->setParent(&main, patchForm->windowFlags());
}

void ShellDialogs::reopenPatchEditor() {
  if (!patchWasOpen || !patchForm) return;
  patchWasOpen = false;
  // Called while a dialog is being shown: the editor follows once that dialog is up, so that
  // it opens over it, on the dialog's object.
  QPointer<QDialog> editor = patchForm.data();
  // The zero-delay call runs after the current dialog is up; patchForm as the context drops the
  // call if the editor is destroyed first, and an editor already shown again is left alone.
  QTimer::singleShot(0, patchForm.data(), [this, editor] {
    if (!editor || editor->isVisible()) return;
    Theatre* t = theatre();
    // Opens on whatever object is picked when the call runs, not when it was queued.
    showPatchFree(t && t->content ? t->content->edit->picked() : nullptr);
  });
}

void ShellDialogs::objectsChanged() {
  if (selection()) selection()->objectsChanged();
}

bool ShellDialogs::groupEditMode() const {
  return site.groupEditMode();
}

void ShellDialogs::groupEditEnded() {
  site.groupEditEnd();
}

void ShellDialogs::refreshGroup(int change) {
  if (group() && group()->isVisible()) group()->refresh(change);
}

void ShellDialogs::closeTheatreWindows() {
  // Cleared first, so that no later reopenPatchEditor brings the editor back over a new theatre.
  patchWasOpen = false;
  // Through QDialog: the editor keeps its own reject() for its buttons.
  if (QDialog* patch = patchForm; patch && patch->isVisible()) patch->reject();
  for (QDialog* d : std::initializer_list<QDialog*>{selectForm, theatreDialog, displayForm})
    if (d && d->isVisible()) d->reject();
  // Hidden, not closed: closing the group window would end its edit on the theatre going.
  for (QDialog* d : std::initializer_list<QDialog*>{riserForm, trussForm, lightForm, groupForm})
    if (d && d->isVisible()) d->hide();
}

void ShellDialogs::selectionClosed() {
  for (QDialog* d : std::initializer_list<QDialog*>{riserForm, trussForm, lightForm})
    if (d && d->isVisible()) d->hide();
  // The group window stays; opened over the selection it was modal, now the panes take
  // clicks for it again.
  if (groupForm && groupForm->isVisible() && groupForm->isModal()) {
    groupForm->hide();
    groupForm->setWindowModality(Qt::NonModal);
    groupForm->show();
  }
}

// ---------------------------------------------------------------------------------------------
// Tool dialogs and the preferences

void ShellDialogs::showDmxTester() {
  if (testerForm) runModal(*testerForm);
}

void ShellDialogs::showSerialComm() {
  if (serialForm) showOver(*serialForm);
}

void ShellDialogs::fillPreferences(const PreferencesForm& form, int options) {
  if (!prefsForm) return;
  preferences()->setFields(toFields(form));
  preferences()->setDmxOptionBoxes(options);
}

void ShellDialogs::readPreferences(PreferencesForm& form, bool accepted) const {
  if (!prefsForm) return;
  // Cancel keeps everything, the colours too.
  if (!accepted) return;
  const PreferencesFields f = preferences()->fields();
  for (size_t i = 0; i < form.colors.size(); ++i) form.colors[i] = f.colors[i];
  form.defaultTheatreFile = f.defaultTheatreFile;
  form.defaultTheatrePath = f.defaultTheatrePath;
  form.extPath = f.extPath;
  form.fixturePath = f.fixturePath;
  form.dmxPath = f.dmxPath;
  form.dmxCardBase = f.dmxCardBase;
  form.autoLoadDefault = f.autoLoadDefault;
  form.autoCenter = f.autoCenter;
  form.portUpDown = f.portUpDown;
  form.bkColorRed = f.bkColorRed;
  form.bkColorGreen = f.bkColorGreen;
  form.bkColorBlue = f.bkColorBlue;
}

void ShellDialogs::setDmxOptionBoxes(int options) {
  if (prefsForm) preferences()->setDmxOptionBoxes(options);
}

void ShellDialogs::setDistances(const PreferenceExtras& extras) {
  // Indices 0–2 go to the light dialog, 3–5 to the riser dialog and 6–8 to the truss dialog.
  showOffsets(lightForm, extras.distances, 0);
  showOffsets(riserForm, extras.distances, 3);
  showOffsets(trussForm, extras.distances, 6);
}

}  // namespace lmv
