#pragma once
// The object selection: a list of the theatre's objects of one kind, at one pane point or
// all of them, starting at the picked object. Choosing a line picks that object and opens its
// property dialog through the main window. The list holds objects, not handles, so every use
// of a line first checks that its object is still in the theatre.
#include <QDialog>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QStatusBar;

namespace lmv {

class DialogHost;
class ObjectEntry;

class TdeviceSelect : public QDialog {
  Q_OBJECT
 public:
  explicit TdeviceSelect(DialogHost& host, QWidget* parent = nullptr);

  char mode = 'a';
  std::vector<ObjectEntry*> items;
  // Set by the first activation; the main window clears it whenever it opens the dialog.
  int activated = 0;
  // The list's first focus after an opening opens the selected line; the focus coming back
  // when a property dialog over the list closes does not (it would open it again, forever).
  bool openOnFocus = false;

  // The mode's letter: 'a', 'p' or a kind ('g', 'h', 'm', 'r', 't'); rebuilds the list.
  void setMode(char letter);
  void rebuild();
  // Objects went away or came: an activated list is rebuilt.
  void objectsChanged();
  // Picks the selected line's object and opens it.
  void openSelected();
  void deactivate();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  DialogHost& host;
  QLabel* label;
  QFrame* frame;
  QListWidget* list;
  QStatusBar* status;
};

}  // namespace lmv
