#pragma once
// What the property and tool dialogs need from the main window, so that each dialog is built
// and tested without it. The main window implements it; tests use a small fake.
#include <QPoint>
#include <QSize>

namespace lmv {

class ObjectEntry;
class SettingsStore;
class Theatre;

// The dialog position shared by the property dialogs (the first placed one is remembered;
// the riser, truss, group and light dialogs remember theirs when they lose the focus).
struct DialogPlacement {
  bool remembered = false;
  QPoint position;
};

// Where a dialog of size w × h opens: beside the pointer, kept on the screen; or at the
// remembered position while the object selection is visible (unless the dialog is the object
// selection itself). Remembers the result when nothing was remembered yet.
QPoint placeDialog(DialogPlacement& placement, QSize dialog, QPoint pointer, QSize screen,
                   bool selectionVisible, bool isSelection = false);

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual SettingsStore& settings() = 0;
  // The theatre the dialogs edit; null between theatres.
  virtual Theatre* theatre() = 0;
  // The pointer and the screen in global coordinates (default: the cursor and primary screen).
  virtual QPoint pointer() const;
  virtual QSize screenSize() const;
  // Whether the object selection dialog is showing.
  virtual bool selectionVisible() const { return false; }
  // Opens the property dialog that edits an object of any kind, without waiting, over the
  // object selection (which has just picked it): an open patch editor is closed and remembered,
  // the other property dialogs hidden; a group opens the group window in group edit mode.
  virtual void showProperties(ObjectEntry* object) { (void)object; }
  // Opens the patch editor on an object ("Advanced...").
  virtual void showPatchEditor(ObjectEntry* object) { (void)object; }
  // Objects were added or removed: open lists (object selection, group members) rebuild.
  virtual void objectsChanged() {}
  // A dialog is showing: the patch editor comes back if it was open when the dialog was called.
  virtual void reopenPatchEditor() {}
  // The group window ended its edit (OK, closed or group deleted): group edit mode ends.
  virtual void groupEditEnded() {}
  // The object selection closed: the riser, truss and light dialogs it opened are hidden.
  virtual void selectionClosed() {}
  // The DMX options bit set (1 tester, 2 card, 4 serial link): which sources the user is
  // offered. The preferences dialog changes it at once.
  virtual int dmxOptions() const { return options; }
  virtual void setDmxOptions(int value) { options = value; }

  DialogPlacement placement;

 private:
  int options = 4;
};

}  // namespace lmv
