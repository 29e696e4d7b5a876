#pragma once
// CExporterDlg: the one window of lmvcsv. It owns the loaded show; "Load Show" reads a show
// folder, "Export CSV File" writes its report, "Exit" (or Escape) closes the dialog. Every
// failure is told in a message box. Controls carry these objectNames: loadShowBtn,
// exportCsvBtn, exitBtn, showLabel.
#include <QDialog>
#include <QString>
#include <functional>

#include "show/showdata.h"

class QLabel;

namespace lmv::exporter {

class CExporterDlg : public QDialog {
 public:
  explicit CExporterDlg(QWidget* parent = nullptr);

  void loadShow();
  void exportCsv();

  // The folder browser and the save-file dialog; tests put their own answers here. An empty
  // text means cancelled.
  std::function<QString()> chooseFolder;
  std::function<QString()> chooseReportFile;

  const ShowData& showData() const { return data; }

 private:
  void message(const QString& text);

  ShowData data;
  QLabel* showLabel = nullptr;
};

}  // namespace lmv::exporter
