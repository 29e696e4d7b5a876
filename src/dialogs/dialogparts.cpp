#include "dialogparts.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialoghost.h"
#include "model/dialogedits.h"
#include "model/theatre.h"
#include "model/viewlist.h"

namespace lmv {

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
    connect(b, &QToolButton::pressed, this, &UpDown::used);
    connect(b, &QToolButton::released, this, &UpDown::used);
  }
  connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
  connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::stepUp() {
  up_->click();
}

void UpDown::stepDown() {
  down_->click();
}

void UpDown::stepBy(int sign) {
  // The arrows count from what the box shows, like an associated up-down does.
  int shown = 0;
  if (buddy_ && scanDigits(buddy_->text().toStdString(), shown)) position_ = shown;
  if (position_ < min_) position_ = min_;
  if (position_ > max_) position_ = max_;
  const long long next = (long long)position_ + (long long)sign * step_;
  if (next >= min_ && next <= max_) position_ = int(next);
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
  box.adjust->setObjectName(adjustName.isEmpty() ? name + "Adjust" : adjustName);
  row->addWidget(box.adjust);
  row->addStretch();
  return box;
}

int readBox(const QLineEdit* box, int present, int minimum, int maximum) {
  int v = 0;
  if (!box || !scanInt(box->text().toStdString(), v)) return present;
  if (v < minimum || v > maximum) return present;
  return v;
}

void showNumber(QLineEdit* box, int value) {
  if (box) box->setText(QString::number(value));
}

void placeBesidePointer(QWidget& dialog, DialogHost& host, bool isSelection) {
  QSize size = dialog.frameGeometry().size();
  if (size.isEmpty()) size = dialog.sizeHint();
  dialog.move(placeDialog(host.placement, size, host.pointer(), host.screenSize(),
                          host.selectionVisible(), isSelection));
}

void rememberPosition(const QWidget& dialog, DialogHost& host) {
  host.placement.remembered = true;
  host.placement.position = dialog.pos();
}

void markPaneViewsChanged() {
  if (Theatre* t = theTheatre(); t && t->viewList) t->viewList->paneViewsChanged = 1;
}

namespace {

class KeyDownFilter : public QObject {
 public:
  KeyDownFilter(QObject* parent, std::function<void(int)> f) : QObject(parent), f(std::move(f)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) f(static_cast<QKeyEvent*>(e)->key());
    return false;
  }

 private:
  std::function<void(int)> f;
};

}  // namespace

void onKeyDown(QLineEdit* box, std::function<void(int key)> onKey) {
  box->installEventFilter(new KeyDownFilter(box, std::move(onKey)));
}

Theatre* currentTheatre() {
  return theTheatre();
}

void saveShot(QWidget& widget, const QString& name) {
  const QByteArray dir = qgetenv("LMV_DIALOG_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  widget.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace lmv
