// The lmvcsv dialog driven as a person would: buttons found by name, the folder browser and
// save dialog answered by the test, message boxes read and closed by a timer.
#include "lmvcsv/exporterdlg.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/testutil.h"
#include "exporter/showwriter.h"

namespace {

using lmv::exporter::CExporterDlg;
namespace pool = lmv::test::pool;

// Reads and closes every message box that opens while alive.
class MessageBoxes {
 public:
  // Polls every 5 ms. A message box opened by the dialog runs its own nested event loop, so this
  // timer still fires while the click that opened the box is waiting for it to close.
  MessageBoxes() {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        // Texts are appended in the order the boxes appear, so tests can check them by index.
        texts << box->text();
        // Closing through Ok lets the dialog's handler return, which ends the QTest click that
        // opened the box.
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer.start();
  }
  QStringList texts;

 private:
  QTimer timer;
};

// On a failed lookup, ASSERT_NE returns only from this helper; the calling test keeps running.
void click(CExporterDlg& dlg, const char* name) {
  auto* b = dlg.findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  QTest::mouseClick(b, Qt::LeftButton);
}

QString label(CExporterDlg& dlg) {
  return dlg.findChild<QLabel*>("showLabel")->text();
}

// Writes the text at the same KOR.SYS offset vantelShow uses, so a test can change how the show is
// recognised. It chains a fixture block (address 513, personality 1) and a 16-channel personality
// named Spot after the patch block.
lmv::test::ShowFiles vantel(const std::string& text = "Vantel 4.2") {
  lmv::test::ShowFiles s = lmv::test::vantelShow();
  s.kor.text(2497, text);
  s.kor.u8(6060, 1);
  s.block(pool::kFixture + 1).data = pool::fixture(513, 1, {});
  s.block(pool::kPersonality + 1).data = pool::personality("Spot", false, 16);
  return s;
}

TEST(ExporterDialog, ControlsAndCaption) {
  CExporterDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Lmv csv file exporter");
  EXPECT_EQ(dlg.findChild<QPushButton*>("loadShowBtn")->text(), "Load Show");
  EXPECT_EQ(dlg.findChild<QPushButton*>("exportCsvBtn")->text(), "Export CSV File");
  EXPECT_EQ(dlg.findChild<QPushButton*>("exitBtn")->text(), "Exit");
  EXPECT_EQ(label(dlg), "Show name AND Version will be displayed here");
  dlg.show();
  EXPECT_TRUE(dlg.isVisible());
  click(dlg, "exitBtn");
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(ExporterDialog, LoadExportAndCancel) {
  lmv::test::TempDir dir("dlg");
  vantel().write(dir.file("show"));
  CExporterDlg dlg;
  MessageBoxes boxes;
  QString folder;
  QString report = QString::fromStdString(dir.file("rig.csv"));
  int saveAsked = 0;
  // Both choosers read the locals by reference, so later assignments change what the next click
  // gets.
  dlg.chooseFolder = [&] { return folder; };
  dlg.chooseReportFile = [&] {
    ++saveAsked;
    return report;
  };

  click(dlg, "exportCsvBtn");
  EXPECT_EQ(boxes.texts, QStringList{"Must Load Show, before Exporting"});
  // With no show loaded, export stops at the message box before asking for a report file.
  EXPECT_EQ(saveAsked, 0);

  folder = QString::fromStdString(dir.file("show"));
  click(dlg, "loadShowBtn");
  EXPECT_EQ(label(dlg), "Spring Gala Vantel 4.2");
  click(dlg, "exportCsvBtn");
  std::string text = lmv::test::readFile(dir.file("rig.csv"));
  // rfind at position 0 only matches a prefix, so the report must start with this line.
  EXPECT_EQ(text.rfind("Theatre," + dir.file("rig.csv") + "\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n1,Spot,B,1,16,25,150,250,"), std::string::npos) << text;

  // A report that cannot be written.
  report = QString::fromStdString(dir.file("no/dir/rig.csv"));
  click(dlg, "exportCsvBtn");
  EXPECT_EQ(boxes.texts.value(1).toStdString(),
            "Could not open file " + dir.file("no/dir/rig.csv") + ": " + strerror(ENOENT));

  // Cancelling the browser leaves no show loaded; the label keeps the last show.
  folder.clear();
  click(dlg, "loadShowBtn");
  EXPECT_FALSE(dlg.showData().loaded());
  EXPECT_EQ(label(dlg), "Spring Gala Vantel 4.2");
  click(dlg, "exportCsvBtn");
  EXPECT_EQ(boxes.texts.value(2), "Must Load Show, before Exporting");
  // Only the successful export and the one whose file could not be opened asked for a file name.
  EXPECT_EQ(saveAsked, 2);
}

TEST(ExporterDialog, FailedAndUnrecognisedLoads) {
  lmv::test::TempDir dir("dlg");
  vantel("Other 1.0").write(dir.file("other"));
  lmv::test::ShowFiles big = vantel();
  big.write(dir.file("big"));
  // 0x150001 is 1376257 bytes, one more than the 1376256 the message allows.
  std::filesystem::resize_file(dir.file("big/MEMPOOL.SYS"), 0x150001);
  vantel().write(dir.file("cut"));
  // The patch block sits at 32 with 13890 data bytes, rounded to 13892, so the fixture block
  // starts at 32+8+13892 = 13932. Its 28 data bytes put the next link at 13968, which lies past
  // the 13950-byte cut.
  std::filesystem::resize_file(dir.file("cut/MEMPOOL.SYS"), 13950);
  CExporterDlg dlg;
  MessageBoxes boxes;
  QString folder;
  int saveAsked = 0;
  dlg.chooseFolder = [&] { return folder; };
  dlg.chooseReportFile = [&] {
    ++saveAsked;
    return QString::fromStdString(dir.file("x.csv"));
  };

  // This folder does not exist, so the load fails at KOR.SYS, the first file read.
  folder = QString::fromStdString(dir.file("none"));
  click(dlg, "loadShowBtn");
  folder = QString::fromStdString(dir.file("big"));
  click(dlg, "loadShowBtn");
  // A pool cut short is said when the show is loaded, not found out by an export.
  folder = QString::fromStdString(dir.file("cut"));
  click(dlg, "loadShowBtn");
  EXPECT_FALSE(dlg.showData().loaded());
  EXPECT_EQ(boxes.texts,
            (QStringList{"Could not open file KOR.SYS",
                         "MEMPOOL.SYS is too large: 1376257 bytes, at most 1376256 fit",
                         "MEMPOOL.SYS is damaged: the block at offset 13932 links to offset "
                         "13968, outside the file's 13950 bytes"}));
  EXPECT_EQ(label(dlg), "Show name AND Version will be displayed here");

  // An unrecognised show loads silently, keeps the label, and export does nothing.
  folder = QString::fromStdString(dir.file("other"));
  click(dlg, "loadShowBtn");
  EXPECT_TRUE(dlg.showData().loaded());
  // A show whose console text is not recognised loads but gets showKind -1.
  EXPECT_EQ(dlg.showData().showKind, -1);
  click(dlg, "exportCsvBtn");
  // The count is still the three load errors: neither the unrecognised load nor the export that
  // followed opened a box.
  EXPECT_EQ(boxes.texts.size(), 3);
  EXPECT_EQ(saveAsked, 0);
  EXPECT_EQ(label(dlg), "Show name AND Version will be displayed here");
}

}  // namespace
