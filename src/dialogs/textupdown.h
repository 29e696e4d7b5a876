#pragma once
// An edit box with an up-down: the text is whatever the user typed (the dialog reads it by its
// own rules), and the arrows step the number the text holds within a range. A text that holds
// no number steps from the last number it held. `stepped` tells each arrow step.
#include <QAbstractSpinBox>

namespace lmv {

class TextUpDown : public QAbstractSpinBox {
  Q_OBJECT
 public:
  TextUpDown(int minimum, int maximum, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  void setNumber(int value) { setText(QString::number(value)); }
  int minimum() const { return low; }
  int maximum() const { return high; }
  void setRange(int minimum, int maximum) {
    low = minimum;
    high = maximum;
  }

  // Wide enough for the longer of the range's ends, or for this text (a real number's box).
  void setWidestText(const QString& text) {
    widest = text;
    updateGeometry();
  }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  void stepBy(int steps) override;
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

 signals:
  void stepped();

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int current() const;
  int low, high;
  mutable int last = 0;
  QString widest;
};

// Cuts every connection from the dialog's descendants to the dialog (before it goes away).
void disconnectChildren(QObject* dialog);

}  // namespace lmv
