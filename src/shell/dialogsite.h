#pragma once
// What the dialogs' owner (ShellDialogs) needs of the main window, and no more: the window
// implements it, so the dialogs' side never sees the window's class and the window's
// commands reach the dialogs only through ShellDialogs.
class QDialog;
class QWidget;

namespace lmv {

class DmxSimulator;
class SettingsStore;
class Theatre;

class DialogSite {
 public:
  // The parent of every form.
  virtual QWidget& dialogParent() = 0;
  virtual SettingsStore& settingsStore() = 0;
  virtual Theatre* theatre() = 0;
  // The DMX engine: the tester form shows its table, and the DMX options live on it.
  virtual DmxSimulator& dmxEngine() = 0;
  // The DMX options changed: the window follows them.
  virtual void applyDmxOptions() = 0;
  // Shows a dialog modally with the window disabled; 0 if showing threw.
  virtual int showModal(QDialog& dialog) = 0;
  // While the group window is open, presses in the panes act on the current group.
  virtual bool groupEditMode() const = 0;
  virtual void setGroupEditMode(bool on) = 0;
  virtual void groupEditEnd() = 0;
  // A drag in the panes ends before a dialog shows over them.
  virtual void dropDrag() = 0;

 protected:
  ~DialogSite() = default;
};

}  // namespace lmv
