/*
 * Small Qt widgets that turn paint and mouse events into callbacks for the main window. PaneView
 * draws an image it is handed and reports presses, moves and releases in its own pixel coordinates
 * through optional std::function members. The buttons let Qt's own handling run first and then
 * call their callback. Every callback may be left empty, in which case the event is simply
 * absorbed or handled by Qt alone.
 */
#include "shell/panewidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lmv {

PaneView::PaneView(QWidget* parent) : QWidget(parent) {
  // The widget promises to paint every pixel itself, which is why paintEvent fills any area the
  // image leaves uncovered.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tracking makes move events arrive with no button held, so onMove also sees hovering.
  setMouseTracking(true);
}

void PaneView::setImage(const QImage& image) {
  shown = image;
  update();
}

void PaneView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (shown.isNull()) {
    // No image yet: the whole pane is black.
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.drawImage(0, 0, shown);
  // Until the next frame after a resize the image may not cover the pane.
  if (shown.width() < width()) p.fillRect(shown.width(), 0, width(), height(), Qt::black);
  if (shown.height() < height()) p.fillRect(0, shown.height(), width(), height(), Qt::black);
}

void PaneView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (onPress) onPress(event->button(), p.x(), p.y());
  event->accept();
}

void PaneView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (onMove) onMove(p.x(), p.y());
  event->accept();
}

void PaneView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (onRelease) onRelease(event->button(), p.x(), p.y());
  event->accept();
}

void PaletteButton::mousePressEvent(QMouseEvent* event) {
  // Qt's handling runs first, so the button is already down when onPress sees it.
  QPushButton::mousePressEvent(event);
  if (onPress) onPress(event->button());
}

void PaletteButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  if (onRelease) onRelease(event->button());
}

void ReleaseRadioButton::mouseReleaseEvent(QMouseEvent* event) {
  QRadioButton::mouseReleaseEvent(event);
  // Fires only for a release inside the button, matching the point at which a click counts.
  if (onRelease && rect().contains(event->position().toPoint())) onRelease();
}

void PaneCaption::mousePressEvent(QMouseEvent* event) {
  if (onClick) onClick();
  event->accept();
}

CenterButton::CenterButton(QWidget* parent) : QPushButton(parent) {}

void CenterButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  QPoint p = event->position().toPoint();
  // Coordinates are relative to the button and may lie outside it, since the press grabbed the
  // mouse.
  if (onRelease) onRelease(p.x(), p.y());
}

void CenterButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  if (onHover) onHover();
}

LogoPicture::LogoPicture(QWidget* parent) : QWidget(parent) {}

// A lamp on a truss throwing its cone onto the floor, with the product name below.
void LogoPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = width();
  // The bottom 18 pixels are kept for the name; the picture fills the rest.
  const int h = height() - 18;
  p.fillRect(0, 0, w, h, QColor(16, 16, 24));
  p.setPen(QColor(160, 160, 160));
  p.drawLine(8, 10, w - 8, 10);
  QPainterPath cone;
  cone.moveTo(w / 2.0, 14);
  cone.lineTo(w * 0.22, h - 10);
  cone.lineTo(w * 0.78, h - 10);
  cone.closeSubpath();
  QLinearGradient g(0, 14, 0, h);
  g.setColorAt(0, QColor(255, 230, 120, 220));
  g.setColorAt(1, QColor(255, 160, 40, 60));
  p.fillPath(cone, g);
  p.setBrush(QColor(255, 200, 80));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(w / 2.0, h - 10), w * 0.28, 4);
  p.setBrush(QColor(60, 60, 70));
  p.drawRoundedRect(QRectF(w / 2.0 - 7, 8, 14, 10), 2, 2);
  p.setPen(palette().color(QPalette::WindowText));
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, h, w, 18), Qt::AlignCenter, "Lumivor");
}

}  // namespace lmv
