#pragma once
// Driving modal dialogs from a test: the action runs once the dialog is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

namespace lmv::testing {

// Acts on the next modal dialog once it is open; counts how many it met.
class ModalDriver {
 public:
  void onNext(std::function<void(QDialog&)> act) {
    auto* timer = new QTimer;
    int* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [this, timer, tries, act] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d && ++*tries < 500) return;
      timer->stop();
      timer->deleteLater();
      delete tries;
      if (!d) return;
      ++met;
      act(*d);
      if (d->isVisible()) d->done(0);  // never leave a test waiting on a dialog
    });
    timer->start(5);
  }
  static void press(QDialog& d, const char* name) {
    QPushButton* b = d.findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  // Types the name into the dialog's name box and accepts, as a person would.
  static void pickFile(QDialog& d, const std::string& path) {
    auto* name = d.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    d.accept();
  }
  int met = 0;
};

}  // namespace lmv::testing
