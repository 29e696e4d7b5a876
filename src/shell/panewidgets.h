#pragma once
// Small widgets of the main window: a pane showing its finished image, a clickable pane
// caption, the draggable centre button and the logo picture.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>

namespace lmv {

// Shows the image the frame loop last copied to it, from its top-left corner, and reports
// the mouse in its own pixels (a release may lie outside it: the press grabbed the mouse).
class PaneView : public QWidget {
 public:
  explicit PaneView(QWidget* parent);
  void setImage(const QImage& image);
  // Lets go of the picture without repainting: until the next setImage, which follows before
  // the event loop runs again, its canvas draws in place instead of into a copy.
  void releaseImage() { shown = QImage(); }
  const QImage& image() const { return shown; }
  std::function<void(Qt::MouseButton, int x, int y)> onPress;
  std::function<void(int x, int y)> onMove;
  std::function<void(Qt::MouseButton, int x, int y)> onRelease;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage shown;
};

class PaneCaption : public QLabel {
 public:
  explicit PaneCaption(QWidget* parent) : QLabel(parent) {}
  std::function<void()> onClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// Reports where the mouse was released, relative to the button, and when it passes over.
class CenterButton : public QPushButton {
 public:
  explicit CenterButton(QWidget* parent);
  std::function<void(int x, int y)> onRelease;
  std::function<void()> onHover;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
};

// A palette button that reports presses and releases with their mouse button.
class PaletteButton : public QPushButton {
 public:
  PaletteButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}
  std::function<void(Qt::MouseButton)> onPress;
  std::function<void(Qt::MouseButton)> onRelease;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A radio button that reports its mouse release (the DMX sources that act on release).
class ReleaseRadioButton : public QRadioButton {
 public:
  ReleaseRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {}
  std::function<void()> onRelease;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class LogoPicture : public QWidget {
 public:
  explicit LogoPicture(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lmv
