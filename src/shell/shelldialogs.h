#pragma once
// The property and tool dialogs as the main window owns them: ShellDialogs creates the real
// forms and holds each by its type (their object names stay as the start-up list names them,
// for people and tests; nothing here looks a form up by name), and is the DialogHost they
// talk to, on top of
// the main window's settings store, DMX options and theatre. It is the one place that opens a
// property dialog by an object's kind, and it keeps what the dialogs share: the remembered
// dialog position, the patch editor that a property dialog closed, group edit mode.
//
// It is destroyed before the theatre and the DMX engine (the main window's last member), and
// it destroys its forms first, so that no form outlives what it edits.
#include <QDialog>
#include <QPointer>

#include "dialogs/dialoghost.h"
#include "shell/core/shellsettings.h"
#include "shell/dialogsite.h"

namespace lmv {

class ObjectEntry;
class TcheckRefresh;
class TdeviceSelect;
class TdisplayProperties;
class TdmxSimulator;
class TgroupProperties;
class TLightProperties;
class TloadTheatreWarning;
class TpatchEditor;
class Tpreferences;
class TriserProperties;
class TrubberBox;
class TsaveViewDialog;
class TserialComm;
class TtheatreProperties;
class TtrussProperties;

class ShellDialogs : public DialogHost {
 public:
  explicit ShellDialogs(DialogSite& site);
  ~ShellDialogs() override;
  ShellDialogs(const ShellDialogs&) = delete;
  ShellDialogs& operator=(const ShellDialogs&) = delete;

  // Creates every form as a child of the main window, in the start-up order.
  void createAll();

  // DialogHost
  SettingsStore& settings() override;
  Theatre* theatre() override;
  bool selectionVisible() const override;
  // From the object selection: the property dialog by kind, without waiting.
  void showProperties(ObjectEntry* object) override;
  void showPatchEditor(ObjectEntry* object) override;
  void objectsChanged() override;
  void reopenPatchEditor() override;
  void groupEditEnded() override;
  void selectionClosed() override;
  int dmxOptions() const override;
  void setDmxOptions(int value) override;

  // The panes and the palette: the dialog by the object's kind at the pointer, the riser,
  // truss and light dialogs modal, the group window not (it switches group edit mode on).
  // The object becomes the picked object and, for a group, the current group.
  void openProperties(ObjectEntry& object);
  void showTheatreProperties();
  void showDisplayProperties();
  // 'r', 't', 'h', 'm', 'g', 'p' or 'a', modal.
  void showObjectSelection(char mode);
  // Hides an open patch editor, remembering that it was open.
  void closePatchEditor();
  bool patchEditorWasOpen() const { return patchWasOpen; }
  void showDmxTester();
  void showSerialComm();
  bool groupEditMode() const;
  // The group window, if open, shows its members again and says which way they changed
  // (1 added, -1 taken out, 0 neither).
  void refreshGroup(int change);
  // The theatre is about to be replaced: every window bound to its objects closes (group
  // window, patch editor, property dialogs, object selection), none to come back.
  void closeTheatreWindows();

  // The Preferences command: the dialog filled from the form, and read back into it on OK;
  // Cancel leaves the form (the colours too) as it was.
  void fillPreferences(const PreferencesForm& form, int dmxOptions);
  void readPreferences(PreferencesForm& form, bool accepted) const;
  // Start-up: the DMX source boxes, and the stored offsets into the property dialogs.
  void setDmxOptionBoxes(int options);
  void setDistances(const PreferenceExtras& extras);

  TriserProperties* riser() const;
  TtrussProperties* truss() const;
  TLightProperties* light() const;
  TgroupProperties* group() const;
  TtheatreProperties* theatreForm() const;
  TdisplayProperties* display() const;
  TdeviceSelect* selection() const;
  Tpreferences* preferences() const;
  TpatchEditor* patchEditor() const;
  TdmxSimulator* dmxTester() const;
  TserialComm* serialComm() const;
  TsaveViewDialog* saveView() const;
  TrubberBox* rubberBox() const;
  TloadTheatreWarning* loadWarning() const;
  TcheckRefresh* checkRefresh() const;

 private:
  // Shows a dialog without waiting; while a modal dialog runs it is shown modal over it, as
  // the windows under a modal one take no input.
  void showOver(QDialog& dialog);
  // Picks the object (and makes it the list's current group) and hides the riser, truss,
  // light and group dialogs that show another object; returns the dialog for its kind.
  QDialog* prepare(ObjectEntry& object);
  int runModal(QDialog& dialog);
  // The patch editor on the object, as a free window over whatever dialog runs.
  void showPatchFree(ObjectEntry* object);
  // The patch editor back on the main window (it rides on a modal dialog while it is over it).
  void homePatchEditor();

  DialogSite& site;
  QWidget& main;  // the parent of every form
  bool patchWasOpen = false;
  QPointer<TriserProperties> riserForm;
  QPointer<TtrussProperties> trussForm;
  QPointer<TLightProperties> lightForm;
  QPointer<TgroupProperties> groupForm;
  QPointer<TtheatreProperties> theatreDialog;
  QPointer<TdisplayProperties> displayForm;
  QPointer<TdeviceSelect> selectForm;
  QPointer<Tpreferences> prefsForm;
  QPointer<TpatchEditor> patchForm;
  QPointer<TdmxSimulator> testerForm;
  QPointer<TserialComm> serialForm;
  QPointer<TsaveViewDialog> saveViewForm;
  QPointer<QDialog> allocationForm;  // a window of its own dialog's work, empty here
  QPointer<TrubberBox> rubberBoxForm;
  QPointer<TloadTheatreWarning> warningForm;
  QPointer<TcheckRefresh> refreshForm;
};

}  // namespace lmv
