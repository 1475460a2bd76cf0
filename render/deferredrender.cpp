/*
 * Keeps one request in a mutex-guarded slot and turns a taken request into a background render.
 * Fill builds a request, Post stores a copy of it, and Take or Cancel empties the slot. Start
 * works only on its argument and leaves the slot alone, so another request can wait while a render
 * runs. Each started render has its own heap-allocated RenderJob, the context of RenderWork,
 * RenderTitle and RenderDone, and RenderDone deletes it.
 */
#include "render/deferredrender.h"

#include <strsafe.h>

#include <cstring>
#include <mutex>
#include <new>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/mediajobs.h"
#include "render/nestedaudioproxy.h"

namespace {

constexpr size_t kWaveFormatBytes = 18;  // WAVEFORMATEX without its padding
enum : UINT { IDS_RENDERING = 16156 };

// Guards g_inUse and g_slot together; the slot's contents count only while g_inUse is true.
std::mutex g_slotLock;
bool g_inUse = false;
DeferredRenderRequest g_slot{};

struct RenderJob {
  DeferredRenderRequest request;
  DeferredRenderFinished finished;
  wchar_t title[MAX_PATH];
  NestedAudioRender* render;  // counted from the queuing on, so the project's unload stops it
};

HRESULT RenderWork(void* context) {
  auto* job = static_cast<RenderJob*>(context);
  const DeferredRenderRequest& r = job->request;
  const WAVEFORMATEX wave = DeferredRender_WaveFormat(r);
  _qzwaveformat format{};
  format.InitAsWfx(&wave, sizeof(wave));
  // A failure leaves no file and marks the project (unless its unload stopped the render).
  return NestedAudio_RenderProxy(job->render, r.outputPath, format, DeferredRender_SourceTime(r));
}

void RenderTitle(void* context, HRESULT, wchar_t* text, int capacity) {
  wcsncpy_s(text, capacity, static_cast<RenderJob*>(context)->title, _TRUNCATE);
}

// The project may be gone by now: only the result is passed on.
void RenderDone(void* context, HRESULT result) {
  auto* job = static_cast<RenderJob*>(context);
  NestedAudio_FreeRender(job->render);
  if (job->finished) job->finished(result);
  delete job;
}

}  // namespace

int DeferredRender_Post(const DeferredRenderRequest& request) {
  std::lock_guard<std::mutex> hold(g_slotLock);
  if (g_inUse) return 1;
  g_slot = request;
  g_inUse = true;
  return 0;
}

int DeferredRender_Cancel(const QZPROJECT* project) {
  std::lock_guard<std::mutex> hold(g_slotLock);
  // Matches by project pointer, so one project can't drop another's request. A request already
  // taken is out of reach here and gives 1.
  if (!g_inUse || g_slot.project != project) return 1;
  g_slot = DeferredRenderRequest{};
  g_inUse = false;
  return 0;
}

BOOL DeferredRender_Take(DeferredRenderRequest* request) {
  std::lock_guard<std::mutex> hold(g_slotLock);
  const bool had = g_inUse;
  // With a null request the waiting one is still dropped and TRUE returned; when none waits, the
  // caller's record stays as it was.
  if (had && request) *request = g_slot;
  g_slot = DeferredRenderRequest{};
  g_inUse = false;
  return had ? TRUE : FALSE;
}

BOOL DeferredRender_IsPending() {
  std::lock_guard<std::mutex> hold(g_slotLock);
  return g_inUse ? TRUE : FALSE;
}

WAVEFORMATEX DeferredRender_WaveFormat(const DeferredRenderRequest& request) {
  WAVEFORMATEX format{};
  std::memcpy(&format, request.format, kWaveFormatBytes);
  format.cbSize = 0;
  return format;
}

FILETIME DeferredRender_SourceTime(const DeferredRenderRequest& request) {
  return FILETIME{request.values[0], request.values[1]};
}

HRESULT DeferredRender_Fill(DeferredRenderRequest* request, QZPROJECT* project, const wchar_t* path,
                            const WAVEFORMATEX& format, const FILETIME& sourceTime) {
  if (!request || !project || !path) return E_POINTER;
  *request = DeferredRenderRequest{};
  const HRESULT hr = StringCchCopyW(request->outputPath, kDeferredRenderPathChars, path);
  if (FAILED(hr)) return hr;
  // Set only once the path has fitted: after a failed copy the project is still null, and Start
  // refuses such a request.
  request->project = project;
  std::memcpy(request->format, &format, kWaveFormatBytes);
  request->values[0] = sourceTime.dwLowDateTime;
  request->values[1] = sourceTime.dwHighDateTime;
  return S_OK;
}

HRESULT DeferredRender_Start(const DeferredRenderRequest& request, DeferredRenderFinished finished) {
  if (!request.project || !request.outputPath[0]) return E_INVALIDARG;
  auto* job = new (std::nothrow) RenderJob{request, finished, {}, nullptr};
  if (!job) return E_OUTOFMEMORY;
  HRESULT hr = NestedAudio_QueueRender(request.project, &job->render);
  if (FAILED(hr)) {
    delete job;
    return hr;
  }
  // For "C:\clips\a.wav" the title shows "a.wav"; a path without a backslash is shown whole.
  const wchar_t* name = wcsrchr(request.outputPath, L'\\');
  const wchar_t* format = QzGetString(nullptr, IDS_RENDERING);
  wcsncpy_s(job->title, QzFormat(format && *format ? format : L"Rendering %s", name ? name + 1 : request.outputPath).c_str(),
            _TRUNCATE);
  // Once this succeeds the job belongs to RenderDone, which may already have deleted it, so only
  // the failure branch may still touch it.
  hr = MediaJobs_Queue(RenderWork, RenderDone, RenderTitle, job);
  if (FAILED(hr)) {
    NestedAudio_FreeRender(job->render);
    delete job;
  }
  return hr;
}
