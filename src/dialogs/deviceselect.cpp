/*
 * Keeps the list widget and items filled together: setMode and objectsChanged rebuild both, and a
 * click, Return or a wanted focus calls openSelected, which checks the object is still in the
 * theatre before picking it and handing it to the host. Only the first showing after activated is
 * cleared places the dialog; hiding or losing activation marks the pane views changed.
 */
#include "deviceselect.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>

#include "dialoghost.h"
#include "dialogparts.h"
#include "model/content.h"
#include "model/dialogedits.h"
#include "model/editsession.h"
#include "model/objectlist.h"
#include "model/theatre.h"

namespace lmv {

namespace {
constexpr const char* kUnit = "devSel";
}  // namespace

TdeviceSelect::TdeviceSelect(DialogHost& h, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), host(h) {
  setObjectName("deviceSelect");
  setWindowTitle("Object Selection");
  label = new QLabel("Selected Object:", this);
  label->move(16, 8);
  frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  list = new QListWidget(this);
  list->setObjectName("dsDeviceList");
  list->installEventFilter(this);
  status = new QStatusBar(this);
  status->setSizeGripEnabled(true);
  connect(list, &QListWidget::itemClicked, this, [this] { openSelected(); });
  resize(320, 300);
  tabInScreenOrder(this);
}

void TdeviceSelect::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The list keeps 32 pixels to the right and 76 at the bottom, its frame 16 and 60.
  const int w = width(), h = height();
  // At the starting 320 × 300 the frame is 296 × 212 at (8, 28), the list 272 × 188 at (16, 36),
  // and the status bar starts at y 278.
  frame->setGeometry(8, 28, w - 16 - 8, h - 60 - 28);
  list->setGeometry(16, 36, w - 32 - 16, h - 76 - 36);
  status->setGeometry(0, h - 22, w, 22);
}

void TdeviceSelect::setMode(char letter) {
  mode = letter;
  rebuild();
  // Set after the rebuild, so the list's next focus opens the selected line even when it only
  // comes with the window's activation.
  openOnFocus = true;
  list->setFocus();
}

void TdeviceSelect::rebuild() {
  list->blockSignals(true);
  list->clear();
  items.clear();
  list->blockSignals(false);
  bool empty = true;
  // A throw in here is logged and leaves empty true, so the list is cleared and the dialog closed
  // as for an empty mode.
  guarded(kUnit, __LINE__, [&] {
    Theatre* t = host.theatre();
    if (!t || !t->content) return;
    items = selectionList(*t->content, mode);
    list->blockSignals(true);
    for (ObjectEntry* o : items) list->addItem(QString::fromStdString(selectionLine(*o)));
    if (!items.empty()) list->setCurrentRow(0);
    list->blockSignals(false);
    empty = items.empty();
  });
  if (empty) {
    items.clear();
    list->clear();
    // A modal showing ends with its loop; a plain one just hides.
    if (isVisible()) reject();
  }
}

void TdeviceSelect::objectsChanged() {
  if (activated) rebuild();
}

void TdeviceSelect::openSelected() {
  guarded(kUnit, __LINE__, [this] {
    const int row = list->currentRow();
    if (row < 0 || row >= int(items.size())) return;
    Theatre* t = host.theatre();
    if (!t) return;
    ObjectEntry* o = items[size_t(row)];
    // A line whose object left the theatre by other means stands for nothing: start again.
    if (!t->content->objectList->contains(o)) {
      rebuild();
      return;
    }
    // The object becomes the selection and the current group before the host opens its property
    // dialog.
    EditSession& edit = *t->content->edit;
    edit.select(o);
    edit.makeSelectedCurrentGroup();
    host.showProperties(o);
  });
}

void TdeviceSelect::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  guarded(kUnit, __LINE__, [this] {
    // The patch editor comes back at every showing; placement happens only at the first showing
    // after the main window clears activated.
    host.reopenPatchEditor();
    if (activated) return;
    activated = 1;
    placeBesidePointer(*this, host, true);
  });
}

void TdeviceSelect::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  deactivate();
  guarded(kUnit, __LINE__, [this] { host.selectionClosed(); });
}

void TdeviceSelect::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Another window coming to the front while this one stays visible counts as leaving it, as
  // hiding does.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) deactivate();
}

void TdeviceSelect::deactivate() {
  markPaneViewsChanged(host);
}

bool TdeviceSelect::eventFilter(QObject* watched, QEvent* e) {
  if (watched != list) return QDialog::eventFilter(watched, e);
  if (e->type() == QEvent::FocusIn) {
    // Focus moved into the list by the user, or given by the opening: a window merely
    // becoming active again is neither.
    const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
    // Example: just after setMode even an ActiveWindowFocusReason focus opens the line; later a
    // Tab or mouse focus does, while activation, popup and other reasons do not.
    const bool wanted = openOnFocus || (why != Qt::ActiveWindowFocusReason &&
                                        why != Qt::PopupFocusReason && why != Qt::OtherFocusReason);
    openOnFocus = false;
    if (wanted && list->currentRow() >= 0 && !list->selectedItems().isEmpty()) openSelected();
  } else if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      openSelected();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace lmv
