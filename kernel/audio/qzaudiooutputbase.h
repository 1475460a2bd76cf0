// What the program's own audio outputs share: the render callback with the
// format and block size it was opened for, and the render thread with the
// event that stops it and the position it publishes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/audio/qzaudiooutput.h"

class QzAudioOutputBase : public IQzAudioOutput {
 public:
  int64_t GetPosition() const override { return InterlockedCompareExchange64(&position_, 0, 0); }

 protected:
  // False for the arguments every output refuses (Open answers E_INVALIDARG).
  static bool CanOpen(const WAVEFORMATEX* format, uint32_t blockFrames, QzAudioRenderCallback callback);
  // Runs Run on a new render thread; false when the thread cannot be made.
  bool StartThread();
  // Sets the stop event and returns once the render thread has ended; S_FALSE without one.
  HRESULT StopThread();
  // The render thread's work, until the stop event is set.
  virtual void Run() = 0;
  // Asks the callback for the block at `position` in `buffer`, which is
  // silenced first: frames the callback leaves alone (an idle transport's
  // block) play as silence, never as what the buffer held the last time the
  // device played it.
  void AskForBlock(void* buffer, int64_t position) const;

  WAVEFORMATEX format_ = {};
  uint32_t blockFrames_ = 0;
  QzAudioRenderCallback callback_ = nullptr;
  void* context_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
  mutable volatile LONG64 position_ = 0;

 private:
  static DWORD WINAPI ThreadProc(void* self);
};
