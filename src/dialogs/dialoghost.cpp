/*
 * placeDialog applies besidePointer to each axis and keeps the first result in the host's shared
 * placement; the default pointer and screen are the cursor and the primary screen.
 */
#include "dialoghost.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace lmv {

namespace {

// One axis of the rule: beside the pointer on the side with more room, kept 10 pixels in.
int besidePointer(int p, int size, int screen) {
  // Example: pointer x 900, width 200, screen 1024: past the middle, so 900 − 200 − 10 = 690.
  int start = p > screen / 2 ? p - size - 10 : p + 10;
  if (start <= 0)
    start = 10;
  else if (start + size >= screen)
    start = screen - size - 10;
  return start;
}

}  // namespace

QPoint placeDialog(DialogPlacement& placement, QSize dialog, QPoint pointer, QSize screen,
                   bool selectionVisible, bool isSelection) {
  if (!isSelection && selectionVisible && placement.remembered) return placement.position;
  QPoint at(besidePointer(pointer.x(), dialog.width(), screen.width()),
            besidePointer(pointer.y(), dialog.height(), screen.height()));
  if (!placement.remembered) {
    placement.remembered = true;
    placement.position = at;
  }
  return at;
}

QPoint DialogHost::pointer() const {
  return QCursor::pos();
}

QSize DialogHost::screenSize() const {
  QScreen* s = QGuiApplication::primaryScreen();
  // With no primary screen, 1024 × 768 is assumed.
  return s ? s->size() : QSize(1024, 768);
}

}  // namespace lmv
