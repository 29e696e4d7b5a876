#pragma once
// The wizard's two small dialogs: "Data Not Saved" before an action that would lose edits, and
// "Select Action" for adding and deleting tree nodes. Controls carry their captions as
// objectName.
#include <QAbstractSpinBox>
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace lmv {

// An edit box with up-down arrows whose text is free: it may be empty or hold something that
// is not a number (the reader of the box decides); the arrows step through min..max.
class TextSpin : public QAbstractSpinBox {
  Q_OBJECT
 public:
  TextSpin(int min, int max, QWidget* parent = nullptr);
  QString text() const;
  void setText(const QString& text);
  void stepBy(int steps) override;

 signals:
  void edited();  // by the user: typing or the arrows

 protected:
  StepEnabled stepEnabled() const override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 private:
  int min, max;
};

class TwarningDialog : public QDialog {
  Q_OBJECT
 public:
  enum Choice { Discard, Cancel, Apply };
  explicit TwarningDialog(QWidget* parent = nullptr);
  Choice choice() const { return chosen; }

 private:
  Choice chosen = Cancel;
};

class ToptionsDialog : public QDialog {
  Q_OBJECT
 public:
  enum Choice { AddAttribute, DeleteNode, AddValue, AddSpeed, AddStrobe, AddRange };
  explicit ToptionsDialog(QWidget* parent = nullptr);

  void setAvailable(Choice c, bool available);
  void setAddress(int address);
  Choice choice() const;
  int address() const;
  int attributeSlot() const;  // the slot of the chosen "Attribute Name"

 private:
  QButtonGroup* choices;
  QSpinBox* addressBox;
  QComboBox* attributeBox;
  QPushButton* confirm;
};

}  // namespace lmv
