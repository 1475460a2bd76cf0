/*
 * Writes what the live output plays of a time range to a wave file. Prepare opens the file, begins
 * the engine's capture and starts a writer thread that sleeps until Arm sets the start event; the
 * writer then moves frames from the capture source to the file until the source ends. End stops
 * the capture, joins the writer, keeps or deletes the file and releases everything. One global
 * render is shared by both threads without a lock, so the GUI thread touches the writer's file and
 * counters only before the start event or after the join.
 */
#include "audio/hostmixerrealtime.h"

#include <mmreg.h>

#include <string>
#include <vector>

#include "audio/engine/recording/recordfile.h"
#include "audio/hostmixerengine.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportrate.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzrealtimerender.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"

namespace {

// Equals S_FALSE, so SUCCEEDED() accepts it: callers have to compare with S_OK to know that a file
// is complete.
constexpr HRESULT kHostMixerRealTimeNotDone = 1;
constexpr uint32_t kReadFrames = 4096;
constexpr DWORD kReadWaitMs = 100;
constexpr int32_t kMasterBusStereo = 1;

// The render in hand. Written on the GUI thread before the writer starts and
// after it was joined; the writer owns the file and its counters meanwhile.
struct RealTimeRender {
  QzRealTimeRenderSource* source = nullptr;
  HANDLE thread = nullptr;
  HANDLE startEvent = nullptr;  // manual reset: playback began (or the render ends)
  HANDLE doneEvent = nullptr;   // manual reset: the file is complete
  // The writer closes this once it has begun to write; a writer cancelled before that leaves it
  // open for End.
  HANDLE file = INVALID_HANDLE_VALUE;
  WAVEFORMATEXTENSIBLE format{};
  std::wstring path;
  // Set last in Prepare and cleared last in Release, so the other calls answer "not done" unless a
  // whole render is in place.
  volatile LONG active = 0;
  volatile LONG writing = 0;
  volatile LONG cancelled = 0;
  volatile LONG finished = 0;
  HRESULT result = kHostMixerRealTimeNotDone;
  int64_t dataBytes = 0;
  int64_t frames = 0;
  int64_t totalFrames = -1;
};

RealTimeRender g_render;
// Kept apart from g_render because Prepare resets the result and frame count there, while the last
// outcome must stay readable.
HRESULT g_lastResult = kHostMixerRealTimeNotDone;
int64_t g_lastFrames = 0;

QzMixerEngine* HostMixerRealTimeEngine() { return HostMixer_GetEngine(); }

HRESULT WriteAll(HANDLE file, const void* data, DWORD bytes) {
  DWORD written = 0;
  // A short write, as on a full disk, counts as a failure too, since a gap would shift all samples
  // after it.
  if (!WriteFile(file, data, bytes, &written, nullptr) || written != bytes) return kRecordWriteFailed;
  return S_OK;
}

// Takes every frame the source is handed until the render ends, converting
// each to the file's sample type.
HRESULT WriteFrames(RealTimeRender* render) {
  const QzSampleType type = QzAudio_GetSampleType(&render->format.Format);
  const uint32_t channels = render->format.Format.nChannels;
  const uint32_t frameBytes = render->format.Format.nBlockAlign;
  std::vector<float> frames(size_t(kReadFrames) * channels);
  std::vector<uint8_t> bytes(size_t(kReadFrames) * frameBytes);
  for (;;) {
    uint32_t got = 0;
    const HRESULT hr = render->source->Read(frames.data(), kReadFrames, &got, kReadWaitMs);
    if (hr == S_FALSE) return S_OK;
    if (FAILED(hr)) return hr;
    // A wait that ran out without frames is not the end: playback may not have delivered anything
    // yet.
    if (got == 0) continue;
    HRESULT copied = QzAudio_Copy(bytes.data(), type, frames.data(), QZSAMPLE_FLOAT32, got, channels, 1.0f);
    if (SUCCEEDED(copied)) copied = WriteAll(render->file, bytes.data(), got * frameBytes);
    if (FAILED(copied)) return copied;
    render->dataBytes += int64_t(got) * frameBytes;
    render->frames += got;
  }
}

DWORD WINAPI WriterThread(void* parameter) {
  auto* render = static_cast<RealTimeRender*>(parameter);
  render->result = kHostMixerRealTimeNotDone;
  WaitForSingleObject(render->startEvent, INFINITE);
  // End stores the cancelled flag before it sets the start event, so a writer woken only to be
  // cancelled sees it here and writes nothing.
  if (render->cancelled) return 0;
  InterlockedExchange(&render->writing, 1);
  render->result = WriteFrames(render);
  InterlockedExchange(&render->writing, 0);
  // The handle must be closed before RecordFile_Finalize, which works on the file by its path.
  // Clearing the field keeps End and Release from closing it a second time.
  CloseHandle(render->file);
  render->file = INVALID_HANDLE_VALUE;
  if (render->cancelled) return 0;
  if (SUCCEEDED(render->result)) {
    RecordHeaderInfo info{&render->format.Format, 0, FALSE};
    bool wave64 = false;
    render->result = RecordFile_Finalize(render->path.c_str(), info, render->dataBytes, kDefaultWavSizeLimit, &wave64);
  }
  InterlockedExchange(&render->finished, 1);
  SetEvent(render->doneEvent);
  return 0;
}

// Lets go of everything the render holds (the writer has ended or never ran).
void Release(RealTimeRender* render) {
  if (render->file != INVALID_HANDLE_VALUE) CloseHandle(render->file);
  if (render->source) render->source->Release();
  // Closing the thread handle does not stop the thread, and the writer waits on these events, so
  // it must have been joined first.
  for (HANDLE* h : {&render->thread, &render->startEvent, &render->doneEvent}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  render->file = INVALID_HANDLE_VALUE;
  render->source = nullptr;
  InterlockedExchange(&render->active, 0);
}

// The file format: the project's sample type and bit depth, stereo, at the
// clock's rate (the rate the live output plays: the project's own).
HRESULT FileFormat(QZPROJECT* project, WAVEFORMATEXTENSIBLE* out) {
  WAVEFORMATEX file{};
  const HRESULT hr = Project_GetAudioFormats(project, nullptr, &file);
  if (FAILED(hr)) return hr;
  WAVEFORMATEX& f = out->Format;
  f = WAVEFORMATEX{};
  const bool isFloat = file.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                       QzAudio_GetSampleType(&file) == QZSAMPLE_FLOAT32;
  f.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  f.wBitsPerSample = isFloat ? 32 : (file.wBitsPerSample ? file.wBitsPerSample : 16);
  f.nChannels = QZTRANSPORT_CHANNELS;
  f.nSamplesPerSec = Transport_GetSampleRate();
  // Multiplying before dividing keeps this exact: two channels of 24 bits give 2 * 24 / 8 = 6
  // bytes a frame, and at 44100 Hz 264600 bytes a second.
  f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
  // Refuses a bit depth the sample converter has no type for, before any file is created.
  return QzAudio_GetSampleType(&f) == QZSAMPLE_NONE ? E_INVALIDARG : S_OK;
}

}  // namespace

HRESULT HostMixer_PrepareRealTimeRender(QZPROJECT* project, int64_t start, int64_t length, const wchar_t* path) {
  QzMixerEngine* engine = HostMixerRealTimeEngine();
  if (!engine) return E_UNEXPECTED;
  if (!path || !*path || !project) {
    HostMixer_EndRealTimeRender(TRUE);
    return E_INVALIDARG;
  }
  if (g_render.active) return HRESULT_FROM_WIN32(ERROR_BUSY);
  // The project plays at its own rate, and the file takes its frames at it.
  const HRESULT rate = TransportClient_UseProjectRate(project);
  if (FAILED(rate)) return rate;
  RealTimeRender& r = g_render;
  r.path = path;
  r.dataBytes = r.frames = 0;
  // The difference of two converted times, not the converted length, so adjoining ranges add up
  // without losing or doubling a frame to rounding. A negative length means no fixed end and gives
  // -1.
  r.totalFrames = length < 0 ? -1 : Transport_TimeToSamples(start + length) - Transport_TimeToSamples(start);
  InterlockedExchange(&r.cancelled, 0);
  InterlockedExchange(&r.finished, 0);
  InterlockedExchange(&r.writing, 0);
  r.result = kHostMixerRealTimeNotDone;
  HRESULT hr = FileFormat(project, &r.format);
  if (SUCCEEDED(hr)) {
    // CREATE_ALWAYS empties a file already at this path. Sharing is for reading only, so the file
    // cannot be deleted until this handle is closed.
    r.file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r.file == INVALID_HANDLE_VALUE) hr = HRESULT_FROM_WIN32(GetLastError());
  }
  if (SUCCEEDED(hr)) {
    // The samples follow the header's room.
    LARGE_INTEGER at{};
    at.QuadPart = kRecordHeaderBytes;
    if (!SetFilePointerEx(r.file, at, nullptr, FILE_BEGIN)) hr = HRESULT_FROM_WIN32(GetLastError());
  }
  if (SUCCEEDED(hr)) hr = engine->BeginRealTimeRender(start, length, &r.source);
  if (SUCCEEDED(hr)) {
    r.startEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    r.doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!r.startEvent || !r.doneEvent) hr = HRESULT_FROM_WIN32(GetLastError());
  }
  if (SUCCEEDED(hr)) {
    // The thread is made last: if any step fails, no writer is running and the cleanup below needs
    // no join.
    r.thread = CreateThread(nullptr, 0, &WriterThread, &r, 0, nullptr);
    if (!r.thread) hr = HRESULT_FROM_WIN32(GetLastError());
  }
  if (FAILED(hr)) {
    if (r.source) engine->EndRealTimeRender();
    // Must be read before Release resets the handle. When opening failed, a file already at the
    // path is not ours to delete.
    const bool created = r.file != INVALID_HANDLE_VALUE;
    Release(&r);
    if (created) DeleteFileW(path);
    return hr;
  }
  InterlockedExchange(&r.active, 1);
  return S_OK;
}

HRESULT HostMixer_ArmRealTimeRender() {
  if (!g_render.active) return kHostMixerRealTimeNotDone;
  if (!HostMixerRealTimeEngine() || !g_render.startEvent) return E_UNEXPECTED;
  ResetEvent(g_render.doneEvent);
  // The event is manual reset, so the writer passes even if it has not reached its wait yet.
  SetEvent(g_render.startEvent);
  return S_OK;
}

HRESULT HostMixer_EndRealTimeRender(BOOL cancelled) {
  RealTimeRender& r = g_render;
  if (!r.active) return kHostMixerRealTimeNotDone;
  QzMixerEngine* engine = HostMixerRealTimeEngine();
  if (!engine || !r.startEvent) return E_UNEXPECTED;
  InterlockedExchange(&r.cancelled, cancelled ? 1 : 0);
  // WriteFrames has no cancel check of its own: it leaves when the source reports the end or
  // something fails. The capture is therefore ended before the join, or the wait below could last
  // forever.
  if (r.writing || engine->IsRealTimeRendering()) engine->EndRealTimeRender();
  SetEvent(r.startEvent);  // wakes a writer still waiting to begin
  WaitForSingleObject(r.thread, INFINITE);
  if (cancelled) {
    // Still open only if the writer was cancelled before it began; it has to be closed for the
    // delete to work.
    if (r.file != INVALID_HANDLE_VALUE) CloseHandle(r.file);
    r.file = INVALID_HANDLE_VALUE;
    DeleteFileW(r.path.c_str());
  } else {
    // After the join the writer's fields can be read without a lock. A cancelled render skips this
    // and leaves the previous outcome in place.
    g_lastResult = r.finished ? r.result : kHostMixerRealTimeNotDone;
    g_lastFrames = r.frames;
  }
  Release(&r);
  return S_OK;
}

BOOL HostMixer_HasRealTimeRender() { return g_render.active ? TRUE : FALSE; }

HRESULT HostMixer_GetRealTimeRenderProgress(int64_t* played, int64_t* total) {
  if (!g_render.active || !g_render.source) return kHostMixerRealTimeNotDone;
  // Asks the source and not g_render.frames, which the writer changes without a lock while this
  // runs.
  if (played) *played = g_render.source->GetCapturedFrames();
  if (total) *total = g_render.totalFrames;
  return S_OK;
}

HRESULT HostMixer_GetRealTimeRenderResult(int64_t* frames) {
  if (frames) *frames = g_lastFrames;
  return g_lastResult;
}

BOOL TransportClient_CanRenderInRealTime(const QZPROJECT* project) {
  constexpr uint32_t kMovingBits = kTransportPlaying | kTransportPreviewPlaying | kTransportMidiPreview;
  if (!project || !HostMixerRealTimeEngine() || !TransportClient_Get()) return FALSE;
  if (TransportClient_GetState() & (kMovingBits | kTransportRecording)) return FALSE;
  if (TransportState_IsRecording()) return FALSE;
  // A project without audio properties counts as not stereo.
  if (!project->audioProps || project->audioProps->masterBusMode != kMasterBusStereo) return FALSE;
  return TRUE;
}
