#include "render/nestedaudioproxy.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "kernel/qzaudiosamples.h"
#include "kernel/qzerrorhandler.h"
#include "kernel/qzresult.h"
#include "kernel/qzriff64.h"
#include "media/audioproxy.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/audioengine.h"

namespace {

const GUID kWave64Fmt = {0x20746d66, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
const GUID kWave64Data = {0x61746164, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
constexpr int32_t kBlockFrames = 8192;
constexpr int32_t kMasterBus = -1;

// The renders under way, so that a project is never destroyed under one: its
// unload asks the render to stop and waits for it to leave.
struct RunningRender {
  const QZPROJECT* project;
  bool stop;
};
std::mutex g_runningLock;
std::condition_variable g_runningLeft;
std::vector<RunningRender*> g_running;

class RunningScope {
 public:
  explicit RunningScope(const QZPROJECT* project) : entry_{project, false} {
    std::lock_guard<std::mutex> hold(g_runningLock);
    g_running.push_back(&entry_);
  }
  ~RunningScope() {
    {
      std::lock_guard<std::mutex> hold(g_runningLock);
      g_running.erase(std::find(g_running.begin(), g_running.end(), &entry_));
    }
    g_runningLeft.notify_all();
  }
  bool StopAsked() {
    std::lock_guard<std::mutex> hold(g_runningLock);
    return entry_.stop;
  }

 private:
  RunningRender entry_;
};

}  // namespace

void NestedAudio_EndRenders(const QZPROJECT* project) {
  std::unique_lock<std::mutex> hold(g_runningLock);
  auto mine = [project](const RunningRender* r) { return r->project == project; };
  for (RunningRender* r : g_running)
    if (mine(r)) r->stop = true;
  g_runningLeft.wait(hold, [&] { return std::none_of(g_running.begin(), g_running.end(), mine); });
}

HRESULT NestedAudio_RenderProxy(QZPROJECT* project, const wchar_t* path, const _qzwaveformat& format,
                                const FILETIME& sourceTime) {
  if (!project || !path) return E_POINTER;
  const QzSampleType outType = QzSampleType_FromBits(false, format.bitsPerSample);
  if (format.IsEmpty() || format.channels == 0 || format.sampleRate == 0 || outType == QZSAMPLE_NONE)
    return E_INVALIDARG;
  const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
  if (!engine || !engine->render) return E_NOTIMPL;
  _qzwaveformat out{};
  out.Init(outType, format.sampleRate, format.channels);
  WAVEFORMATEXTENSIBLE wfx{};
  out.ToWfx(&wfx);
  // The stream's own count: length x rate, truncated after adding a half.
  const int64_t frames =
      static_cast<int64_t>(static_cast<double>(Project_GetLength(project)) * 1e-7 * format.sampleRate + 0.5);

  RunningScope running(project);
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QzErrorHandler_TranslateWin(GetLastError());
  int64_t dataStart = 0;
  HRESULT hr = riff64_WriteFileID(file, kWave64Form, 0, 0);
  if (SUCCEEDED(hr)) hr = riff64_WriteChunk(file, kWave64Fmt, &wfx, sizeof(WAVEFORMATEX) + wfx.Format.cbSize, nullptr);
  if (SUCCEEDED(hr)) hr = riff64_PrepareChunk(file, kWave64Data, &dataStart);
  std::vector<float> mix(size_t(kBlockFrames) * format.channels);
  std::vector<uint8_t> converted(size_t(kBlockFrames) * out.blockAlign);
  for (int64_t at = 0; SUCCEEDED(hr) && at < frames;) {
    if (running.StopAsked()) {
      hr = QZ_E_CANCELLED;
      break;
    }
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(kBlockFrames, frames - at));
    std::fill(mix.begin(), mix.end(), 0.0f);
    hr = engine->render(nullptr, project, kMasterBus, at, mix.data(), count, format.channels);
    if (SUCCEEDED(hr))
      hr = QzAudio_Copy(converted.data(), outType, mix.data(), QZSAMPLE_FLOAT32, uint32_t(count), format.channels,
                        1.0f);
    const DWORD bytes = DWORD(count) * out.blockAlign;
    DWORD written = 0;
    if (SUCCEEDED(hr) && (!WriteFile(file, converted.data(), bytes, &written, nullptr) || written != bytes))
      hr = QzErrorHandler_TranslateWin(GetLastError());
    at += count;
  }
  if (engine->finished) engine->finished(project);
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, dataStart);
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, 0);
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = QzErrorHandler_TranslateWin(GetLastError());
  if (SUCCEEDED(hr)) {
    const AudioProxyStamp stamp{kAudioProxyStampVersion, sourceTime, format.channels, format.sampleRate,
                                format.bitsPerSample};
    hr = AudioProxy_WriteStamp(path, stamp);
  }
  if (FAILED(hr)) DeleteFileW(path);
  return FAILED(hr) ? hr : S_OK;
}
