/*
 * Shared dialog parts: up-down arrows that step the integer in a buddy line edit, tab order
 * derived from where widgets sit in their layouts, a refusal line that refits its window,
 * placement through the host's shared DialogPlacement, and event filters owned by the boxes they
 * watch. Text remembered on focus is kept in the box's "rememberedText" property, where
 * rememberedText reads it back.
 */
#include "dialogparts.h"

#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialoghost.h"
#include "model/dialogedits.h"
#include "model/theatre.h"
#include "model/viewlist.h"

namespace lmv {

// The buddy is not owned; each step reads its text first, so typing into the box moves the
// starting point.
UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent), buddy_(buddy), min_(minimum), max_(maximum), step_(step) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setObjectName("up");
  down_->setObjectName("down");
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFixedSize(16, 11);
    b->setFocusPolicy(Qt::NoFocus);
    column->addWidget(b);
    // used fires on press and on release as well as after each step, so listeners hear of the
    // arrows even when the value sits at a bound.
    connect(b, &QToolButton::pressed, this, &UpDown::used);
    connect(b, &QToolButton::released, this, &UpDown::used);
  }
  connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
  connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

// click() emits pressed, released and clicked, so a programmatic step runs the same path as the
// mouse and emits used three times.
void UpDown::stepUp() {
  up_->click();
}

void UpDown::stepDown() {
  down_->click();
}

void UpDown::stepBy(int sign) {
  // The arrows count from what the box shows, like an associated up-down does.
  int shown = 0;
  // Text that scanDigits cannot read leaves the last position as the starting point.
  if (buddy_ && scanDigits(buddy_->text().toStdString(), shown)) position_ = shown;
  if (position_ < min_) position_ = min_;
  if (position_ > max_) position_ = max_;
  // Computed in long long so a step near the int limits cannot overflow; a step leaving the range
  // is not taken. Example: range 0..100, step 5, box shows 98: 103 is out, so 98 stays.
  const long long next = (long long)position_ + (long long)sign * step_;
  if (next >= min_ && next <= max_) position_ = int(next);
  // The box is rewritten even when the value did not move, so unreadable text is replaced by the
  // position.
  if (buddy_) buddy_->setText(QString::number(position_));
  emit used();
}

NumberBox makeNumberBox(QWidget* parent, const QString& name, int minimum, int maximum, int step,
                        const QString& adjustName) {
  NumberBox box;
  box.cell = new QWidget(parent);
  auto* row = new QHBoxLayout(box.cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  box.edit = new QLineEdit(box.cell);
  box.edit->setObjectName(name);
  box.edit->setMinimumWidth(56);
  box.edit->setMaximumWidth(72);
  row->addWidget(box.edit);
  box.adjust = new UpDown(box.edit, minimum, maximum, step, box.cell);
  // An empty adjustName gives the box's name plus "Adjust", e.g. "width" becomes "widthAdjust".
  box.adjust->setObjectName(adjustName.isEmpty() ? name + "Adjust" : adjustName);
  row->addWidget(box.adjust);
  row->addStretch();
  return box;
}

// Text that does not scan as an int, or lies outside minimum..maximum, keeps the present value:
// with 0..255, "300" returns present.
int readBox(const QLineEdit* box, int present, int minimum, int maximum) {
  int v = 0;
  if (!box || !scanInt(box->text().toStdString(), v)) return present;
  if (v < minimum || v > maximum) return present;
  return v;
}

void showNumber(QLineEdit* box, int value) {
  if (box) box->setText(QString::number(value));
}

namespace {

void collect(QLayout* layout, std::vector<QWidget*>& out);

void collectWidget(QWidget* w, std::vector<QWidget*>& out) {
  if (!w) return;
  // A widget that takes Tab focus is a stop itself and its children are not visited; labels are
  // never stops; other widgets are searched through their layout.
  if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QLabel*>(w)) {
    out.push_back(w);
    return;
  }
  if (w->layout()) collect(w->layout(), out);
}

void collectItem(QLayoutItem* item, std::vector<QWidget*>& out) {
  if (!item) return;
  if (item->widget())
    collectWidget(item->widget(), out);
  else if (item->layout())
    collect(item->layout(), out);
}

// Items are visited row by row, then column by column; outside a grid the row is 0 and the column
// the index, so box layouts keep their item order, and the stable sort keeps items sharing a cell
// in insertion order.
void collect(QLayout* layout, std::vector<QWidget*>& out) {
  struct Cell {
    int row, column, index;
  };
  std::vector<Cell> cells;
  auto* grid = qobject_cast<QGridLayout*>(layout);
  for (int i = 0; i < layout->count(); ++i) {
    int row = 0, column = i, rowSpan = 0, columnSpan = 0;
    if (grid) grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
    cells.push_back({row, column, i});
  }
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  for (const Cell& c : cells) collectItem(layout->itemAt(c.index), out);
}

}  // namespace

std::vector<QWidget*> screenOrder(QWidget* dialog) {
  std::vector<QWidget*> out;
  if (dialog && dialog->layout()) collect(dialog->layout(), out);
  return out;
}

void tabInScreenOrder(QWidget* dialog) {
  const std::vector<QWidget*> order = screenOrder(dialog);
  // Neighbours are chained pairwise; fewer than two stops sets nothing.
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

QLabel* makeRefusalLine(QWidget* dialog) {
  auto* line = new QLabel(dialog);
  line->setObjectName("refusal");
  line->setWordWrap(false);
  line->setStyleSheet("color: #b00000;");
  line->hide();
  return line;
}

bool showRefusals(QLabel* line, const std::vector<FormRefusal>& refusals) {
  QStringList messages;
  for (const FormRefusal& r : refusals) messages << QString::fromStdString(r.message);
  // The line is touched only when its text or its visibility would change, so repeating the same
  // refusals neither rewrites it nor resizes the window.
  if (line && (line->text() != messages.join('\n') || line->isVisible() == messages.isEmpty())) {
    line->setText(messages.join('\n'));
    line->setVisible(!messages.isEmpty());
    // The window fits the message, and shrinks back after it (a shown window keeps its size
    // otherwise).
    QWidget* window = line->window();
    if (window->isVisible() && window->layout()) {
      window->layout()->activate();
      window->resize(window->sizeHint().expandedTo(window->minimumSizeHint()));
    }
  }
  // True when anything was refused, whether or not a line was given.
  return !refusals.empty();
}

void placeBesidePointer(QWidget& dialog, DialogHost& host, bool isSelection) {
  // A dialog not yet shown can have an empty frame, so its size hint is used instead.
  QSize size = dialog.frameGeometry().size();
  if (size.isEmpty()) size = dialog.sizeHint();
  dialog.move(placeDialog(host.placement, size, host.pointer(), host.screenSize(),
                          host.selectionVisible(), isSelection));
}

// Overwrites any remembered position, while placeDialog keeps the first one.
void rememberPosition(const QWidget& dialog, DialogHost& host) {
  host.placement.remembered = true;
  host.placement.position = dialog.pos();
}

void markPaneViewsChanged(DialogHost& host) {
  // Without a theatre or a view list nothing is marked.
  if (Theatre* t = host.theatre(); t && t->viewList) t->viewList->paneViewsChanged = 1;
}

namespace {

class KeyDownFilter : public QObject {
 public:
  KeyDownFilter(QObject* parent, std::function<void(int)> f) : QObject(parent), f(std::move(f)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) f(static_cast<QKeyEvent*>(e)->key());
    // The key is never consumed, so the box still receives it.
    return false;
  }

 private:
  std::function<void(int)> f;
};

// The text a box showed when it got the focus.
class FocusTextFilter : public QObject {
 public:
  FocusTextFilter(QWidget* box, std::function<QString()> read)
      : QObject(box), box(box), read(std::move(read)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Not when the window comes back to the front: the box's edit goes on.
    if (e->type() == QEvent::FocusIn) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
      // Tab, mouse and other reasons record the text; activation and popup returns keep the
      // earlier record.
      if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
        rememberText(box, read());
    }
    return false;
  }

 private:
  QWidget* box;
  std::function<QString()> read;
};

}  // namespace

void rememberTextOnFocus(QWidget* box) {
  if (!box) return;
  QLineEdit* line = qobject_cast<QLineEdit*>(box);
  // A compound box, such as a number box cell, is searched for a QLineEdit child.
  if (!line) line = box->findChild<QLineEdit*>();
  if (!line) return;
  // One filter, parented to the box, watches both the box and its edit, so focus reaching either
  // records the edit's text.
  auto* filter = new FocusTextFilter(box, [line] { return line->text(); });
  box->installEventFilter(filter);
  if (line != box) line->installEventFilter(filter);
}

void rememberText(QWidget* box, const QString& text) {
  if (box) box->setProperty("rememberedText", text);
}

QString rememberedText(const QWidget* box) {
  return box ? box->property("rememberedText").toString() : QString();
}

void onKeyDown(QLineEdit* box, std::function<void(int key)> onKey) {
  // The filter is parented to the box and goes with it.
  box->installEventFilter(new KeyDownFilter(box, std::move(onKey)));
}

void saveShot(QWidget& widget, const QString& name) {
  const QByteArray dir = qgetenv("LMV_DIALOG_SHOTS");
  // Without LMV_DIALOG_SHOTS nothing is written; the folder is created as needed.
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  widget.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace lmv
