#include "shell/lmvbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "shell/tlmvrun.h"

namespace lmv {

LmvBus::LmvBus(TlmvRun& w) : window(w) {}

LmvBus::~LmvBus() {
  if (!isRegistered) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(kBusService);
  bus.unregisterObject(kBusPath);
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

bool activateRunningInstance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage m = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, "Activate");
  QDBusMessage reply = bus.call(m, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace lmv
