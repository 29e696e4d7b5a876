#pragma once
// Small widgets of the main window: a pane showing its finished image, a clickable pane
// caption, the draggable centre button and the logo picture.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace lmv {

// Shows the image the frame loop last copied to it, from its top-left corner.
class PaneView : public QWidget {
 public:
  explicit PaneView(QWidget* parent);
  void setImage(const QImage& image);
  const QImage& image() const { return shown; }

 protected:
  void paintEvent(QPaintEvent* event) override;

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

class LogoPicture : public QWidget {
 public:
  explicit LogoPicture(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lmv
