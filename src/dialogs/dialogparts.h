#pragma once
// Pieces every property dialog is built from: the edit box with its up-down buttons, reading
// a box as "%d" with the present value kept for text that is no number, the exception guard
// of the handlers, and the placement beside the pointer.
#include <QLineEdit>
#include <QWidget>
#include <exception>
#include <functional>
#include <vector>

#include "base/guard.h"
#include "base/runlog.h"

class QToolButton;
class QGridLayout;
class QLabel;

namespace lmv {

class DialogHost;
class Theatre;
struct FormRefusal;

// Up and down arrows beside an edit box: a click moves the box's number by one step within
// the range and reports `used`; pressing and releasing an arrow report `used` as well (the
// dialogs apply on all three, as the box reads at that moment).
class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(QLineEdit* buddy, int minimum, int maximum, int step = 1, QWidget* parent = nullptr);
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int step() const { return step_; }
  QLineEdit* buddy() const { return buddy_; }
  // One click on an arrow, as the user would.
  void stepUp();
  void stepDown();

 signals:
  void used();

 private:
  void stepBy(int sign);
  QLineEdit* buddy_;
  QToolButton* up_;
  QToolButton* down_;
  int min_, max_, step_;
  int position_ = 0;
};

// An edit box named `name`; with an up-down named `name` + "Adjust" when the range is given.
struct NumberBox {
  QLineEdit* edit = nullptr;
  UpDown* adjust = nullptr;
  QWidget* cell = nullptr;  // the box and its arrows side by side
};
NumberBox makeNumberBox(QWidget* parent, const QString& name, int minimum, int maximum,
                        int step = 1, const QString& adjustName = QString());

// The box read as "%d"; `present` when it holds no number or one outside min..max.
int readBox(const QLineEdit* box, int present, int minimum = -2147483647 - 1,
            int maximum = 2147483647);
void showNumber(QLineEdit* box, int value);

// The line under a dialog's boxes that says why typed values were refused ("refusal"; hidden
// while there is nothing to say).
QLabel* makeRefusalLine(QWidget* dialog);
// Shows the refusals' messages (none: hides the line); returns whether there were any.
bool showRefusals(QLabel* line, const std::vector<FormRefusal>& refusals);

// A box remembers its text when it gets the focus and when rememberText is called (a fill): a
// refused value goes back to what the box held before that edit.
void rememberTextOnFocus(QWidget* box);
void rememberText(QWidget* box, const QString& text);
QString rememberedText(const QWidget* box);

// Tab follows the screen: the dialog's layout read in order, a grid row by row (left to right
// within a row), a box layout in its order, a group box as one block. Called once the dialog's
// layout is complete.
void tabInScreenOrder(QWidget* dialog);
// The dialog's focusable controls in that order.
std::vector<QWidget*> screenOrder(QWidget* dialog);

// Moves the dialog beside the pointer by the placement rule.
void placeBesidePointer(QWidget& dialog, DialogHost& host, bool isSelection = false);
// The dialog's position becomes the remembered one.
void rememberPosition(const QWidget& dialog, DialogHost& host);
// The panes redraw their views at the next frame.
void markPaneViewsChanged(DialogHost& host);

// Calls `onKey` before every key press reaches the box (the box still reads as before).
void onKeyDown(QLineEdit* box, std::function<void(int key)> onKey);

// Saves a picture of the widget to $LMV_DIALOG_SHOTS/<name>.png when that is set (tests).
void saveShot(QWidget& widget, const QString& name);

}  // namespace lmv
