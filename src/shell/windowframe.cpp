// The frame loop and the layouts of run and design mode: panes, captions, view buttons.
#include "shell/tlmvrun.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "base/guard.h"
#include "model/globals.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "platform/clock.h"
#include "platform/qt/qimagecanvas.h"
#include "shell/core/transaction.h"
#include "shell/panewidgets.h"
#include "shell/shelldialogs.h"
#include "shell/smalldialogs.h"
#include "shell/windowparts.h"

namespace lmv {
using namespace window;

// The idle timer is started only when it is not already running, so repeated calls do not restart
// it.
void TlmvRun::scheduleIdle() {
  if (!idleTimer.isActive()) idleTimer.start();
}

// A render tick only marks a frame as due; idleFrame does the drawing when the idle timer fires.
void TlmvRun::renderSchedulerTimer() {
  due = true;
  scheduleIdle();
}

// When rendering is off, the render timer is stopped, and it starts again the next time idleFrame
// runs with rendering on.
void TlmvRun::idleFrame() {
  if (!state.rendering) {
    renderScheduler.stop();
    return;
  }
  if (!renderScheduler.isActive()) renderScheduler.start();
  if (!due) return;
  // due is cleared before the frame is drawn, so a tick that comes while drawing asks for one more
  // frame.
  due = false;
  Theatre* t = doc.theatre();
  if (!t) return;
  frameStep(103, [&] {
    if (doc.autoSaveDue()) doc.autoSave();
  });
  const bool run1 = runMode();
  frames.backgroundColor = background;
  // DMX input reaches the frame only in run mode with DMX on; otherwise tick gets null.
  const FrameResult r = frames.tick(*t, run1 && dmxOn() ? &dmx : nullptr);
  if (!r.drawn) return;  // nothing changed: the panes keep their pictures
  frameStep(174, [&] {
    // In run mode only pane 1 gets a new picture, because the other three are hidden.
    for (int i = 0; i < (run1 ? 1 : 4); ++i) panes[i]->setImage(paneBitmaps[size_t(i)]->image());
  });
  ++drawnFrames;
  frameStep(108, [&] {
    // The draw time in microseconds is counted from r.startUs; the average and the rate go to
    // status panels 3 and 4.
    times.record(clock.nowUs() - r.startUs);
    stats.record(r.startMs, clock.nowMs());
    setStatusPanel(3, QString("%1ms").arg(stats.average()));
    setStatusPanel(4, QString("%1/s").arg(stats.rate()));
  });
}

const QImage& TlmvRun::paneImage(int pane) const {
  return panes[pane]->image();
}

PixelRect TlmvRun::anchorRect(bool run1) const {
  // The drawing area is anchored to the view buttons in run mode and to the palette in design
  // mode.
  const QGroupBox* a = run1 ? views : palette;
  return {a->x(), a->y(), a->width(), a->height()};
}

PixelRect TlmvRun::centerButtonRect() const {
  return {centerButton->x(), centerButton->y(), centerButton->width(), centerButton->height()};
}

void TlmvRun::setCenterButtonRect(const PixelRect& r) {
  centerButton->setGeometry(r.left, r.top, r.width, r.height);
}

void TlmvRun::centerButtonRelease(int x, int y) {
  PixelRect b = centerButtonRect();
  // If the drop point is refused, the button keeps its place and no relayout happens; otherwise
  // the design layout is rebuilt around the new position.
  if (!clipCenterButtonPosition(b, x, y, drawArea)) return;
  setCenterButtonRect(b);
  windowMenu4PanelsClick();
}

void TlmvRun::resizeBitmap(int i, int w, int h) {
  // Negative sizes from a cramped layout become 0, and the canvas is resized only when its size
  // changes, so its contents survive a relayout of the same size.
  w = std::max(w, 0);
  h = std::max(h, 0);
  QImageCanvas& c = *paneBitmaps[size_t(i)];
  if (c.width() != w || c.height() != h) c.resize(w, h);
}

void TlmvRun::setPaneRects() {
  Theatre* t = doc.theatre();
  if (!t) return;
  const int n = runMode() ? 1 : 4;
  t->paneCount = n;
  for (int i = 0; i < n; ++i) {
    int* r = t->paneRects[i];
    r[0] = 0;
    r[1] = 0;
    // The rectangles are inclusive: a pane 400 pixels wide gets 0 to 399.
    r[2] = panes[i]->width() - 1;
    r[3] = panes[i]->height() - 1;
  }
}

// In embedded mode the mode, smoke and DMX panels and the view buttons stay hidden, and in run
// mode the client takes the theatre background in place of the button colour.
void TlmvRun::setModeControls(bool run1) {
  const bool e = cl.embedded;
  modePanel->setVisible(run1 && !e);
  runModePanel->setVisible(!run1 && !e);
  modeRun->setChecked(true);
  runModeDesign->setChecked(true);
  QPalette pal = client->palette();
  QColor face = QApplication::palette().color(QPalette::Button);
  pal.setColor(QPalette::Window, run1 && e ? toQColor(background) : face);
  client->setPalette(pal);
  fixtureLockPanel->setVisible(!run1);
  smokePanel->setVisible(run1 && !e);
  dmxPanel->setVisible(run1 && !e);
  views->setEnabled(run1);
  views->setVisible(run1 && !e);
  palette->setEnabled(!run1);
  palette->setVisible(!run1);
  // state.runMode is set before refreshCommandItems, which reads it to set the menus' enabling and
  // check marks.
  state.runMode = run1;
  menuRun->setText(q(runCaption(run1)));
  menuRun->setChecked(run1);
  menuEdit->setText(q(editCaption(run1)));
  menuEdit->setChecked(!run1);
  refreshCommandItems();
  if (run1) {
    menuDmx->setText(q(dmxCaption(state.dmxSource)));
    // In run mode the smoke level is read again from the theatre globals, so the hidden smoke
    // caption matches the document.
    state.smoke = doc.theatre()->globals->smokeLevel();
    menuSmoke->setText(q(smokeCaption(state.smoke)));
  }
  // The logo sits left of the shown mode group, 114 pixels above the window's bottom.
  const QGroupBox* shownMode = run1 ? modePanel : runModePanel;
  logo->move(shownMode->x(), client->height() - 114);
}

void TlmvRun::windowMenu1PanelClick() {
  command("windowMenu1PanelClick", 200, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    setModeControls(true);
    if (QDialog* d = saveViewDialog()) d->hide();
    // setModeControls runs first so that anchorRect measures the group this mode shows.
    drawArea = drawingArea(anchorRect(true), client->width(), client->height(), client->height(),
                           true, cl.embedded);
    centerButton->hide();
    PaneGeometry g = paneGeometry(drawArea, centerButtonRect());
    panes[0]->setGeometry(g.run.left, g.run.top, std::max(g.run.width, 0),
                          std::max(g.run.height, 0));
    panes[0]->show();
    panes[0]->setEnabled(true);
    resizeBitmap(0, g.run.width, g.run.height);
    for (int i = 1; i < 4; ++i) {
      panes[i]->hide();
      panes[i]->setEnabled(false);
    }
    for (PaneCaption* l : paneLabels) l->hide();
    ViewList& vl = *t->viewList;
    // When the current view no longer matches the selected index, every view button is unchecked;
    // auto-exclusive buttons will not uncheck the checked one, so exclusivity is turned off for
    // the moment.
    if (vl.currentView && !vl.currentView->sameAs(vl.currentIx)) {
      for (QPushButton* b : viewButtons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
      }
    }
    setPaneRects();
    // Setting viewsChanged makes the next frame redraw the panes.
    vl.viewsChanged = 1;
    status->setVisible(!cl.embedded);
  });
}

void TlmvRun::windowMenu4PanelsClick() {
  command("windowMenu4PanelsClick", 300, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    setModeControls(false);
    drawArea = drawingArea(anchorRect(false), client->width(), client->height(), client->height(),
                           false, cl.embedded);
    PixelRect b = centerButtonRect();
    // The tracker fits the center button to the new window size and drawing area before the four
    // panes are cut around it.
    centerTracker.resize(b, width(), height(), drawArea);
    setCenterButtonRect(b);
    centerButton->show();
    centerButton->raise();
    PaneGeometry g = paneGeometry(drawArea, b);
    for (int i = 0; i < 4; ++i) {
      PixelRect r = g.designPane(i);
      panes[i]->setGeometry(r.left, r.top, std::max(r.width, 0), std::max(r.height, 0));
      panes[i]->show();
      panes[i]->setEnabled(true);
      resizeBitmap(i, r.width, r.height);
    }
    setPaneRects();
    layoutPaneCaptions();
    t->viewList->viewsChanged = 1;
    t->viewList->paneViewsChanged = 1;
    status->show();
  });
}

void TlmvRun::setPaneCaption(int i) {
  Theatre* t = doc.theatre();
  if (!t) return;
  const ViewList& vl = *t->viewList;
  const ViewEntry* v = vl.paneView(i);
  // A pane that shows the current view is captioned "perspective"; otherwise it gets its view's
  // name, or an empty caption when there is none.
  paneLabels[i]->setText(vl.showsCurrentView(i) ? QString("perspective")
                                                : q(v ? v->name : std::string()));
  // adjustSize runs here because layoutPaneCaptions places each caption by its width and height.
  paneLabels[i]->adjustSize();
}

void TlmvRun::layoutPaneCaptions() {
  for (int i = 0; i < 4; ++i) setPaneCaption(i);
  const QRect p1 = panes[0]->geometry(), p2 = panes[1]->geometry(), p3 = panes[2]->geometry(),
              p4 = panes[3]->geometry();
  PaneCaption** l = paneLabels;
  // The captions for panes 1 and 2 go under their panes, and those for panes 3 and 4 go above
  // them; captions 1 and 3 are aligned to their pane's right edge, and 2 and 4 to the left edge.
  l[0]->move(p1.right() + 1 - l[0]->width(), p1.bottom() + 1);
  l[1]->move(p2.left(), p2.bottom() + 1);
  l[2]->move(p3.right() + 1 - l[2]->width(), p3.top() - l[2]->height());
  l[3]->move(p4.left(), p4.top() - l[3]->height());
  for (PaneCaption* c : paneLabels) {
    c->show();
    c->raise();
  }
}

void TlmvRun::cycleView(int pane) {
  Theatre* t = doc.theatre();
  // Ignored in run mode, where captions are hidden.
  if (!t || runMode()) return;
  ViewList& vl = *t->viewList;
  const ViewEntry* shown = vl.paneView(pane);
  ViewEntry* next = vl.entry(0);
  // The cycle is current view, then entry 0, then 1, then 2, then the current view again; a shown
  // view at any other index restarts at entry 0.
  if (!vl.showsCurrentView(pane)) {
    const int index = vl.indexOf(shown);
    if (index == 0)
      next = vl.entry(1);
    else if (index == 1)
      next = vl.entry(2);
    else if (index == 2)
      next = vl.currentView.get();
  }
  // A missing entry, as when the list is shorter than three, leaves the pane as it was.
  if (!next) return;
  vl.setPaneView(pane, next);
  setPaneCaption(pane);
  layoutPaneCaptions();
}

void TlmvRun::viewButtonClick(int index) {
  command("viewButtonClick", 80, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    bool selected = false;
    edit(t, [&] { selected = t->viewList->selectView(index); });
    // The button is checked only when selectView accepts the index.
    if (selected) viewButtons[index]->setChecked(true);
  });
}

void TlmvRun::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Resize events are ignored until resizeHandlerOn is set.
  if (resizeHandlerOn) FormResize();
}

void TlmvRun::FormResize() {
  command("FormResize", 100, [&] {
    if (!cl.embedded) {
      setMinimumSize(300, 300);
      // A window that is not embedded is held at 300 by 300 pixels or more, growing only the side
      // that is too small.
      if (width() < 300 || height() < 300) resize(std::max(width(), 300), std::max(height(), 300));
      separatorBar->setGeometry(0, 0, width() - 8, 2);
    }
    const bool run1 = runMode();
    logo->setVisible(!(height() < 540 || (cl.embedded && run1)));
    const auto relayout = [&] {
      if (run1)
        windowMenu1PanelClick();
      else
        windowMenu4PanelsClick();
    };
    // A resize (the first one comes as the window shows) is no command of the user's: what
    // the status bar says stays, unless it asks for a click that the relayout cancels.
    if (session.addKind == AddNone)
      keepingStatus(relayout);
    else
      relayout();
    // A relayout turns rendering on and wakes the idle loop, so the resized panes are drawn.
    state.rendering = true;
    scheduleIdle();
  });
}

void TlmvRun::setViewButtonCaptions(bool fromLoad) {
  Theatre* t = doc.theatre();
  if (!t) return;
  ViewList& vl = *t->viewList;
  if (fromLoad) {
    // After a load, buttons take the first up to nine entry names and are all unchecked.
    for (int i = 0; i < 9 && i < vl.entryCount(); ++i) {
      setViewCaption(i, q(vl.entry(i)->name));
      viewButtons[i]->setAutoExclusive(false);
      viewButtons[i]->setChecked(false);
      viewButtons[i]->setAutoExclusive(true);
    }
    return;
  }
  // Otherwise buttons 0 to 2 get the standard captions, and 3 to 8 get entry names or, where no
  // entry exists, the numbers 1 to 6.
  for (int i = 0; i < 3; ++i) setViewCaption(i, kStandardViewCaptions[i]);
  for (int i = 3; i < 9; ++i) {
    ViewEntry* v = vl.entry(i);
    setViewCaption(i, v ? q(v->name) : QString::number(i - 2));
  }
}

void TlmvRun::setViewCaption(int button, const QString& name) {
  QPushButton* b = viewButtons[button];
  // A name wider than the small button is cut with "…"; the whole name is its tooltip.
  QStyleOptionButton option;
  option.initFrom(b);
  option.rect = b->rect();
  const int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
  b->setText(b->fontMetrics().elidedText(name, Qt::ElideRight, room));
  b->setToolTip(name);
  // The full name is kept as a property because the text may be elided; viewCaption reads it back.
  b->setProperty("viewName", name);
}

QString TlmvRun::viewCaption(int button) const {
  return viewButtons[button]->property("viewName").toString();
}

}  // namespace lmv
