/*
 * Latches the first engine error, posts it to a window, and on that message stops playback before
 * reopening the latch.
 */
#include "audio/engine/graph/enginehost.h"

#include <atomic>

#include "kernel/base/qzservice.h"

namespace {
std::atomic<HWND> g_frame{nullptr};
// Without an installed stop nothing plays, so an engine error stops nothing.
class QuietStop final : public IAudioEngineStop {
 public:
  void StopAll() override {}
};
QzService<IAudioEngineStop, QuietStop> g_stop;
}  // namespace

LONG CQZTavroInterface::Release() { return LONG(Drop()); }

void CQZTavroInterface::ReportError(HRESULT hr) {
  if (InterlockedCompareExchange(&pending_, 1, 0) != 0) return;
  error_ = hr;
  const HWND frame = g_frame.load();
  // With neither window set nothing is posted, yet the latch stays closed.
  if (HWND to = frame ? frame : notify_) PostMessageW(to, WM_AUDIOENGINE_ERROR, 0, 0);
}

LRESULT CQZTavroInterface::OnErrorMessage(WPARAM, LPARAM) {
  // Errors reported while stopping still find the latch closed and post nothing.
  g_stop->StopAll();
  ClearError();
  return 1;
}

void AudioEngineHost_SetNotifyWindow(HWND frame) { g_frame.store(frame); }

void AudioEngineHost_InstallStop(IAudioEngineStop* stop) { g_stop.Install(stop); }

HRESULT CQZTavroInterface::ClearError() {
  // Reset before the latch opens, since afterwards it could wipe a newly reported error.
  error_ = S_OK;
  InterlockedExchange(&pending_, 0);
  return S_OK;
}
