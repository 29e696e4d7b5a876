#pragma once
// The main window on the session bus: the name Korvalis.Lumivor, object /TlmvRun, interface
// Korvalis.Lumivor with the console's fifteen messages as methods X(int32 wParam, int32 lParam)
// -> int32, Activate() for a second start, and the signal SelectFixture(int32, int32).
//
// Every call is answered at once. Read-only calls (GetMode, GetView, IsRenderingEnabled)
// always; a command while a modal dialog is open (one a bus call opened too) gets -1 and is
// not run, then or later: no message ever enters a half-finished command, and a caller that
// gave up and retries never gets its command run twice. Wrong argument types get the bus's
// own error.
#include <QObject>

namespace lmv {

class TlmvRun;

inline constexpr const char* kBusService = "Korvalis.Lumivor";
inline constexpr const char* kBusPath = "/TlmvRun";
inline constexpr const char* kBusInterface = "Korvalis.Lumivor";

class LmvBus : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Korvalis.Lumivor")

 public:
  explicit LmvBus(TlmvRun& window);
  ~LmvBus() override;
  // Object and name on the session bus; false (and nothing registered) without a bus or
  // when another process owns the name.
  bool registerOnSessionBus();
  bool registered() const { return isRegistered; }
  // Run mode picked a light.
  void selectFixture(int handle);

 public slots:
  int GetMode(int wParam, int lParam);
  int SetMode(int wParam, int lParam);
  int GetView(int wParam, int lParam);
  int SetView(int wParam, int lParam);
  int FileNew(int wParam, int lParam);
  int FileOpen(int wParam, int lParam);
  int FileSaveAs(int wParam, int lParam);
  int Import(int wParam, int lParam);
  int Export(int wParam, int lParam);
  int EditUndo(int wParam, int lParam);
  int EditRedo(int wParam, int lParam);
  int DeleteFixture(int wParam, int lParam);
  int NewTheatre(int wParam, int lParam);
  int IsRenderingEnabled(int wParam, int lParam);
  int EnableRendering(int wParam, int lParam);
  void Activate();

 signals:
  void SelectFixture(int wParam, int lParam);

 private:
  TlmvRun& window;
  bool isRegistered = false;
};

// A second start: asks the running program to show its window. False without an answer.
bool activateRunningInstance();

}  // namespace lmv
