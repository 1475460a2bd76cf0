/*
 * Latches one engine error at a time and posts a message for it; handling that message stops
 * playback through the installed callback and reopens the latch.
 */
#include "audio/engine/enginehost.h"

#include <atomic>

namespace {
std::atomic<HWND> g_frame{nullptr};
std::atomic<AudioEngineStopAll> g_stopAll{nullptr};
}  // namespace

LONG CQZTavroInterface::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

void CQZTavroInterface::ReportError(HRESULT hr) {
  if (InterlockedCompareExchange(&pending_, 1, 0) != 0) return;
  error_ = hr;
  const HWND frame = g_frame.load();
  if (HWND to = frame ? frame : notify_) PostMessageW(to, WM_AUDIOENGINE_ERROR, 0, 0);
}

LRESULT CQZTavroInterface::OnErrorMessage(WPARAM, LPARAM) {
  // Runs before the latch reopens, so errors reported during the stop post no further message.
  if (AudioEngineStopAll stop = g_stopAll.load()) stop();
  ClearError();
  return 1;
}

void AudioEngineHost_SetNotifyWindow(HWND frame) { g_frame.store(frame); }

void AudioEngineHost_SetStopAll(AudioEngineStopAll stop) { g_stopAll.store(stop); }

HRESULT CQZTavroInterface::ClearError() {
  // Reset while the latch is still held: the other order could wipe a newly latched error's code.
  error_ = S_OK;
  InterlockedExchange(&pending_, 0);
  return S_OK;
}
