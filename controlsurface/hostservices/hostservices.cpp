/*
 * Answers a control-surface driver's calls and carries out the changes it asks for. Reads such as
 * GetPosition and GetTransportState are answered at once from the transport client and the current
 * timeline view. Requests that change the transport, the cursor or the selection become messages
 * to the frame window, with the value in the LPARAM itself or in a CoTaskMemAlloc block. A
 * successful post hands that block over: SurfaceHost_OnFrameMessage runs the request and frees it,
 * while a failed post leaves it to the sender to free. Driver settings, port claims and MIDI
 * output go straight to their own modules within the call.
 */
#include "controlsurface/hostservices/hostservices.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportsync.h"
#include "controlsurface/channels/channellist.h"
#include "controlsurface/hostservices/surfacedata.h"
#include "controlsurface/hostservices/surfacesettings.h"
#include "controlsurface/hostservices/surfacemidi.h"
#include "controlsurface/hostservices/surfaceports.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzplayformat.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/services/transport.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr uint32_t kCursorMoveFlag = 1;
constexpr int kStopHere = 1;  // HostStop's argument that leaves the cursor at the play position
constexpr int32_t kTicksPerQuarter = 24576;
constexpr int32_t kSampleRateBase = 44100;
constexpr int kTimeBaseKindTicks = 2, kTimeBaseKindSamples = 4, kTimeBaseKindUnknown = 1;

// Null while there is no current timeline, so the result has to be tested before use.
TrackViewContext* View() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

// lstrcpynW counts the terminator in `size` and always writes it: a size of 5 gives four
// characters and the null. A size of 0 or less writes nothing.
void CopyCut(const wchar_t* text, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  lstrcpynW(buffer, text, size);
}

// Starts (or, with `loopOn` while it runs, ends) a fast forward or rewind.
HRESULT Wind(QZPROJECT* project, TrackViewContext* view, bool forward, int64_t from) {
  // The selection and the loop state are read afresh at each call and go along with the wind, so
  // only the direction and the starting place come from the caller.
  int64_t start = 0, length = 0;
  TrackView_GetSelection(view, &start, &length);
  const int64_t end = TransportClient_GetRangeEnd(project);
  const BOOL loop = TrackView_IsLoopOn(view);
  return forward ? TransportClient_FastForward(project, from, end, start, length, QZTF_TIME, loop)
                 : TransportClient_Rewind(project, from, end, start, length, QZTF_TIME, loop);
}

}  // namespace

// The count starts at 0, so the AddRef at the end gives the caller the one reference to release.
// `services` is stored without a reference: its owner has to keep it alive until Detach. When
// memory runs out, *out is null.
HRESULT CSurfaceHostServices::Create(HWND frame, IUnknown* services, CSurfaceHostServices** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CSurfaceHostServices;
  if (!*out) return E_OUTOFMEMORY;
  (*out)->frame_.store(frame);
  (*out)->services_.store(services);
  (*out)->AddRef();
  return S_OK;
}

STDMETHODIMP CSurfaceHostServices::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IOMPSClient)) return E_NOINTERFACE;
  *out = static_cast<IOMPSClient*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CSurfaceHostServices::AddRef() { return static_cast<ULONG>(++refs_); }

STDMETHODIMP_(ULONG) CSurfaceHostServices::Release() {
  // The decrement is atomic, so just one thread sees 0 and deletes. The count is returned from the
  // local because the object may be gone by then.
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// The object itself lives on until the last Release, as a driver may still hold it. From here on
// posts fail with E_UNEXPECTED and QueryService with E_NOINTERFACE.
void CSurfaceHostServices::Detach() {
  frame_.store(nullptr);
  services_.store(nullptr);
}

HRESULT CSurfaceHostServices::Post(WPARAM kind, LPARAM payload) {
  // The handle is loaded once, so the test and the post use the same value even if Detach runs
  // between them. On failure the payload still belongs to the caller.
  HWND frame = frame_.load();
  if (!frame || !PostMessageW(frame, kSurfaceFrameMessage, kind, payload)) return E_UNEXPECTED;
  return S_OK;
}

// Needs a record that is not null and holds at least its length word. The block has the full
// `size` with its tail zeroed, so the handler can read the whole struct. With size 24 and a length
// word of 8, 8 bytes are copied and 16 stay zero; a length word of 100 copies 24.
HRESULT CSurfaceHostServices::PostCopy(WPARAM kind, const void* record, uint32_t size) {
  uint32_t length = 0;
  memcpy(&length, record, sizeof length);
  if (length == 0) return E_INVALIDARG;
  if (length > size) length = size;  // a length word past the record is cut to it
  void* copy = CoTaskMemAlloc(size);
  if (!copy) return E_OUTOFMEMORY;
  memset(copy, 0, size);
  memcpy(copy, record, length);
  const HRESULT hr = Post(kind, reinterpret_cast<LPARAM>(copy));
  if (FAILED(hr)) CoTaskMemFree(copy);
  return hr;
}

STDMETHODIMP CSurfaceHostServices::GetAppTitle(wchar_t* buffer, int size) {
  if (!buffer) return E_POINTER;
  CopyCut(kSurfaceHostName, buffer, size);
  return S_OK;
}

STDMETHODIMP CSurfaceHostServices::QueryService(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* services = services_.load();
  if (!services) return E_NOINTERFACE;
  // Only the two list interfaces are passed on; another IID is refused here and never reaches
  // `services`.
  if (!IsEqualIID(iid, IID_IMPCtrlChannelList) && !IsEqualIID(iid, IID_IMPControlFunctionList)) return E_NOINTERFACE;
  return services->QueryInterface(iid, out);
}

STDMETHODIMP CSurfaceHostServices::GetHostName(wchar_t* buffer, int size, int* required) {
  // Written before the buffer is tested, so a driver can pass a null buffer to learn the size,
  // although that call returns E_POINTER. The size counts the terminator.
  if (required) *required = kSurfaceHostNameChars;
  if (!buffer) return E_POINTER;
  CopyCut(kSurfaceHostName, buffer, size < kSurfaceHostNameChars ? size : kSurfaceHostNameChars);
  return S_OK;
}

STDMETHODIMP CSurfaceHostServices::GetTimeSelection(SurfaceTimeRange* range) {
  if (!range) return E_POINTER;
  *range = {};
  TrackViewContext* view = View();
  // The range has been cleared already, so a driver that overlooks S_FALSE finds an empty record
  // and not its own old values.
  if (!view) return S_FALSE;
  int64_t cursor = 0, length = 0;
  TrackView_GetCursorAndSelectionLength(view, &cursor, &length);
  range->start = cursor;
  range->end = cursor + length;
  range->valid = 1;
  return S_OK;
}

STDMETHODIMP CSurfaceHostServices::SetTimeSelection(const SurfaceTimeRange* range) {
  if (!range) return E_POINTER;
  // The driver's record may be gone by the time the message is handled, so a copy travels. The
  // ends may come in either order; SurfaceHost_OnFrameMessage sorts them.
  auto* copy = static_cast<SurfaceTimeRange*>(CoTaskMemAlloc(sizeof *range));
  if (!copy) return E_OUTOFMEMORY;
  *copy = *range;
  const HRESULT hr = Post(kSurfaceFrameTimeSelection, reinterpret_cast<LPARAM>(copy));
  if (FAILED(hr)) CoTaskMemFree(copy);
  return hr;
}

STDMETHODIMP CSurfaceHostServices::GetPosition(SurfaceTimeValue* value) {
  if (!value) return E_POINTER;
  TrackViewContext* view = View();
  value->valid = 1;
  // While playing, the moving transport position counts; when stopped, the cursor does. Without a
  // view there is no cursor to ask, so the transport answers then too.
  value->time = TransportClient_IsPlaying() || !view ? TransportClient_GetPosition(0) : TrackView_GetCursorTime(view);
  return S_OK;
}

HRESULT CSurfaceHostServices::PostCommand(UINT command) {
  HWND frame = frame_.load();
  return frame && PostMessageW(frame, WM_COMMAND, command, 0) ? S_OK : E_UNEXPECTED;
}

STDMETHODIMP CSurfaceHostServices::SetPosition(int64_t time) {
  if (time == 0) return PostCommand(CMD_TRANSPORT_STEP_BACK);  // go to the start
  if (time < 0) return PostCommand(CMD_TRANSPORT_STEP_FORWARD);  // go to the end
  // The time needs a block of its own because an LPARAM has only 32 bits in a 32-bit process.
  auto* copy = static_cast<int64_t*>(CoTaskMemAlloc(sizeof time));
  if (!copy) return E_OUTOFMEMORY;
  *copy = time;
  const HRESULT hr = Post(kSurfaceFrameCursor, reinterpret_cast<LPARAM>(copy));
  if (FAILED(hr)) CoTaskMemFree(copy);
  return hr;
}

STDMETHODIMP CSurfaceHostServices::GetTransportState(uint32_t* bits) {
  if (!bits) return E_POINTER;
  *bits = 0;
  TrackViewContext* view = View();
  // Without a view the state is 0 with S_OK, and the metronome bit is left out too.
  if (!view) return S_OK;
  // A wind hides the play and record bits: a fast forward during playback reports fast forward
  // alone. Loop and metronome are added in each case.
  if (TransportClient_IsFastForwarding()) *bits |= kSurfaceTransportFastForward;
  else if (TransportClient_IsRewinding()) *bits |= kSurfaceTransportRewind;
  else {
    if (TransportClient_IsPlaying()) *bits |= kSurfaceTransportPlaying;
    if (TransportClient_IsRecording()) *bits |= kSurfaceTransportRecording;
  }
  if (TrackView_IsLoopOn(view)) *bits |= kSurfaceTransportLoop;
  if (g_appPrefs.metronomeActive) *bits |= kSurfaceTransportMetronome;
  return S_OK;
}

STDMETHODIMP CSurfaceHostServices::PostTransportCommand(uint32_t requestBits) {
  // The bits are the payload itself, not a pointer, so there is nothing to free on either side.
  return Post(kSurfaceFrameTransportRequest, static_cast<LPARAM>(requestBits));
}

STDMETHODIMP CSurfaceHostServices::GetData(REFGUID id, uint32_t size, void* record) {
  if (size == sizeof(SurfaceSettingRecord) && IsEqualGUID(id, kSurfaceDataSetting))
    return SurfaceSettings_Read(static_cast<SurfaceSettingRecord*>(record));
  return SurfaceData_Read(id, size, record);
}

STDMETHODIMP CSurfaceHostServices::SetData(REFGUID id, uint32_t size, void* record) {
  if (size == sizeof(SurfaceSettingRecord) && IsEqualGUID(id, kSurfaceDataSetting))
    return SurfaceSettings_Write(static_cast<const SurfaceSettingRecord*>(record));
  const bool claim = IsEqualGUID(id, kSurfaceDataClaimPort), release = IsEqualGUID(id, kSurfaceDataReleasePort);
  // Claims and releases run within the call, so the driver gets the real result at once. A port
  // GUID with another size falls through to SurfaceData_Classify.
  if (size == sizeof(SurfaceMidiPortClaim) && (claim || release)) {
    const auto* port = static_cast<const SurfaceMidiPortClaim*>(record);
    const HRESULT hr = claim ? SurfacePorts_Claim(port) : SurfacePorts_Release(port);
    // The MIDI engine hears of it on the GUI thread (the metronome lets go of a claimed output).
    if (hr == S_OK && port->output) Post(kSurfaceFrameMidiPortsChanged, 0);
    return hr;
  }
  // SurfaceData_Classify only decides; the posting is done here, where the frame handle is. A null
  // record does not come back as kPostCopy, which PostCopy relies on.
  SurfaceDataWrite write = SurfaceData_Classify(id, size, record);
  switch (write.action) {
    case SurfaceDataWrite::kPostCopy: return PostCopy(write.kind, record, size);
    case SurfaceDataWrite::kPostCommand: return PostCommand(write.command);
    default: return write.result;
  }
}

STDMETHODIMP CSurfaceHostServices::GetTimeBase(int kind, int32_t* value) {
  if (!value) return E_POINTER;
  // Kind 2 gives 24576 and kind 4 gives 44100, a fixed base that does not follow the project's
  // sample rate. Kind 1 has an error of its own, other kinds give S_FALSE, and in both cases
  // *value is left untouched.
  if (kind == kTimeBaseKindTicks) *value = kTicksPerQuarter;
  else if (kind == kTimeBaseKindSamples) *value = kSampleRateBase;
  else return kind == kTimeBaseKindUnknown ? QZ_E_SURFACEUNKNOWNTIMEBASE : S_FALSE;
  return S_OK;
}

STDMETHODIMP CSurfaceHostServices::GetMidiPorts(BOOL output, SurfacePortList* list) {
  return SurfacePorts_List(output, list);
}

STDMETHODIMP CSurfaceHostServices::SendMidi(const SurfaceMidiEvent* event) { return SurfaceMidi_Send(event); }

// --- the program's side ---------------------------------------------------------

HRESULT SurfaceHost_RunTransportRequest(uint32_t bits) {
  // The bits describe the state wanted, not a change, so each is compared with what the transport
  // is doing. Fast forward wins over rewind, and rewind over play and record; the loop bit is
  // handled in each case.
  TrackViewContext* view = View();
  QZPROJECT* project = App_CurrentProject;
  if (!view || !project) return S_FALSE;
  const bool playing = TransportClient_IsPlaying() != FALSE;
  const bool recording = TransportClient_IsRecording() != FALSE;
  const int64_t position = TransportClient_GetPosition(0);
  // Taken before a scrub or shuttle is ended below, so the decisions rest on the state in which
  // the request arrived.
  const int64_t from = playing ? position : TrackView_GetCursorTime(view);
  if (TransportClient_IsScrubbing()) TransportClient_EndScrub(project, position);
  else if (TransportClient_IsShuttling()) TransportClient_EndShuttle(project, position);
  HRESULT hr = S_OK;
  if (bits & kSurfaceRequestFastForward) {
    if (!TransportClient_IsFastForwarding()) hr = Wind(project, view, true, from);
  } else {
    // A fast forward is running that the request no longer asks for. It is dealt with before the
    // rewind, play and record bits are looked at.
    if (TransportClient_IsFastForwarding()) Wind(project, view, true, position);
    if (bits & kSurfaceRequestRewind) {
      if (!TransportClient_IsRewinding()) hr = Wind(project, view, false, from);
    } else {
      if (TransportClient_IsRewinding()) Wind(project, view, false, position);
      const bool play = (bits & kSurfaceRequestPlay) != 0, record = (bits & kSurfaceRequestRecord) != 0;
      // Neither bit means stop: a request with the loop bit alone stops playback and leaves the
      // loop on.
      if (!play && !record) {
        if (recording || playing) TrackView_HostStop(view, 0);
      } else if (play && !record) {
        // Play alone while recording goes through TrackView_HostRecord, not TrackView_HostPlay.
        // During plain playback the toggle bit turns the request into a stop that leaves the
        // cursor at the play position.
        if (recording) TrackView_HostRecord(view, 0);
        else if (!(bits & kSurfaceRequestPlayToggles)) TrackView_HostPlay(view, 0);
        else if (playing) TrackView_HostStop(view, kStopHere);
      } else if (!(play && recording)) {
        // Play with record while already recording is left running and does not get here. Record
        // alone gets here even during a recording.
        TrackView_HostRecord(view, 0);
      }
    }
  }
  const bool loopWanted = (bits & kSurfaceRequestLoop) != 0;
  // The view offers only a toggle, so it is called just when the states differ. A request without
  // the loop bit therefore turns a running loop off.
  if ((TrackView_IsLoopOn(view) != 0) != loopWanted) TrackView_ToggleLoop(view);
  return hr;
}

HRESULT SurfaceHost_ScrubStep(QZPROJECT* project, int32_t steps) {
  if (!project || !TransportClient_IsScrubbing()) return S_OK;
  const int32_t rate = project->audioProps ? project->audioProps->sampleRate : kSampleRateBase;
  const int64_t samples = int64_t(kSurfaceScrubStep) * steps;
  // Converts samples to units of 100 ns: one step at 48000 Hz is 1024 * 10000000 / 48000 = 213333,
  // about 21 ms. `samples` is 64 bits wide because even this product would overflow 32 bits. A
  // rate of 0 or less gives no movement.
  const int64_t delta = rate > 0 ? samples * 10000000 / rate : 0;
  // The scrub goes on from the new place.
  const int64_t to = std::max<int64_t>(0, TransportClient_GetPosition(0) + delta);
  return TransportClient_Locate(to, QZTF_TIME);
}

HRESULT SurfaceHost_RunJogRequest(const SurfaceJogRecord& record) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return S_FALSE;
  const int64_t position = TransportClient_GetPosition(0);
  switch (record.mode) {
    case kSurfaceJogEnd:
      if (TransportClient_IsScrubbing()) return TransportClient_EndScrub(project, position);
      if (TransportClient_IsShuttling()) return TransportClient_EndShuttle(project, position);
      return S_OK;
    case kSurfaceJogScrub:
      // A second start while the scrub runs succeeds without restarting it; the shuttle below does
      // the same.
      if (record.operation == kSurfaceJogStart)
        return TransportClient_IsScrubbing() ? S_OK : TransportClient_Scrub(project, nullptr, position, QZTF_TIME);
      if (record.operation != kSurfaceJogForward && record.operation != kSurfaceJogBackward) return S_OK;
      // The operation gives the direction and the record the count: 3 steps backward become -3.
      return SurfaceHost_ScrubStep(project, record.operation == kSurfaceJogForward ? record.steps : -record.steps);
    case kSurfaceJogShuttle:
      if (record.operation == kSurfaceJogStart)
        return TransportClient_IsShuttling() ? S_OK : TransportClient_Shuttle(project, position, QZTF_TIME);
      // A rate outside the bounds in the preferences is dropped with S_OK, not cut to the nearest
      // bound. Forward and backward take the same path, and the rate is passed on unchanged.
      if ((record.operation == kSurfaceJogForward || record.operation == kSurfaceJogBackward) &&
          TransportClient_IsShuttling() && record.rate >= g_appPrefs.audioSpeedLowerBound &&
          record.rate <= g_appPrefs.audioSpeedUpperBound)
        return TransportClient_SetRate(record.rate);
      return S_OK;
    default:
      return S_OK;
  }
}

// Cases that break have their payload freed at the end, so it must be a CoTaskMemAlloc block or
// null. A new kind that carries a plain value has to return directly, as the transport request
// does.
LRESULT SurfaceHost_OnFrameMessage(WPARAM kind, LPARAM payload) {
  void* copy = reinterpret_cast<void*>(payload);
  LRESULT result = 0;
  switch (kind) {
    case kSurfaceFrameTransportRequest:
      return SurfaceHost_RunTransportRequest(static_cast<uint32_t>(payload));
    case kSurfaceFrameJog:
      if (copy) result = SurfaceHost_RunJogRequest(*static_cast<const SurfaceJogRecord*>(copy));
      break;
    case kSurfaceFrameTimeSelection:
      if (copy) {
        const auto* range = static_cast<const SurfaceTimeRange*>(copy);
        if (TrackViewContext* view = View()) {
          // A reversed range is put in order: start 500 and end 200 become start 200 and length
          // 300.
          const int64_t start = range->end < range->start ? range->end : range->start;
          const int64_t length = range->end < range->start ? range->start - range->end : range->end - range->start;
          TrackView_SetLoopRegion(view, start, length);
        }
      }
      break;
    case kSurfaceFrameCursor:
      if (copy) {
        if (TrackViewContext* view = View()) {
          TrackView_MoveCursor(view, *static_cast<const int64_t*>(copy), kCursorMoveFlag);
          TrackView_EnsureCursorVisible(view, 0);
        }
      }
      break;
    case kSurfaceFrameMeterMode:
      if (copy) result = SurfaceData_ApplyMeterMode(*static_cast<const SurfaceMeterMode*>(copy));
      break;
    // Posted with payload 0, and CoTaskMemFree does nothing with null, so this case can share the
    // common exit.
    case kSurfaceFrameMidiPortsChanged:
      TransportClient_ApplySyncSettings();
      break;
    case kSurfaceFrameHostVersion:
    case kSurfaceFrameEditRecord:  // these records carry nothing more to do
      break;
    default:
      return 0;  // not a request of the host services: its payload is not theirs
  }
  CoTaskMemFree(copy);
  return result;
}
