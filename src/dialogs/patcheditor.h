#pragma once
// TpatchEditor: shows how any Value of any object is patched to DMX (channels, byte order,
// mask, rate, ranges). Display only: "OK" and "Cancel" just close it. The open flag stays set
// when the main window hides it, so that it can be brought back; OK and Cancel clear it.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;

namespace lmv {

class DialogHost;
class ObjectEntry;
class TextUpDown;

class TpatchEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TpatchEditor(DialogHost& host, QWidget* parent = nullptr);
  // Child widgets still signal while the dialog is torn down (a focus leaving a box); the
  // handlers must not run on a half-destroyed dialog.
  ~TpatchEditor() override;

  // Shows the dialog on an object (null: the object list's selected object) and fills it.
  void showFor(ObjectEntry* object);
  bool openFlag() const { return open; }
  // The object and the Value shown, null when none.
  ObjectEntry* currentObject() const;

 public slots:
  void fillAll();
  void fixtureChange(int item);
  void attributeChange(int item);
  void specsChange(int tab);
  void bigEndianClick();
  void okClick();
  void cancelClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  void fillAttributes();
  void showRange();
  void showSpec();

  DialogHost& host;
  ObjectEntry* target = nullptr;
  bool open = false;
  bool filling = false;

  QComboBox* fixture;
  QComboBox* attribute;
  QTabBar* specs;
  QComboBox* chanLine[4];
  TextUpDown* chanChan[4];
  QLabel* firstChan;
  QLabel* lastChan;
  QLineEdit* mask;
  QLineEdit* maxRate;
  QCheckBox* bigEndian;
  QCheckBox* isSigned;
  QTableWidget* ranges;
  QLineEdit* dmx1;
  QLineEdit* dmx2;
  QLineEdit* dmxPatch;
};

}  // namespace lmv
