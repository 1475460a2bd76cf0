/*
 * Gives an output its render thread: Run works there until the stop event is set, and a block is
 * silenced before the callback fills it. A derived class must create the stop event before it
 * starts the thread.
 */
#include "kernel/audio/qzaudiooutputbase.h"

#include "kernel/audio/qzaudiosamples.h"

bool QzAudioOutputBase::CanOpen(const WAVEFORMATEX* format, uint32_t blockFrames, QzAudioRenderCallback callback) {
  return QzAudioOutput_IsPlayableFormat(format) && callback && blockFrames >= QZAUDIOOUTPUT_MIN_BLOCK &&
         blockFrames <= QZAUDIOOUTPUT_MAX_BLOCK;
}

bool QzAudioOutputBase::StartThread() {
  thread_ = CreateThread(nullptr, 0, &QzAudioOutputBase::ThreadProc, this, 0, nullptr);
  return thread_ != nullptr;
}

// Waits without limit, so a call from the render callback would wait for its own thread. The
// cleared handle makes a second call answer S_FALSE.
HRESULT QzAudioOutputBase::StopThread() {
  if (!thread_) return S_FALSE;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  return S_OK;
}

void QzAudioOutputBase::AskForBlock(void* buffer, int64_t position) const {
  QzAudio_FillSilence(buffer, QzAudio_GetSampleType(&format_), blockFrames_, format_.nChannels);
  callback_(context_, buffer, blockFrames_, position);
}

DWORD WINAPI QzAudioOutputBase::ThreadProc(void* self) {
  static_cast<QzAudioOutputBase*>(self)->Run();
  return 0;
}
