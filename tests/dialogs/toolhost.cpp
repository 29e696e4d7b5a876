#include "toolhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

namespace lmv::test {

void saveShot(QWidget& w, const char* name) {
  if (qEnvironmentVariableIsEmpty("LMV_DIALOG_SHOTS")) return;
  QDir().mkpath("/tmp/dlg14");
  QCoreApplication::processEvents();
  w.adjustSize();
  w.grab().save(QString("/tmp/dlg14/%1.png").arg(name));
}

}  // namespace lmv::test
