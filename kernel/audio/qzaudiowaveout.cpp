#include "kernel/audio/qzaudiowaveout.h"

#include <mmsystem.h>

#include <new>
#include <vector>

#include "kernel/audio/qzaudiooutputbase.h"

namespace {

constexpr int kQueuedBlocks = 4;

volatile LONG g_device = LONG(WAVE_MAPPER);

UINT ChosenDevice() {
  const UINT device = UINT(InterlockedCompareExchange(&g_device, 0, 0));
  return device != WAVE_MAPPER && device >= waveOutGetNumDevs() ? WAVE_MAPPER : device;
}

class WaveOutOutput final : public QzAudioOutputBase {
 public:
  ~WaveOutOutput() override { Close(); }

  QzAudioOutputKind GetKind() const override { return QZAUDIOOUTPUT_WAVEOUT; }

  HRESULT Open(const WAVEFORMATEX* format, uint32_t blockFrames, QzAudioRenderCallback callback,
               void* context) override {
    if (!CanOpen(format, blockFrames, callback)) return E_INVALIDARG;
    if (device_) return E_UNEXPECTED;
    if (waveOutGetNumDevs() == 0) return QZ_E_NOAUDIODEVICE;
    try {
      for (auto& b : buffers_) b.assign(size_t(blockFrames) * format->nBlockAlign, 0);
    } catch (const std::bad_alloc&) {
      Free();
      return E_OUTOFMEMORY;
    }
    done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done_ || !stop_) {
      const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
      Free();
      return hr;
    }
    format_ = *format;
    format_.cbSize = 0;
    if (waveOutOpen(&device_, ChosenDevice(), &format_, DWORD_PTR(done_), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
      device_ = nullptr;
      Free();
      return QZ_E_NOAUDIODEVICE;
    }
    for (int i = 0; i < kQueuedBlocks; ++i) {
      headers_[i] = {};
      headers_[i].lpData = reinterpret_cast<LPSTR>(buffers_[i].data());
      headers_[i].dwBufferLength = DWORD(buffers_[i].size());
      waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
    }
    blockFrames_ = blockFrames;
    callback_ = callback;
    context_ = context;
    return S_OK;
  }

  HRESULT Start() override {
    if (!device_) return E_UNEXPECTED;
    if (thread_) return S_FALSE;
    ResetEvent(stop_);
    position_ = 0;
    for (int i = 0; i < kQueuedBlocks; ++i) Submit(i);
    if (!StartThread()) {
      waveOutReset(device_);
      return HRESULT_FROM_WIN32(GetLastError());
    }
    return S_OK;
  }

  HRESULT Stop() override {
    const HRESULT hr = StopThread();
    if (hr == S_OK) waveOutReset(device_);
    return hr;
  }

  void Close() override {
    Stop();
    if (device_) {
      for (auto& h : headers_) waveOutUnprepareHeader(device_, &h, sizeof(WAVEHDR));
      waveOutClose(device_);
      device_ = nullptr;
    }
    Free();
  }

  uint32_t GetBlockFrames() const override { return device_ ? blockFrames_ : 0; }
  uint32_t GetQueuedBlocks() const override { return device_ ? uint32_t(kQueuedBlocks) : 0; }

 private:
  void Free() {
    if (done_) CloseHandle(done_);
    if (stop_) CloseHandle(stop_);
    done_ = stop_ = nullptr;
    for (auto& b : buffers_) b.clear();
  }

  void Submit(int i) {
    const int64_t at = InterlockedCompareExchange64(&position_, 0, 0);
    AskForBlock(buffers_[i].data(), at);
    InterlockedExchange64(&position_, at + blockFrames_);
    headers_[i].dwFlags &= ~WHDR_DONE;
    waveOutWrite(device_, &headers_[i], sizeof(WAVEHDR));
  }

  void Run() override {
    HANDLE waits[2] = {stop_, done_};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      for (int i = 0; i < kQueuedBlocks; ++i)
        if (headers_[i].dwFlags & WHDR_DONE) Submit(i);
    }
  }

  HWAVEOUT device_ = nullptr;
  WAVEHDR headers_[kQueuedBlocks] = {};
  std::vector<uint8_t> buffers_[kQueuedBlocks];
  HANDLE done_ = nullptr;
};

}  // namespace

IQzAudioOutput* QzAudioOutput_NewWaveOut() { return new (std::nothrow) WaveOutOutput; }

void QzAudioWaveOut_SetDevice(UINT device) { InterlockedExchange(&g_device, LONG(device)); }
UINT QzAudioWaveOut_GetDevice() { return UINT(InterlockedCompareExchange(&g_device, 0, 0)); }
