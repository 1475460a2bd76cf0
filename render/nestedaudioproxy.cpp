/*
 * Renders a project's master mix to a Wave64 file while letting the project's unload stop or
 * outwait the work. A render is queued into a shared list, run at most while its run scope is
 * entered, and freed by its owner afterwards. The unload marks the listed renders of its project
 * and sleeps until none of them is running. Stop and running flags are read and written under one
 * lock, and the block loop asks for the stop before each block.
 */
#include "render/nestedaudioproxy.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "kernel/audio/qzaudiosamples.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "media/audioproxy.h"
#include "media/mediajobs.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/audioengine.h"

namespace {

const GUID kWave64Fmt = {0x20746d66, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
const GUID kWave64Data = {0x61746164, 0xacf3, 0x11d3, {0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a}};
constexpr int32_t kBlockFrames = 8192;
// The render callback's number for the master; the mixdown streams number it 0.
constexpr int32_t kMasterBus = -1;

constexpr int kPercent = 100;

}  // namespace

// The renders queued and under way, so that a project is never destroyed
// under one: its unload stops them and waits for those that run.
struct NestedAudioRender {
  QZPROJECT* project;
  bool stop;
  bool running;
};

namespace {

// Guards the list and the two flags of each render in it.
std::mutex g_renderLock;
std::condition_variable g_renderLeft;
std::vector<NestedAudioRender*> g_renders;

// The render's run: entered unless the unload stopped it, left at its end.
class RunScope {
 public:
  // Testing the stop and setting the running flag under one lock leaves no gap: either the unload
  // sees the run and waits, or the run sees the stop and does not enter.
  explicit RunScope(NestedAudioRender* render) : render_(render) {
    std::lock_guard<std::mutex> hold(g_renderLock);
    entered_ = !render_->stop;
    render_->running = entered_;
  }
  ~RunScope() {
    if (!entered_) return;
    {
      std::lock_guard<std::mutex> hold(g_renderLock);
      render_->running = false;
    }
    g_renderLeft.notify_all();
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  bool Entered() const { return entered_; }
  bool StopAsked() {
    std::lock_guard<std::mutex> hold(g_renderLock);
    return render_->stop;
  }

 private:
  NestedAudioRender* render_;
  bool entered_ = false;
};

}  // namespace

HRESULT NestedAudio_QueueRender(QZPROJECT* project, NestedAudioRender** render) {
  if (!render) return E_POINTER;
  *render = nullptr;
  if (!project) return E_POINTER;
  // Allocated before the lock is taken; if the list cannot grow, the render is deleted and the
  // caller's pointer stays null.
  auto* r = new (std::nothrow) NestedAudioRender{project, false, false};
  if (!r) return E_OUTOFMEMORY;
  std::lock_guard<std::mutex> hold(g_renderLock);
  try {
    g_renders.push_back(r);
  } catch (const std::bad_alloc&) {
    delete r;
    return E_OUTOFMEMORY;
  }
  *render = r;
  return S_OK;
}

// Call this only after the render's run has returned. Once out of the list a render is no longer
// waited for, and the run scope still uses its memory.
void NestedAudio_FreeRender(NestedAudioRender* render) {
  if (!render) return;
  {
    std::lock_guard<std::mutex> hold(g_renderLock);
    g_renders.erase(std::remove(g_renders.begin(), g_renders.end(), render), g_renders.end());
  }
  delete render;
}

void NestedAudio_EndRenders(const QZPROJECT* project) {
  std::unique_lock<std::mutex> hold(g_renderLock);
  auto mine = [project](const NestedAudioRender* r) { return r->project == project; };
  for (NestedAudioRender* r : g_renders)
    if (mine(r)) r->stop = true;
  // The wait gives up the lock while it sleeps, so a run can leave and renders can be freed; the
  // list is therefore searched afresh at each wakeup. A queued render does not hold up the wait,
  // because its stop flag keeps it from entering later.
  g_renderLeft.wait(hold, [&] {
    return std::none_of(g_renders.begin(), g_renders.end(), [&](const NestedAudioRender* r) { return mine(r) && r->running; });
  });
}

namespace {

// Renders the project's mix into the open file: the Wave64 header, format
// and data, block by block, until the end, a stop or the user's cancel.
HRESULT WriteMix(QZPROJECT* project, HANDLE file, const _qzwaveformat& format, RunScope& run) {
  const QzSampleType outType = QzSampleType_FromBits(false, format.bitsPerSample);
  const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
  _qzwaveformat out{};
  out.Init(outType, format.sampleRate, format.channels);
  WAVEFORMATEXTENSIBLE wfx{};
  out.ToWfx(&wfx);
  // The stream's own count: length x rate, truncated after adding a half.
  const int64_t frames =
      static_cast<int64_t>(static_cast<double>(Project_GetLength(project)) * 1e-7 * format.sampleRate + 0.5);
  int64_t dataStart = 0;
  HRESULT hr = riff64_WriteFileID(file, kWave64Form, 0, 0);
  if (SUCCEEDED(hr)) hr = riff64_WriteChunk(file, kWave64Fmt, &wfx, sizeof(WAVEFORMATEX) + wfx.Format.cbSize, nullptr);
  if (SUCCEEDED(hr)) hr = riff64_PrepareChunk(file, kWave64Data, &dataStart);
  std::vector<float> mix(size_t(kBlockFrames) * format.channels);
  std::vector<uint8_t> converted(size_t(kBlockFrames) * out.blockAlign);
  // For 20000 frames the blocks are 8192, 8192 and 3616. With no frames the loop is skipped, and
  // so is the division by the frame count in the progress line.
  for (int64_t at = 0; SUCCEEDED(hr) && at < frames;) {
    if (run.StopAsked() || MediaJobs_IsCancelled()) {
      hr = QZ_E_CANCELLED;
      break;
    }
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(kBlockFrames, frames - at));
    // Silences the buffer so that samples the engine leaves untouched do not repeat the previous
    // block.
    std::fill(mix.begin(), mix.end(), 0.0f);
    hr = engine->render(nullptr, project, kMasterBus, at, mix.data(), count, format.channels);
    if (SUCCEEDED(hr))
      hr = QzAudio_Copy(converted.data(), outType, mix.data(), QZSAMPLE_FLOAT32, uint32_t(count), format.channels,
                        1.0f);
    // Counts only this block's frames, since the last block may fill just part of the buffer.
    const DWORD bytes = DWORD(count) * out.blockAlign;
    DWORD written = 0;
    if (SUCCEEDED(hr) && (!WriteFile(file, converted.data(), bytes, &written, nullptr) || written != bytes))
      hr = QzErrorHandler_TranslateWin(GetLastError());
    at += count;
    // The position has already moved on, so 20000 frames report 40, 81 and then 100 percent.
    MediaJobs_SetValue(static_cast<int>(at * kPercent / frames));
  }
  // Reached after a failure or a cancel as well, so an engine that has this callback gets it after
  // the last block in each case.
  if (engine->finished) engine->finished(project);
  // The data chunk is completed before the outer chunk at offset 0. After a failure both are
  // skipped, as the caller deletes the file.
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, dataStart);
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, 0);
  return hr;
}

}  // namespace

HRESULT NestedAudio_RenderProxy(NestedAudioRender* render, const wchar_t* path, const _qzwaveformat& format,
                                const FILETIME& sourceTime) {
  if (!render || !path) return E_POINTER;
  RunScope run(render);
  if (!run.Entered()) {  // the project may be gone: nothing touches it, and its empty proxy goes
    DeleteFileW(path);
    return QZ_E_CANCELLED;
  }
  QZPROJECT* project = render->project;
  HRESULT hr = S_OK;
  const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
  // Tested after the run is entered, so that a bad format or a lacking engine passes through the
  // common failure path at the end.
  if (format.IsEmpty() || format.channels == 0 || format.sampleRate == 0 ||
      QzSampleType_FromBits(false, format.bitsPerSample) == QZSAMPLE_NONE)
    hr = E_INVALIDARG;
  else if (!engine || !engine->render)
    hr = E_NOTIMPL;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (SUCCEEDED(hr)) {
    // Share mode 0 keeps others from opening the file while it is half written.
    file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) hr = QzErrorHandler_TranslateWin(GetLastError());
  }
  if (SUCCEEDED(hr)) {
    hr = WriteMix(project, file, format, run);
    // Closed before the stamp or the deletion, both of which go by path; the unshared handle would
    // make the deletion fail. An earlier error is kept over one from closing.
    if (!CloseHandle(file) && SUCCEEDED(hr)) hr = QzErrorHandler_TranslateWin(GetLastError());
  }
  // Stamped last, so a file whose render broke off gets no stamp.
  if (SUCCEEDED(hr)) {
    const AudioProxyStamp stamp{kAudioProxyStampVersion, sourceTime, format.channels, format.sampleRate,
                                format.bitsPerSample};
    hr = AudioProxy_WriteStamp(path, stamp);
  }
  // The unload's stop and the user's cancel give the same result code; only the stop flag tells
  // them apart, and the user's cancel does set the failed mark.
  if (FAILED(hr)) {
    DeleteFileW(path);
    // The project is still there: its unload waits for this run to leave.
    // A stop by the unload is no failure of the project's.
    if (!run.StopAsked()) Project_SetProxyRenderFailed(project);
  }
  return FAILED(hr) ? hr : S_OK;
}
