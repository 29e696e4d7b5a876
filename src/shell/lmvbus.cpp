#include "shell/lmvbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include "shell/tlmvrun.h"

namespace lmv {

LmvBus::LmvBus(TlmvRun& w) : window(w) {}

LmvBus::~LmvBus() {
  // Callers still waiting get the "not handled" answer rather than a timeout.
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (Pending& p : queue) bus.send(p.message.createReply(0));
  queue.clear();
  if (isRegistered) {
    bus.unregisterService(kBusService);
    bus.unregisterObject(kBusPath);
  }
}

bool LmvBus::registerOnSessionBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (!bus.registerObject(kBusPath, this,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAdaptors))
    return false;
  if (!bus.registerService(kBusService)) {
    bus.unregisterObject(kBusPath);
    return false;
  }
  isRegistered = true;
  return true;
}

void LmvBus::selectFixture(int handle) {
  if (isRegistered) emit SelectFixture(0, handle);
}

int LmvBus::call(int id, int wParam, int lParam) {
  if (calledFromDBus() && (window.busy() || !queue.empty())) {
    setDelayedReply(true);
    queue.push_back({message(), id, wParam, lParam});
    if (!window.busy()) drainLater();
    return 0;
  }
  return window.handleMessage(id, wParam, lParam);
}

void LmvBus::drainLater() {
  if (queue.empty() || drainScheduled) return;
  drainScheduled = true;
  QTimer::singleShot(0, this, [this] {
    drainScheduled = false;
    drain();
  });
}

void LmvBus::drain() {
  if (draining) return;
  draining = true;
  while (!queue.empty() && !window.busy()) {
    Pending p = queue.front();
    queue.pop_front();
    const int result = window.handleMessage(p.id, p.wParam, p.lParam);
    QDBusConnection::sessionBus().send(p.message.createReply(result));
  }
  draining = false;
}

int LmvBus::GetMode(int w, int l) {
  return call(MsgGetMode, w, l);
}
int LmvBus::SetMode(int w, int l) {
  return call(MsgSetMode, w, l);
}
int LmvBus::GetView(int w, int l) {
  return call(MsgGetView, w, l);
}
int LmvBus::SetView(int w, int l) {
  return call(MsgSetView, w, l);
}
int LmvBus::FileNew(int w, int l) {
  return call(MsgFileNew, w, l);
}
int LmvBus::FileOpen(int w, int l) {
  return call(MsgFileOpen, w, l);
}
int LmvBus::FileSaveAs(int w, int l) {
  return call(MsgFileSaveAs, w, l);
}
int LmvBus::Import(int w, int l) {
  return call(MsgImport, w, l);
}
int LmvBus::Export(int w, int l) {
  return call(MsgExport, w, l);
}
int LmvBus::EditUndo(int w, int l) {
  return call(MsgEditUndo, w, l);
}
int LmvBus::EditRedo(int w, int l) {
  return call(MsgEditRedo, w, l);
}
int LmvBus::DeleteFixture(int w, int l) {
  return call(MsgDeleteFixture, w, l);
}
int LmvBus::NewTheatre(int w, int l) {
  return call(MsgNewTheatre, w, l);
}
int LmvBus::IsRenderingEnabled(int w, int l) {
  return call(MsgIsRenderingEnabled, w, l);
}
int LmvBus::EnableRendering(int w, int l) {
  return call(MsgEnableRendering, w, l);
}

void LmvBus::Activate() {
  window.activate();
}

bool activateRunningInstance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage m = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, "Activate");
  QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace lmv
