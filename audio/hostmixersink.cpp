/*
 * Answers the kernel mixer's calls to its host. Notices about the graph, the devices or closing
 * become project resyncs, port list updates or a close message to the frame window. Values the
 * kernel sets are stored under one lock and read back through the HostMixerSink_Get functions,
 * while values it asks for are worked out afresh from the project, the timeline and the transport.
 * Most of this happens only while the sink is enabled, which takes HostMixerSink_SetRunning(TRUE)
 * and a mixer that is not held.
 */
#include "audio/hostmixersink.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "audio/hostmixer.h"
#include "audio/mixerhold.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "model/mixer/channellist.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/timelineview.h"
#include "model/services/transport.h"

namespace {

// A success code by SUCCEEDED(), so code that needs to know whether something was done has to
// compare with S_OK.
constexpr HRESULT kNotHandled = S_FALSE;
constexpr double kMicrosecondsPerMinute = 60000000.0;
constexpr double kMilliBpmPerBpm = 1000.0;
constexpr double kTimeUnitsPerSecond = 10000000.0;
constexpr uint32_t kDefaultMixerRate = 44100;

// What the kernel last set. The kernel sets them from its threads.
struct HostValues {
  std::mutex lock;
  QzHostTempo tempo = {};
  uint8_t block[kQzHostBlockSize] = {};
  QzTransportLoop loop = {};
  int64_t position = 0;
};

HostValues& Values() {
  static HostValues* values = new HostValues;  // kernel threads may call past static destruction
  return *values;
}

volatile LONG g_running = 0;

bool HasFrame() { return TransportClient_GetFrameWindow() != nullptr; }

HRESULT ResyncProject(QZPROJECT* project, uint32_t code) {
  return Project_SyncMixerGraph(project, static_cast<int32_t>(code));
}

// Brings one of the host's port lists up to date with a port that came or
// went: a disabled port leaves it, an enabled one not yet listed joins it.
HRESULT UpdatePortList(BOOL output, IUnknown* object, BOOL enabled) {
  IQzMidiPort* port = nullptr;
  HRESULT hr = object->QueryInterface(IID_IQzMidiPort, reinterpret_cast<void**>(&port));
  if (FAILED(hr)) return hr;
  hr = output ? HostMixerEngine_UpdateMIDIOutPort(port, enabled) : HostMixerEngine_UpdateMIDIInPort(port, enabled);
  // Done for inputs only, after the list was updated, and even when that update failed.
  if (!output) HostMixerEngine_CompleteMIDIInRecords();
  if (SUCCEEDED(hr))
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded,
                                output ? kChangeObjectMidiOutput : kChangeObjectMidiInput, port);
  // This drops only the reference the query above took, and not before the control surface notice
  // has used the port.
  port->Release();
  return hr;
}

HRESULT OnPortNotice(IUnknown* object) {
  IMIDIOut* output = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IMIDIOut, reinterpret_cast<void**>(&output))) && output) {
    const HRESULT hr = UpdatePortList(TRUE, object, output->IsEnabled());
    output->Release();
    return hr;
  }
  IQzMidiInPort* input = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IQzMidiInPort, reinterpret_cast<void**>(&input))) && input) {
    const HRESULT hr = UpdatePortList(FALSE, object, input->IsEnabled());
    input->Release();
    return hr;
  }
  // OnGraphChange tests for exactly this code to tell an object that is no MIDI port from a port
  // whose update failed.
  return E_NOINTERFACE;
}

// The flags are tested in order, so added wins over removed, and both win over an object or layout
// notice. For example, a port notice with the added flag resyncs with kMixerResyncPortAdded and
// never reaches OnPortNotice. A notice with none of these flags still resyncs, with
// kMixerResyncNone.
HRESULT OnGraphChange(const QzMixerNotice& notice) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return kNotHandled;
  uint32_t code = kMixerResyncNone;
  if (notice.flags & kQzNoticeAdded) {
    code = notice.kind == kQzNoticeKindPort ? kMixerResyncPortAdded : kMixerResyncAdded;
  } else if (notice.flags & kQzNoticeRemoved) {
    code = notice.kind == kQzNoticeKindPort ? kMixerResyncPortRemoved : kMixerResyncRemoved;
  } else if (notice.object && (notice.flags & kQzNoticeObject) && notice.kind == kQzNoticeKindPort) {
    const HRESULT hr = OnPortNotice(notice.object);
    if (hr != E_NOINTERFACE) return hr;
    code = kMixerResyncNone;  // neither an output nor an input port
  } else if (notice.flags & kQzNoticeLayout) {
    // A layout notice can mark the project changed but leaves the graph alone, so no resync
    // follows.
    if (notice.flags & kQzNoticeMarkChanged) Project_SetChanged(project, kProjectChangeMixerGraph);
    return kNotHandled;
  }
  // Tested this late on purpose of order: port and layout notices above are handled even while the
  // sink is disabled, and only the resync depends on it.
  if (!HostMixerSink_IsEnabled()) return kNotHandled;
  return ResyncProject(project, code);
}

HRESULT OnDeviceChange(const QzMixerNotice& notice) {
  if (!HostMixerSink_IsEnabled()) return kNotHandled;
  QZPROJECT* project = App_CurrentProject;
  if (project && (notice.flags & kQzNoticeReadChannels)) ResyncProject(project, kMixerResyncReadChannels);
  Project_SetChanged(project, kProjectChangeMixerGraph);
  return S_OK;
}

HRESULT OnCloseRequest() {
  if (!HostMixerSink_IsEnabled()) return kNotHandled;
  if (HWND frame = TransportClient_GetFrameWindow()) {
    ShowWindow(frame, SW_SHOWNORMAL);
    // Posted and not sent, so the kernel's call returns before the frame starts to close.
    PostMessageW(frame, WM_CLOSE, 0, 0);
  }
  return S_OK;
}

HRESULT SetPlayState(uint32_t a, uint32_t b, uint32_t value) {
  HostMixer_SetPlayState(a, b);
  // Only the running bit of the value matters here. The stop event is set just when the kernel
  // says it is not running while the transport still plays.
  if (!(value & kQzPlayStateRunning) && TransportClient_IsPlaying()) TransportClient_SetStopEvent();
  return S_OK;
}

HRESULT SetLoop(const QzHostLoop& value) {
  if (!HasFrame()) return kNotHandled;
  QzTransportLoop rebuilt = {};
  HRESULT hr = kNotHandled;
  // Any other format leaves hr at kNotHandled, which clears the stored loop below instead of
  // keeping the old one.
  if (value.format == kQzLoopFormatTime || value.format == kQzLoopFormatTicks)
    hr = TransportClient_BuildLoopRecord(-1, value.start, value.length, value.format, value.on ? TRUE : FALSE,
                                         &rebuilt);
  // Taken only for the store, so the record is built without holding up other threads that read or
  // set values.
  std::lock_guard<std::mutex> guard(Values().lock);
  Values().loop = hr == S_OK ? rebuilt : QzTransportLoop{};
  return hr == S_OK ? S_OK : kNotHandled;
}

// The caller fills in the tick, and the tempo in force at that tick is written beside it.
HRESULT GetTempo(QzHostTempo* tempo) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return kNotHandled;
  const uint32_t perQuarter = TempoMap_GetTempoAtTick(&project->tempoMap, tempo->tick, nullptr);
  if (!perQuarter) return kNotHandled;
  // The tempo map gives microseconds per quarter note: 500000 becomes 60000000 / 500000 = 120 BPM,
  // stored as 120000. The added 0.5 rounds to the nearest thousandth, so 461538 gives 130000.
  tempo->milliBpm = static_cast<uint32_t>(kMicrosecondsPerMinute / perQuarter * kMilliBpmPerBpm + 0.5);
  return S_OK;
}

// The main timeline's loop region (its time selection) and whether the
// transport loops it.
HRESULT GetLoop(QzHostLoop* loop) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return kNotHandled;
  int64_t start = 0, length = 0;
  Timeline_GetTimeSelection(&start, &length);
  // A selection may run backwards. Start 500 with length -200 becomes start 300 with length 200,
  // the same region.
  if (length < 0) {
    start += length;
    length = -length;
  }
  // Starts zeroed, so without a client or transport the loop is reported as off. Only the on flag
  // comes from here; the region is the timeline's.
  QzTransportLoop running = {};
  TransportClient* client = TransportClient_Get();
  if (client && client->transport) client->transport->GetLoop(&running);
  loop->start = start;
  loop->length = length;
  loop->on = running.active ? 1 : 0;
  loop->format = kQzLoopFormatTime;
  return S_OK;
}

// The caller chooses the unit through kind. For any other kind the position is left untouched and
// the answer is still S_OK.
HRESULT GetPosition(QzHostPosition* value) {
  const int64_t cursor = TransportClient_GetCursor();
  if (value->kind == kQzPositionTime) {
    value->position = cursor;
  } else if (value->kind == kQzPositionSamples) {
    WAVEFORMATEX mix = {};
    uint32_t rate = kDefaultMixerRate;
    if (QzMixerEngine* engine = HostMixer_GetEngine())
      if (SUCCEEDED(engine->GetSampleFormats(&mix, nullptr)) && mix.nSamplesPerSec) rate = mix.nSamplesPerSec;
    // The cursor counts 100 ns units: 15000000 is 1.5 seconds, which at 44100 Hz is sample 66150.
    // The default rate serves when the engine is absent or gives no rate.
    value->position = static_cast<int64_t>(double(cursor) / kTimeUnitsPerSecond * rate + 0.5);
  }
  return S_OK;
}

class HostSink final : public IMixerHostSink, private QzRefCounted {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return QzAnswerInterface<IMixerHostSink>(this, iid, IID_IMixerHostSink, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

  // Whether the sink is enabled is left to each handler, because some graph notices are acted on
  // regardless.
  HRESULT STDMETHODCALLTYPE OnNotify(const QzMixerNotice* notice) override {
    if (!notice) return kNotHandled;
    if (IsEqualGUID(notice->id, QZNOTICE_GRAPH_CHANGED)) return OnGraphChange(*notice);
    if (IsEqualGUID(notice->id, QZNOTICE_DEVICE_CONFIG_CHANGED)) return OnDeviceChange(*notice);
    if (IsEqualGUID(notice->id, QZNOTICE_CLOSE_REQUEST)) return OnCloseRequest();
    if (IsEqualGUID(notice->id, QZNOTICE_HOST_PRESENT)) return HostMixerSink_IsEnabled() ? S_OK : kNotHandled;
    return kNotHandled;
  }

  // A property is taken only when its size matches exactly; a known id with another size is not
  // handled.
  HRESULT STDMETHODCALLTYPE SetProperty(REFGUID id, uint32_t a, uint32_t b, uint32_t size, void* value) override {
    if (!value || !HostMixerSink_IsEnabled()) return kNotHandled;
    if (IsEqualGUID(id, QZPROP_PLAY_STATE) && size == kQzPlayStateSize)
      return SetPlayState(a, b, *static_cast<const uint32_t*>(value));
    // Has to stay above the guard below: SetLoop locks the same mutex, which is not recursive, so
    // calling it under the guard would deadlock.
    if (IsEqualGUID(id, QZPROP_LOOP) && size == kQzLoopSize) return SetLoop(*static_cast<const QzHostLoop*>(value));
    if (!HasFrame()) return kNotHandled;
    std::lock_guard<std::mutex> guard(Values().lock);
    if (IsEqualGUID(id, QZPROP_TEMPO) && size == kQzTempoSize) {
      std::memcpy(&Values().tempo, value, kQzTempoSize);
      return S_OK;
    }
    if (IsEqualGUID(id, QZPROP_HOST_BLOCK) && size == kQzHostBlockSize) {
      std::memcpy(Values().block, value, kQzHostBlockSize);
      return S_OK;
    }
    if (IsEqualGUID(id, QZPROP_POSITION) && size == kQzPositionSize) {
      std::memcpy(&Values().position, value, sizeof(int64_t));
      return S_OK;
    }
    return kNotHandled;
  }

  // Tempo, loop and position do not echo what SetProperty stored; they describe the host's own
  // state, so a value the kernel set need not come back.
  HRESULT STDMETHODCALLTYPE GetProperty(REFGUID id, uint32_t, uint32_t, uint32_t size, void* value) override {
    if (!value || !HostMixerSink_IsEnabled()) return kNotHandled;
    if (IsEqualGUID(id, QZPROP_PLAY_STATE) && size == kQzPlayStateSize) {
      *static_cast<uint32_t*>(value) = 0;
      return S_OK;
    }
    if (IsEqualGUID(id, QZPROP_TEMPO) && size == kQzTempoSize) return GetTempo(static_cast<QzHostTempo*>(value));
    if (IsEqualGUID(id, QZPROP_HOST_BLOCK) && size == kQzHostBlockSize) return S_OK;
    if (IsEqualGUID(id, QZPROP_LOOP) && size == kQzLoopSize) return GetLoop(static_cast<QzHostLoop*>(value));
    if (IsEqualGUID(id, QZPROP_POSITION) && size == kQzPositionSize)
      return GetPosition(static_cast<QzHostPosition*>(value));
    return kNotHandled;
  }
};

}  // namespace

HRESULT HostMixerSink_Create(IMixerHostSink** sink) {
  if (!sink) return E_POINTER;
  *sink = new (std::nothrow) HostSink();
  return *sink ? S_OK : E_OUTOFMEMORY;
}

void HostMixerSink_SetRunning(BOOL running) { InterlockedExchange(&g_running, running ? 1 : 0); }

// Both conditions are checked anew at each call. A hold disables the sink without touching
// g_running, so it is enabled again as soon as the hold ends.
BOOL HostMixerSink_IsEnabled() { return g_running && !HostMixerEngine_IsHeld() ? TRUE : FALSE; }

HRESULT HostMixerSink_GetTempoValue(QzHostTempo* tempo) {
  if (!tempo) return E_POINTER;
  std::lock_guard<std::mutex> guard(Values().lock);
  *tempo = Values().tempo;
  return S_OK;
}

// The record is all zero after a reset, and also when the last loop the kernel set could not be
// built.
HRESULT HostMixerSink_GetLoopRecord(QzTransportLoop* loop) {
  if (!loop) return E_POINTER;
  std::lock_guard<std::mutex> guard(Values().lock);
  *loop = Values().loop;
  return S_OK;
}

int64_t HostMixerSink_GetPositionValue() {
  std::lock_guard<std::mutex> guard(Values().lock);
  return Values().position;
}

void HostMixerSink_Reset() {
  // Comes first so that further SetProperty calls are turned away before the stored values are
  // cleared.
  HostMixerSink_SetRunning(FALSE);
  std::lock_guard<std::mutex> guard(Values().lock);
  Values().tempo = {};
  std::memset(Values().block, 0, sizeof Values().block);
  Values().loop = {};
  Values().position = 0;
}
