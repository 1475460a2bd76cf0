#include "kernel/audio/qzaudiosilentoutput.h"

#include <new>
#include <vector>

#include "kernel/audio/qzaudiooutputbase.h"

namespace {

constexpr DWORD kMinimumWaitMs = 1;

class SilentOutput final : public QzAudioOutputBase {
 public:
  explicit SilentOutput(uint32_t queued) : queued_(queued) {}
  ~SilentOutput() override { Close(); }

  QzAudioOutputKind GetKind() const override { return QZAUDIOOUTPUT_SILENT; }

  HRESULT Open(const WAVEFORMATEX* format, uint32_t blockFrames, QzAudioRenderCallback callback,
               void* context) override {
    if (!CanOpen(format, blockFrames, callback)) return E_INVALIDARG;
    if (open_) return E_UNEXPECTED;
    try {
      buffer_.assign(size_t(blockFrames) * format->nBlockAlign, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_) {
      buffer_.clear();
      return HRESULT_FROM_WIN32(GetLastError());
    }
    format_ = *format;
    format_.cbSize = 0;
    blockFrames_ = blockFrames;
    callback_ = callback;
    context_ = context;
    open_ = true;
    return S_OK;
  }

  HRESULT Start() override {
    if (!open_) return E_UNEXPECTED;
    if (thread_) return S_FALSE;
    ResetEvent(stop_);
    position_ = 0;
    return StartThread() ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  }

  HRESULT Stop() override { return StopThread(); }

  void Close() override {
    Stop();
    if (stop_) CloseHandle(stop_);
    stop_ = nullptr;
    buffer_.clear();
    open_ = false;
  }

  uint32_t GetBlockFrames() const override { return open_ ? blockFrames_ : 0; }
  uint32_t GetQueuedBlocks() const override { return open_ ? queued_ : 0; }

 private:
  // Block k is asked for when the counter reaches start + (k - queued + 1)
  // blocks of play time: the first `queued` at once, then one as each would
  // have finished playing.
  void Run() override {
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const double ticksPerFrame = double(frequency.QuadPart) / format_.nSamplesPerSec;
    int64_t block = 0;
    const int64_t ahead = int64_t(queued_) - 1;
    DWORD wait = 0;
    while (WaitForSingleObject(stop_, wait) == WAIT_TIMEOUT) {
      QueryPerformanceCounter(&now);
      const double elapsed = double(now.QuadPart - start.QuadPart);
      while (elapsed >= double(block - ahead) * blockFrames_ * ticksPerFrame) {
        AskForBlock(buffer_.data(), block * blockFrames_);
        ++block;
        InterlockedExchange64(&position_, block * blockFrames_);
        if (WaitForSingleObject(stop_, 0) != WAIT_TIMEOUT) return;
      }
      const double due = double(block - ahead) * blockFrames_ * ticksPerFrame - elapsed;
      const double ms = due * 1000.0 / double(frequency.QuadPart);
      wait = ms > kMinimumWaitMs ? DWORD(ms) : kMinimumWaitMs;
    }
  }

  const uint32_t queued_;
  bool open_ = false;
  std::vector<uint8_t> buffer_;
};

}  // namespace

IQzAudioOutput* QzAudioOutput_NewSilent(uint32_t queuedBlocks) {
  if (queuedBlocks < 1 || queuedBlocks > QZAUDIOOUTPUT_MAX_QUEUE) return nullptr;
  return new (std::nothrow) SilentOutput(queuedBlocks);
}
