/*
 * An integer up-down over free text: the text is never validated or corrected, and stepping reads
 * the number it holds, clamps the stepped value to the range and writes it back.
 */
#include "dialogs/textupdown.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace lmv {

TextUpDown::TextUpDown(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), low(minimum), high(maximum) {
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setKeyboardTracking(true);
  setAccelerated(true);
}

QString TextUpDown::text() const {
  return lineEdit()->text();
}

void TextUpDown::setText(const QString& t) {
  lineEdit()->setText(t);
}

int TextUpDown::current() const {
  QString t = lineEdit()->text();
  // Commas are dropped before parsing, so "1,024" reads as 1024; text that does not parse returns
  // the last number read.
  t.remove(',');
  bool ok = false;
  const int v = t.trimmed().toInt(&ok);
  if (ok) last = v;
  return last;
}

QSize TextUpDown::sizeHint() const {
  ensurePolished();
  QString text = widest;
  for (int end : {low, high})
    if (QString::number(end).size() > text.size()) text = QString::number(end);
  // As the spin boxes measure their text: the characters, a blank and room for the cursor.
  const int h = lineEdit()->sizeHint().height();
  const int w = fontMetrics().horizontalAdvance(text + u' ') + 2;
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QSize content(w + lineEdit()->textMargins().left() + lineEdit()->textMargins().right() + 4,
                      h);
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

void TextUpDown::stepBy(int steps) {
  // Summed in long long so that a step near the int limits cannot overflow; with high 255, 250
  // stepped by 10 gives 255.
  const long long v = std::clamp<long long>(static_cast<long long>(current()) + steps, low, high);
  last = int(v);
  setText(QString::number(v));
  emit stepped();
}

QAbstractSpinBox::StepEnabled TextUpDown::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  // Both arrows stay enabled at the range's ends, and the clamp in stepBy keeps the value inside.
  return StepUpEnabled | StepDownEnabled;
}

void disconnectChildren(QObject* dialog) {
  for (QObject* child : dialog->findChildren<QObject*>())
    QObject::disconnect(child, nullptr, dialog, nullptr);
}

}  // namespace lmv
