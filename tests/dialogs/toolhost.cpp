/*
 * Saves a widget's screenshot as a PNG into the folder that LMV_DIALOG_SHOTS names, and does
 * nothing when that variable is empty.
 */
#include "toolhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

namespace lmv::test {

void saveShot(QWidget& w, const char* name) {
  const QString folder = qEnvironmentVariable("LMV_DIALOG_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QCoreApplication::processEvents();
  w.adjustSize();
  w.grab().save(QString("%1/%2.png").arg(folder, name));
}

}  // namespace lmv::test
