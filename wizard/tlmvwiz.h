#pragma once
// The wizard's main window: a fixture of its own build of the fixture library shown as the
// "DMX Usage" tree, an edit panel for one spec and range, and saving as an extension file.
// Controls carry their captions as objectName ("Apply", "Name of fixture", "DMX Usage", ...);
// the four channel boxes are "Channels1" to "Channels4", the status line "StatusLine".
#include <QWidget>
#include <memory>
#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lmv {

class ColorTable;
class DmxSpec;
class FixtureEntry;
class FixtureList;
class GoboList;
class SettingsStore;
class TextSpin;

// "ExtensionPath" and "FixturePath" of the wizard's key, each ending in "/"; values that are
// missing or empty leave the defaults. False (and error holds why) when the key could not be
// read as a whole.
bool readWizardFolders(const SettingsStore& store, std::string& fixtures, std::string& extensions,
                       std::string* error = nullptr);
// The folder with a trailing "/" added when missing.
std::string asFolder(std::string path);

class TlmvWiz : public QWidget {
  Q_OBJECT
 public:
  TlmvWiz(const std::string& fixtureFolder, const std::string& extensionFolder,
          QWidget* parent = nullptr);
  ~TlmvWiz() override;

  FixtureList* library() const { return list.get(); }
  FixtureEntry* fixture() const { return current; }
  bool pendingEdits() const { return pending; }
  bool unsavedChanges() const { return unsaved; }
  bool advanced() const { return advancedMode; }
  QString status() const;
  // Selects the fixture at index of the list as the user would (through the guard).
  bool chooseFixture(int index);
  // The save step without its dialog (tests, and the dialog's result).
  bool saveTo(const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum Kind { RootNode, AttributeNode, SpecNode, DetailNode, RangeNode };

  void buildUi();
  void loadLibrary();
  void buildTree();
  void clearTree();
  QTreeWidgetItem* addAttributeNode(int channel, int slot);
  void addSpecNodes(QTreeWidgetItem* parent, int slot, DmxSpec* spec);
  QTreeWidgetItem* addRangeNode(QTreeWidgetItem* specItem, int slot, DmxSpec* spec, int range);
  void refreshTexts();
  void setAdvanced(bool on);

  // Guard before an action; switching: closing, another fixture or new paths.
  bool guard(bool switching);
  // After a cancelled guard: the node being edited is current and selected again (fallback
  // when none is).
  void restoreSelection(QTreeWidgetItem* fallback = nullptr);
  void fillPanel();
  void clearPanel();
  void apply();
  void addRange();
  void openSelectAction();
  void deleteNode(QTreeWidgetItem* item);
  void addSpec(QTreeWidgetItem* attributeItem, int slot, int mode, int address);
  // Selects the node of what already exists (the attribute, or spec of it) rather than
  // adding it again.
  void selectExisting(int slot, const DmxSpec* spec, int address);
  bool save();
  void setStatus(const QString& text);
  void markPending();
  void outputsEdited();
  void nameChosen(int index);
  void pathsEntered();
  void fixtureActivated(int index);
  void treeSelectionChanged(QTreeWidgetItem* now, QTreeWidgetItem* before);

  static int kindOf(const QTreeWidgetItem* item);
  static int slotOf(const QTreeWidgetItem* item);
  static DmxSpec* specOf(const QTreeWidgetItem* item);
  static int rangeOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* attributeItemOf(QTreeWidgetItem* item) const;

  std::string fixtureFolder, extensionFolder;
  std::unique_ptr<GoboList> gobos;
  std::unique_ptr<ColorTable> colours;
  std::unique_ptr<FixtureList> list;
  FixtureEntry* current = nullptr;
  int currentIndex = -1;

  // The node being edited and what it selects.
  QTreeWidgetItem* editItem = nullptr;
  int selSlot = -1;
  DmxSpec* selSpec = nullptr;
  int selRange = -1;

  bool pending = false;
  bool unsaved = false;
  bool advancedMode = false;
  bool filling = false;
  bool guarding = false;
  unsigned selectionChanges = 0;  // tells a late restoreSelection that it is stale

  QLineEdit* fixturePathBox;
  QLineEdit* extensionPathBox;
  QComboBox* fixtureBox;
  QTreeWidget* tree;
  TextSpin* channelBoxes[4];
  QWidget* maskRow;
  QLineEdit* maskBox;
  QGroupBox* orderGroup;
  QGroupBox* signGroup;
  QButtonGroup* order;
  QButtonGroup* sign;
  QLineEdit* lowDmx;
  QLineEdit* highDmx;
  QLineEdit* lowOutput;
  QLineEdit* highOutput;
  QComboBox* nameBox;
  QGroupBox* ifGroup;
  TextSpin* ifChannel;
  QLineEdit* minBox;
  QLineEdit* maxBox;
  QPushButton* advancedButton;
  QPushButton* saveButton;
  QLabel* statusLine;
};

}  // namespace lmv
