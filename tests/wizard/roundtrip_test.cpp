// A fixture edited in the wizard and saved decodes DMX in lmv as the wizard set it: the saved
// file goes through lmvbatch (report import, then dump with levels) on a one-light theatre.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "../core/testutil.h"
#include "tlmvwiz.h"

#ifdef LMVBATCH_PATH

namespace {

using lmv::test::readFile;
using lmv::test::TempDir;
using lmv::test::writeFile;

// Runs lmvbatch with the given arguments through the shell, with stderr folded into the captured
// text so failure messages show it. code gets the exit status, or -1 when the process did not exit
// normally, and is left as it was if popen fails.
std::string run(const std::string& args, int& code) {
  std::string cmd = std::string(LMVBATCH_PATH) + " " + args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The "light" line of a dump.
std::string lightLine(const std::string& dump) {
  // Returns the text from "light 0 " to the end of its line; without a newline, npos minus the
  // start makes substr take the rest. With no light line the whole dump comes back, so a failed
  // expectation prints everything.
  size_t at = dump.find("light 0 ");
  if (at == std::string::npos) return dump;
  return dump.substr(at, dump.find('\n', at) - at);
}

// Ctrl+A selects what the box holds so the typed text replaces it; a missing box fails the test
// and returns early.
void typeInto(QWidget* w, const char* name, const QString& text) {
  auto* box = w->findChild<QLineEdit*>(name);
  ASSERT_NE(box, nullptr) << name;
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, text);
}

// Looks only at direct children, by column 0; a null parent finds nothing, so chained calls carry
// an earlier miss down as null.
QTreeWidgetItem* child(QTreeWidgetItem* at, const QString& text) {
  for (int i = 0; at && i < at->childCount(); ++i)
    if (at->child(i)->text(0) == text) return at->child(i);
  ADD_FAILURE() << "no node " << text.toStdString();
  return nullptr;
}

TEST(WizardRoundTrip, SavedFixtureDecodesInLmvAsSetInTheWizard) {
  TempDir dir("wizround");
  std::string fixtures = dir.sub("Personalities"), extensions = dir.sub("Extensions");
  writeFile(fixtures + "wiztest.r20",
            "DEVICE WizTest\nNAME \"Maker\" \"Wiz Test\"\nTYPE 1 12\nMIRROR 0 540 270\nDMX\n"
            "CHAN 1 B 1 0 -- H 0 \"Dimmer\" 0 0 0\nCHAN 5 S 5 0 -- E 0 \"Pan\" 0 0 0\n"
            "CHAN 6 B 6 0 -- 0 0 \"Pan Low\" 0 0 0\nCHAN 7 B 7 0 -- F 0 \"Tilt\" 0 0 0\nEND\n");

  {
    // The window lives only in this block and is gone before lmvbatch reads its file.
    lmv::TlmvWiz w(fixtures, extensions);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.chooseFixture(w.findChild<QComboBox*>("Name of fixture")->findText("WizTest")));
    auto* tree = w.findChild<QTreeWidget*>("DMX Usage");
    QTreeWidgetItem* root = tree->topLevelItem(0);
    // Pan: DMX 0..1000 of its 16 bits gives -100..100 (scales that a theatre file keeps
    // exactly, so the dump shows the wizard's numbers).
    tree->setCurrentItem(
        child(child(child(root, "Dmx 5: Pan"), "Value"), "Dmx 0..65535 -> Output Value -270..270"));
    // Low DMX stays 0, so 1000 raw steps span the 200 output units from -100 to 100.
    typeInto(&w, "High DMX", "1000");
    typeInto(&w, "Low Output", "-100");
    typeInto(&w, "High Output", "100");
    QTest::mouseClick(w.findChild<QAbstractButton*>("Apply"), Qt::LeftButton);
    tree->setCurrentItem(
        child(child(child(root, "Dmx 7: Tilt"), "Value"), "Dmx 0..255 -> Output Value -135..135"));
    typeInto(&w, "Low Output", "10");
    typeInto(&w, "High Output", "40");
    QTest::mouseClick(w.findChild<QAbstractButton*>("Apply"), Qt::LeftButton);

    // Saved through the button and its dialog, under the name it proposes.
    QTimer::singleShot(50, [] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
        static_cast<QDialog*>(d)->done(QDialog::Accepted);
    });
    QTest::mouseClick(w.findChild<QAbstractButton*>("Save .lmv file ..."), Qt::LeftButton);
    ASSERT_FALSE(w.unsavedChanges()) << w.status().toStdString();
  }
  ASSERT_NE(readFile(extensions + "wiztest.lmv").find("Device WizTest"), std::string::npos);

  writeFile(dir.file("rig.csv"), "Handle\n101,WizTest,A,1,12,300,390,700,0,E,,,,,,,,,40,20,20,0\n");
  // Both folders go to every run so lmvbatch finds the personality and the saved extension.
  std::string libs = " --fixtures " + fixtures + " --extensions " + extensions;
  int code = -1;
  std::string out =
      run("import-report " + dir.file("rig.csv") + " " + dir.file("rig.ttr") + libs, code);
  ASSERT_EQ(code, 0) << out;

  // levels holds lines of channel and level. Pan reads channel 5 as high byte and 6 as low, so 1
  // and 244 give 1*256+244 = 500 and -100 + 500*200/1000 = 0, while tilt level 51 gives 10 +
  // 51*30/255 = 16.
  struct Case {
    const char* levels;
    const char* pan;
    const char* tilt;
  } cases[] = {
      {"5 0\n6 0\n7 0\n", "-100.000", "10.000"},
      {"5 1\n6 244\n7 255\n", "0.000", "40.000"},   // raw 500
      {"5 3\n6 232\n7 51\n", "100.000", "16.000"},  // raw 1000
      {"5 4\n6 0\n7 0\n", "0.000", "10.000"},       // raw 1024: outside the range, 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    writeFile(dir.file("levels.txt"), c.levels);
    std::string dump =
        run("dump " + dir.file("rig.ttr") + " --dmx " + dir.file("levels.txt") + libs, code);
    ASSERT_EQ(code, 0) << dump;
    std::string light = lightLine(dump);
    // The spaces around each number keep one value from matching inside a longer one.
    EXPECT_NE(light.find(std::string(" pan ") + c.pan + " tilt " + c.tilt + " "), std::string::npos)
        << light;
  }
}

}  // namespace

#endif
