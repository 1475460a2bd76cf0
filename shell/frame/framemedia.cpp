#include "shell/frame/framemedia.h"

#include <cstdint>

#include "framework/appprefs.h"
#include "media/mediaopen.h"
#include "model/media/projectproxies.h"

void FrameMedia_Attach(HWND frame) {
  Media_SetGuiThread(GetCurrentThreadId());
  Media_SetMainFrame(frame);
}

void FrameMedia_Detach(HWND frame) {
  HWND previous = Media_SetMainFrame(nullptr);
  // Another frame took the notices meanwhile: they stay with it.
  if (previous != frame) Media_SetMainFrame(previous);
}

LRESULT Frame_OnMediaAdded(WPARAM project, LPARAM mediaId) {
  QZPROJECT* open = App_CurrentProject;
  if (!open) return 0;
  if (project && reinterpret_cast<QZPROJECT*>(project) != open) return 0;
  // Failures of one media's proxies are the proxy job's to report.
  if (mediaId)
    Media_BuildAudioProxiesById(open, static_cast<int32_t>(mediaId));
  else
    Project_BuildAudioProxies(open);
  return 0;
}
