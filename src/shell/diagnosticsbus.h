#pragma once
// Measurements of the running program on the session bus, beside the console's interface on
// the same object /TlmvRun: interface org.lumivor.Diagnostics, method
// FrameStats() -> (int64 frames, int64 mean_us, int64 p95_us, int64 max_us), the frames drawn
// since the last call and their times from the DMX step to the pictures handed to the panes.
#include <QDBusAbstractAdaptor>
#include <QtGlobal>

namespace lmv {

class FrameTimes;

inline constexpr const char* kDiagnosticsInterface = "org.lumivor.Diagnostics";

class DiagnosticsAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.lumivor.Diagnostics")

 public:
  // Exported with the object it is made a child of (registered with ExportAdaptors).
  DiagnosticsAdaptor(QObject* object, FrameTimes& times);

 public slots:
  qlonglong FrameStats(qlonglong& meanUs, qlonglong& p95Us, qlonglong& maxUs);

 private:
  FrameTimes& times;
};

}  // namespace lmv
