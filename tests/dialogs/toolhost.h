#pragma once
// The main window as the light, patch, preferences, tester and terminal dialogs see it: a
// settings store in memory (or a file), a fixed pointer and screen, and counters.
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "dialogs/dialoghost.h"
#include "dialogs/textupdown.h"
#include "model/theatre.h"
#include "platform/settings.h"

namespace lmv::test {

struct ToolHost : DialogHost {
  explicit ToolHost(SettingsStore* store = nullptr, Theatre* theatre = nullptr)
      : store(store ? store : &memory), current(theatre) {}
  SettingsStore& settings() override { return *store; }
  Theatre* theatre() override { return current; }
  QPoint pointer() const override { return {100, 100}; }
  QSize screenSize() const override { return {1600, 1200}; }
  void objectsChanged() override { ++objectChanges; }

  MemorySettings memory;
  SettingsStore* store;
  Theatre* current;
  int objectChanges = 0;
};

// A typed edit: the text replaced as a user would, so the box's edit signal fires.
inline void typeInto(QWidget* w, const QString& text) {
  QLineEdit* e = qobject_cast<QLineEdit*>(w);
  if (!e && w) e = w->findChild<QLineEdit*>();
  if (!e) return;
  e->selectAll();
  if (text.isEmpty())
    QTest::keyClick(e, Qt::Key_Backspace);
  else
    QTest::keyClicks(e, text);
}

inline QString textOf(QWidget* w) {
  if (auto* b = qobject_cast<TextUpDown*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

// Screenshots for a person to look at, into the folder LMV_DIALOG_SHOTS names.
void saveShot(QWidget& w, const char* name);

}  // namespace lmv::test
