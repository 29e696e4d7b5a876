/*
 * Answers FrameStats on the bus: it takes the FrameTimes summary, returns the frame count and
 * fills mean, 95th percentile and maximum as out-arguments.
 */
#include "shell/diagnosticsbus.h"

#include "shell/core/framestats.h"

namespace lmv {

DiagnosticsAdaptor::DiagnosticsAdaptor(QObject* object, FrameTimes& t)
    : QDBusAbstractAdaptor(object), times(t) {}

qlonglong DiagnosticsAdaptor::FrameStats(qlonglong& meanUs, qlonglong& p95Us, qlonglong& maxUs) {
  const FrameTimeSummary s = times.take();
  meanUs = s.meanUs;
  p95Us = s.p95Us;
  maxUs = s.maxUs;
  return s.frames;
}

}  // namespace lmv
