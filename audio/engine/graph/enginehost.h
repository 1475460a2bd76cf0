// The host side of the audio engine: the object through which the engine
// reports its first asynchronous error to the program (message 1937 to the
// main frame, latched until cleared), and the main frame's answer to it
// (OnErrorMessage: everything the transport plays or monitors stops, and the
// latch is cleared).
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/engineprefs.h"
#include "kernel/base/qzrefcounted.h"

// Posted to the notification window (wParam 0, lParam 0) on the engine's first error.
constexpr UINT WM_AUDIOENGINE_ERROR = 1937;

class CQZTavroInterface : private QzRefCounted {
 public:
  explicit CQZTavroInterface(HWND notifyWindow) : notify_(notifyWindow) {}
  LONG AddRef() { return LONG(Add()); }
  LONG Release();
  int32_t IsErrorPending() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&pending_), 0, 0); }
  HRESULT GetPendingError() const { return error_; }
  // The first report latches its HRESULT and posts the message; later ones are
  // dropped until ClearError.
  void ReportError(HRESULT hr);
  HRESULT ClearError();
  // Message 1937 reached the main frame: the transport stops everything it
  // plays and monitors (the stop-all hook), then the latch is cleared; 1.
  LRESULT OnErrorMessage(WPARAM wParam, LPARAM lParam);
  int32_t IsCursorTimeMode() const { return 0; }
  int64_t GetCursorTime() const { return 0; }
  // The track render preferences of the preference block, read anew on every
  // call ("Trackrender prebuffer (samples)", "Trackrender thread delta",
  // "Trackrender thread enable", "Boost track buffer thread priority
  // (requires restart)", "Set track render thread affinity"). The stream
  // workers read them when made.
  static int32_t GetTrackRenderPrebuffer() { return g_enginePrefs.trackRenderPrebuffer; }
  static int32_t GetTrackRenderThreadDelta() { return g_enginePrefs.trackRenderThreadDelta; }
  static int32_t IsTrackRenderThreadEnabled() { return g_enginePrefs.trackRenderThreadEnable; }
  static int32_t IsTrackBufferPriorityBoosted() { return g_enginePrefs.boostTrackBufferPriority; }
  static int32_t IsTrackRenderAffinitySet() { return g_enginePrefs.setTrackRenderAffinity; }

 private:
  ~CQZTavroInterface() = default;
  volatile LONG pending_ = 0;
  HRESULT error_ = S_OK;
  HWND notify_;
};

// The main frame, where the first error of a burst is posted (null: the
// window the host was made with).
void AudioEngineHost_SetNotifyWindow(HWND frame);
// What stops everything the transport plays or monitors on an engine error
// (the transport's stop-all, installed at start-up).
class IAudioEngineStop {
 public:
  virtual void StopAll() = 0;

 protected:
  ~IAudioEngineStop() = default;
};
// Installs the stop (null takes it back); without one there is nothing to stop.
void AudioEngineHost_InstallStop(IAudioEngineStop* stop);
