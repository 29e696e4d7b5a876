/*
 * Puts the main window on the session bus, forwards every exported method to the window as a
 * numbered console message, and asks an already running instance to come to the front. LmvBus is a
 * thin QObject whose slots each call TlmvRun::answerMessage. answerMessage refuses commands while
 * a modal dialog is open, then handleMessage runs the message inside a guarded command.
 * Registration must succeed, with both the object and the service name, before the destructor
 * unregisters anything or before SelectFixture is ever emitted. TlmvRun holds the bus object, so
 * it lives exactly as long as the window's unique_ptr keeps it.
 */
#include "shell/lmvbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "base/runlog.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/viewlist.h"
#include "report/report.h"
#include "shell/core/transaction.h"
#include "shell/diagnosticsbus.h"
#include "shell/tlmvrun.h"

namespace lmv {

LmvBus::LmvBus(TlmvRun& w) : window(w) {}

LmvBus::~LmvBus() {
  // Only undo what registerOnSessionBus completed; an instance that lost the name to another
  // process must not unregister the other process's service.
  if (!isRegistered) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(kBusService);
  bus.unregisterObject(kBusPath);
}

bool LmvBus::registerOnSessionBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // ExportAdaptors is what makes the DiagnosticsAdaptor attached in registerBus visible on the
  // same path.
  if (!bus.registerObject(kBusPath, this,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAdaptors))
    return false;
  // The name is claimed after the object so that no caller can reach the name before the object
  // answers; on failure the object is removed again, leaving nothing registered.
  if (!bus.registerService(kBusService)) {
    bus.unregisterObject(kBusPath);
    return false;
  }
  isRegistered = true;
  return true;
}

void LmvBus::selectFixture(int handle) {
  // Emitted only after a successful registration; the first signal argument is always 0 and the
  // handle travels as the second.
  if (isRegistered) emit SelectFixture(0, handle);
}

// Each slot below passes its own message id with the caller's two integers unchanged and returns
// whatever answerMessage returns, including -1 for a refused command.
int LmvBus::GetMode(int w, int l) {
  return window.answerMessage(MsgGetMode, w, l);
}
int LmvBus::SetMode(int w, int l) {
  return window.answerMessage(MsgSetMode, w, l);
}
int LmvBus::GetView(int w, int l) {
  return window.answerMessage(MsgGetView, w, l);
}
int LmvBus::SetView(int w, int l) {
  return window.answerMessage(MsgSetView, w, l);
}
int LmvBus::FileNew(int w, int l) {
  return window.answerMessage(MsgFileNew, w, l);
}
int LmvBus::FileOpen(int w, int l) {
  return window.answerMessage(MsgFileOpen, w, l);
}
int LmvBus::FileSaveAs(int w, int l) {
  return window.answerMessage(MsgFileSaveAs, w, l);
}
int LmvBus::Import(int w, int l) {
  return window.answerMessage(MsgImport, w, l);
}
int LmvBus::Export(int w, int l) {
  return window.answerMessage(MsgExport, w, l);
}
int LmvBus::EditUndo(int w, int l) {
  return window.answerMessage(MsgEditUndo, w, l);
}
int LmvBus::EditRedo(int w, int l) {
  return window.answerMessage(MsgEditRedo, w, l);
}
int LmvBus::DeleteFixture(int w, int l) {
  return window.answerMessage(MsgDeleteFixture, w, l);
}
int LmvBus::NewTheatre(int w, int l) {
  return window.answerMessage(MsgNewTheatre, w, l);
}
int LmvBus::IsRenderingEnabled(int w, int l) {
  return window.answerMessage(MsgIsRenderingEnabled, w, l);
}
int LmvBus::EnableRendering(int w, int l) {
  return window.answerMessage(MsgEnableRendering, w, l);
}

void LmvBus::Activate() {
  window.activate();
}

// Used at start-up by a second process: a blocking call with a 5000 ms limit, true only if the
// running instance sent a real reply, false on an error reply, a timeout or no bus.
bool activateRunningInstance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage m = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, "Activate");
  QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

// ---------------------------------------------------------------------------------------------
// The window's side of the bus

void TlmvRun::registerBus() {
  // The adaptor is parented to the bus object, so it is destroyed with it and must be attached
  // before registerOnSessionBus exports adaptors.
  bus = std::make_unique<LmvBus>(*this);
  new DiagnosticsAdaptor(bus.get(), times);  // owned by the bus object
  // A missing bus is not fatal: the window runs on, only undrivable from outside.
  if (!bus->registerOnSessionBus()) logWarning("No session bus: lmv cannot be driven over D-Bus");
}

bool TlmvRun::busRegistered() const {
  return bus && bus->registered();
}

void TlmvRun::activate() {
  // An embedded instance never raises itself; its window appears only when the console asks for it
  // through other messages.
  if (cl.embedded) return;
  // showNormal first, since show alone leaves a minimized window minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

bool TlmvRun::readOnlyMessage(int id) {
  // Only these three never change anything, so they alone are answered while a modal dialog is
  // open.
  return id == MsgGetMode || id == MsgGetView || id == MsgIsRenderingEnabled;
}

int TlmvRun::answerMessage(int id, int w, int l) {
  // A command in the middle of a dialog would act on a half-finished command; run later, it
  // would act when nobody expects it any more (and twice for a caller that retried).
  if (!readOnlyMessage(id) && modalOpen()) return -1;
  // Each message runs as its own guarded command numbered 800 plus the message id; a thrown
  // exception makes the call answer 0 instead of its result.
  return handleMessage(id, w, l);
}

int TlmvRun::handleMessage(int id, int w, int l) {
  int result = 0;
  const bool ok = command("messageHandler", 800 + id, [&] {
    Theatre* t = doc.theatre();
    switch (id) {
      case MsgGetMode:
        // 0 means run mode and 1 design mode, the same numbering SetMode takes in w.
        result = runMode() ? 0 : 1;
        break;
      case MsgSetMode:
        // Switches only when the mode differs, so repeating SetMode is harmless; any w other than
        // 0 or 1 is ignored.
        if (w == 0 && !runMode()) router.invoke(Command::RunMode);
        if (w == 1 && runMode()) router.invoke(Command::DesignMode);
        break;
      case MsgGetView:
        result = t && t->viewList ? t->viewList->currentIx : 0;
        break;
      case MsgSetView:
        // Views 0 to 8 only; with no theatre, undo stack or view list the call is silently ignored
        // and still answers 0.
        if (t && t->undo && t->viewList && w >= 0 && w <= 8) viewButtonClick(w);
        break;
      case MsgFileNew:
        // The console runs file commands in either mode; undo and redo follow the menus.
        router.invoke(Command::NewTheatre);
        break;
      case MsgFileOpen:
        router.invoke(Command::OpenTheatre);
        break;
      case MsgFileSaveAs:
        router.invoke(Command::SaveTheatreAs);
        break;
      case MsgImport:
      case MsgExport: {
        // The process's own start arguments are parsed again: import and export run only when lmv
        // was started with -csv, using that file name.
        const CommandLine own = parseCommandLine(arguments);
        if (!own.csv || !t) break;
        if (id == MsgImport)
          importReport(*t, own.fileArgument);
        else
          exportReport(*t, own.fileArgument);
        break;
      }
      case MsgEditUndo:
        router.run(Command::Undo);
        break;
      case MsgEditRedo:
        router.run(Command::Redo);
        break;
      case MsgDeleteFixture: {
        // w selects what l is matched against: 0 the fixture handle, 1 the DMX base address. For
        // example w=1, l=17 deletes the first light in list order whose DMX base is 17.
        if (!t || !t->content || !t->undo || (w != 0 && w != 1) || l < 0) break;
        ObjectList& list = *t->content->objectList;
        ObjectEntry* found = nullptr;
        for (const auto& o : list.objects()) {
          if (o->isLight() && (w == 0 ? o->fixtureHandle : o->dmxBase) == l) {
            found = o.get();
            break;
          }
        }
        if (!found) break;
        // Any drag or edit in progress is ended before the selection is replaced and the delete
        // runs through edit.
        endInteraction();
        edit(t, [&] {
          t->content->edit->select(found);
          t->content->edit->deleteSelected();
        });
        break;
      }
      case MsgNewTheatre:
        endInteraction();
        // Loads the default theatre file directly, unlike MsgFileNew, which goes through the
        // router's NewTheatre command.
        doc.load(doc.defaultTheatrePath());
        break;
      case MsgIsRenderingEnabled:
        result = state.rendering ? 1 : 0;
        break;
      case MsgEnableRendering:
        break;
    }
  });
  return ok ? result : 0;  // an exception: not handled
}

}  // namespace lmv
