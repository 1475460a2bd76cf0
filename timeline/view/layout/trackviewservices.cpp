/*
 * Holds one program-wide pointer to the service table and reports caught exceptions through it.
 * The table is not copied, so it must outlive its installation.
 */
#include "timeline/view/layout/trackviewservices.h"

namespace {

const TrackViewWindowServices* g_services = nullptr;

}  // namespace

void TrackView_InstallWindowServices(const TrackViewWindowServices* services) { g_services = services; }

const TrackViewWindowServices* TrackView_WindowServices() { return g_services; }

BOOL TrackView_ReportCaughtException() {
  if (!g_services || !g_services->ReportException) return FALSE;
  CONTEXT context{};
  // Captured inside this function, so the reported address lies here and not at the throw.
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = kTrackViewLanguageException;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
  EXCEPTION_POINTERS pointers{&record, &context};
  if (g_services->ReportException(&pointers) == EXCEPTION_EXECUTE_HANDLER) ExitProcess(kTrackViewCrashExitCode);
  return TRUE;
}
