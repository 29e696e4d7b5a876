/*
 * Builds the fixed-size lmvcsv window and ties its three buttons to the ShowData it owns. Load
 * Show asks chooseFolder for a folder and loads it. Export CSV File asks chooseReportFile for a
 * path and writes the report. Exit rejects the dialog. The constructor sets both chooser hooks,
 * which may be replaced afterwards, and every failure reaches the user through message.
 */
#include "lmvcsv/exporterdlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace lmv::exporter {

namespace {

// The dialog is laid out in dialog units, which follow the dialog's font as on Windows:
// a quarter of the average character width across, an eighth of the line height down.
struct DialogUnits {
  explicit DialogUnits(const QFont& font) {
    QFontMetricsF m(font);
    // For example, if the 52 letters measure 312 pixels, across is 312 / 52 / 4 = 1.5, and a line
    // height of 16 gives down = 2.
    across = m.horizontalAdvance(
                 QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
             52.0 / 4.0;
    down = m.height() / 8.0;
  }
  QRect operator()(int x, int y, int w, int h) const {
    // With across 1.5 and down 2, units(0, 0, 275, 90) rounds to a 413 by 180 rectangle, which the
    // constructor fixes as the dialog's size.
    return QRect(qRound(x * across), qRound(y * down), qRound(w * across), qRound(h * down));
  }
  double across, down;
};

QPushButton* button(QWidget* parent, const char* name, const char* text, QRect at) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  // With auto-default off, taking focus does not make a button the one that Enter presses.
  b->setAutoDefault(false);
  b->setGeometry(at);
  return b;
}

}  // namespace

CExporterDlg::CExporterDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Lmv csv file exporter"));
  const DialogUnits units(font());
  setFixedSize(units(0, 0, 275, 90).size());
  auto* load = button(this, "loadShowBtn", "Load Show", units(30, 37, 50, 14));
  auto* exportBtn = button(this, "exportCsvBtn", "Export CSV File", units(107, 37, 57, 14));
  auto* exit = button(this, "exitBtn", "Exit", units(191, 37, 50, 14));
  showLabel = new QLabel(QStringLiteral("Show name AND Version will be displayed here"), this);
  showLabel->setObjectName(QStringLiteral("showLabel"));
  showLabel->setGeometry(units(29, 64, 215, 8));
  connect(load, &QPushButton::clicked, this, [this] { loadShow(); });
  connect(exportBtn, &QPushButton::clicked, this, [this] { exportCsv(); });
  // Exit goes through reject, which is the same path Escape takes.
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);

  chooseFolder = [] {
    return QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("Please Select a Folder below. Then click OK"), QString(),
        QFileDialog::ShowDirsOnly);
  };
  chooseReportFile = [this] {
    return QFileDialog::getSaveFileName(this, QString(), QString(),
                                        QStringLiteral("Report File (*.csv)"));
  };
}

void CExporterDlg::message(const QString& text) {
  QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

void CExporterDlg::loadShow() {
  // The show is dropped before the folder is asked for, so cancelling the browser or a failed load
  // leaves nothing loaded while the label keeps its old text.
  data.unload();
  QString folder = chooseFolder ? chooseFolder() : QString();
  if (folder.isEmpty()) return;
  std::string why;
  if (!data.loadShow(QDir(folder).absolutePath().toStdString(), why)) {
    message(QString::fromStdString(why));
    return;
  }
  // A show that loads but is unrecognised leaves the label as it was.
  if (data.showKind != kUnrecognised) showLabel->setText(QString::fromLatin1(data.label.c_str()));
}

void CExporterDlg::exportCsv() {
  // This check comes before loaded(), so an unrecognised show ends here without any message.
  if (data.showKind == kUnrecognised) return;
  if (!data.loaded()) {
    message(QStringLiteral("Must Load Show, before Exporting"));
    return;
  }
  QString file = chooseReportFile ? chooseReportFile() : QString();
  if (file.isEmpty()) return;
  std::string why;
  if (!data.exportCsv(QDir(file).absolutePath().toStdString(), why))
    message(QString::fromStdString(why));
}

}  // namespace lmv::exporter
