#include "audio/transportengine.h"

#include <memory>
#include <new>

#include "audio/engine/audiomixer.h"
#include "audio/engine/enginetransport.h"
#include "audio/engine/mediapreview.h"
#include "audio/engine/signal/inputmeters.h"
#include "audio/previewvideo.h"
#include "audio/engine/recorder.h"
#include "audio/hostmixerrealtime.h"
#include "audio/transportclient.h"
#include "audio/transportmeters.h"
#include "audio/transportoperations.h"
#include "audio/transportpreview.h"
#include "audio/transportrate.h"
#include "audio/transportresume.h"
#include "audio/transportview.h"
#include "audio/vsthosthelper.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzclockrate.h"
#include "kernel/midi/qzmidisystemin.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/mixer/qzmixernodegraph.h"
#include "kernel/transport/qztransportclock.h"
#include "kernel/transport/qztransport.h"
#include "kernel/vocabulary/results.h"
#include "midi/midiinput.h"
#include "midi/midimetronome.h"
#include "midi/midirecording.h"
#include "midi/midisync.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/services/mediabins.h"

namespace {

constexpr uint32_t kStopBySync = 0x8000;
constexpr uint32_t kHandledStopMask = 0xCF7FFFFFu;
// A stop request of the host: the engine stopped, so the timeline stops where it is.
constexpr WPARAM kStopRequestWhereItIs = 1;
constexpr HRESULT kStopEverything = QZ_S_STOPEVERYTHING;
constexpr UINT_PTR kIdleTimerId = 0x5452;  // the transport's idle-update timer on the frame
constexpr UINT kErrorBoxStyle = MB_ICONEXCLAMATION;
constexpr UINT kStringRecordMediaFailed = 45650;  // "Unable to open record media"
constexpr UINT kStringRecordWriteFailed = 45651;  // the recording stopped: a file could not be written
constexpr int64_t kUnboundedLength = QZT_UNBOUNDED_LENGTH;
constexpr uint32_t kRecordStateMask = 0x3F;
constexpr uint32_t kExternalSyncBits = 0x00070000;
constexpr uint32_t kPreviewBits = uint32_t(kTransportPreviewPlaying) | uint32_t(kTransportMidiPreview);

TransportClient* g_client = nullptr;
TransportPlayContext g_context = {};
TransportSettings g_settings = {};
HWND g_frame = nullptr;
CRecordInstance* g_ownRecorder = nullptr;
volatile LONG g_idleInstalled = 0;
volatile LONG64 g_playCursor = 0;
volatile LONG64 g_cursor = 0;
volatile LONG g_showErrors = 1;
// The project the mixer graph plays (the node callback's context).
AudioMixerContext g_mixContext;

bool OnGuiThread() { return GetCurrentThreadId() == Transport_GetAppGUIThreadID(); }

void ModifyState(uint32_t clear, uint32_t set) {
  for (;;) {
    const uint32_t old = TransportClient_GetState();
    const uint32_t next = (old & ~clear) | set;
    if (old == next) return;
    TransportClient_SetState(next);
    if (TransportClient_GetState() == next) return;
  }
}

void ShowError(UINT operation, HRESULT code, const wchar_t* subject) {
  TransportClient_ShowError(operation, code, subject);
}

void CALLBACK IdleTimerProc(HWND, UINT, UINT_PTR, DWORD) { TransportClient_IdleUpdate(&g_context); }

void InstallIdleUpdate() {
  if (InterlockedExchange(&g_idleInstalled, 1)) return;
  const UINT interval = g_settings.meterRefreshMs ? g_settings.meterRefreshMs : 33;
  SetTimer(g_frame, kIdleTimerId, interval, &IdleTimerProc);
}

void RemoveIdleUpdate() {
  if (!InterlockedExchange(&g_idleInstalled, 0)) return;
  KillTimer(g_frame, kIdleTimerId);
}

void OnPlayStartedGui(int64_t position) {
  InterlockedExchange64(&g_playCursor, position);
  TransportView_Started(position);
  PreviewVideo_TimelinePlaybackStarted();
  InstallIdleUpdate();
}

void OnPlayStoppedGui(int64_t position) {
  InterlockedExchange64(&g_playCursor, position);
  TransportView_Stopped();
  PreviewVideo_TimelinePlaybackStopped();
  HostMixer_EndRealTimeRender(FALSE);  // the file is complete up to the stop
  if (g_context.project) Project_SetChanged(g_context.project, 0x8000);
  EngineTransport_EndPlayback();
}

HRESULT OpenRecordMedia(int64_t position, uint32_t status) {
  if (!g_context.project) return kTransportNoProject;
  HRESULT hr = S_OK;
  if ((status & QZTS_RECORD) && !(status & QZTS_MONITOR_ONLY)) {
    const int64_t start = g_context.recordStart;
    const int64_t end = g_context.recordEnd;
    hr = Recorder_BeginRecording(g_context.project, start, end, g_context.recordLoop);
    if (FAILED(hr)) return hr;  // the stop that follows shows the box on the GUI thread
    Transport_SetLength(end < 0 || end == QZT_NO_END ? kUnboundedLength : end);
  } else {
    Recorder_SetArmedStart(g_context.project, position);
  }
  return hr;
}

// The MIDI input ports record from the start on, over the transport's loop when it loops.
void BeginMidiRecording(int64_t position) {
  MidiRecordLoop loop;
  IQzInternalTransport* transport = nullptr;
  QzTransportLoop region = QZT_NO_LOOP;
  if (SUCCEEDED(Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport))) &&
      transport && SUCCEEDED(transport->GetLoop(&region)) && QzTransportLoop_IsOn(region)) {
    loop.on = true;
    loop.start = region.loopStart;
    loop.length = region.loopLength;
  }
  MidiRecording_Begin(position, loop);
}

void OnPlayStarted(int64_t position, uint32_t status) {
  const bool record = (status & QZTS_RECORD) != 0, monitor = (status & QZTS_MONITOR_ONLY) != 0;
  if (record && !monitor) BeginMidiRecording(position >= 0 ? position : g_context.recordStart);
  uint32_t set = 0, clear = kTransportMonitorRun;
  if (status & QZTS_PLAYBACK) set |= kTransportPlaying;
  if (record && !monitor) set |= kTransportRecording;
  if (record && monitor) set |= kTransportMonitorRun;
  // The play cursor stands at the start before the state says playing: told
  // on the engine's thread, the GUI's part of the start runs later, and until
  // then a reader that saw the transport play read the last play's stop.
  if ((status & QZTS_PLAYBACK) && position >= 0) InterlockedExchange64(&g_playCursor, position);
  ModifyState(clear, set);
  if (!OnGuiThread()) {
    PostMessageW(g_frame, WM_TRANSPORT_STARTED, status, 0);
    return;
  }
  OnPlayStartedGui(position);
}

void OnPlayStopped(int64_t position, uint32_t status, LONG_PTR extra) {
  uint32_t clear = 0;
  if (status & QZTS_PLAYBACK)
    clear |= kTransportPlaying | kTransportMonitorRun | kTransportFastForward | kTransportRewind |
             kTransportWindStopsAtEnd | kTransportWindRestarts;
  if (status & QZTS_RECORD) clear |= kTransportRecording;
  // The stop is pending before the state says stopped, so a start seen to
  // follow the stop waits for the GUI's part of it instead of overtaking it.
  const bool onGui = OnGuiThread();
  if (!onGui) InterlockedExchange(&g_context.stopPending, 1);
  ModifyState(clear, 0);
  if (!onGui) {
    PostMessageW(g_frame, WM_TRANSPORT_STOPPED, status, extra);
    return;
  }
  OnPlayStoppedGui(position);
}

// The preview's engine events: the preview bit follows them at once, the GUI
// part runs on the GUI thread.
void OnPreviewStarted(uint32_t status) {
  const bool midi = (status & QZTS_MIDI) == QZTS_MIDI && !(status & QZTS_AUDIO);
  ModifyState(0, midi ? uint32_t(kTransportMidiPreview) : uint32_t(kTransportPreviewPlaying));
  if (!OnGuiThread()) {
    PostMessageW(g_frame, WM_PREVIEW_STARTED, status, 0);
    return;
  }
  InstallIdleUpdate();
}

void OnPreviewStopped(uint32_t status, LONG_PTR extra) {
  const bool onGui = OnGuiThread();
  if (!onGui) InterlockedExchange(&g_context.stopPending, 1);
  ModifyState(kPreviewBits, 0);
  if (!onGui) {
    PostMessageW(g_frame, WM_PREVIEW_STOPPED, status, extra);
    return;
  }
  TransportPreview_OnStopped();
}

// The clock's sinks of the engine: recorded input goes to the recorder, the
// preview's share of each block to the media preview, every block to the
// MIDI sync outputs.
class RecorderInput final : public IQzTransportInputSink {
 public:
  void InputBlock(int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                  int64_t position) override {
    Recorder_InputHook(nullptr, device, format, data, frames, position);
  }
};
class PreviewShare final : public IQzTransportPreviewSink {
 public:
  void PreviewBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t position, double speed) override {
    MediaPreview_RenderHook(nullptr, buffer, frames, channels, position, speed);
  }
};
class MidiSyncBlocks final : public IQzTransportSyncSink {
 public:
  void SyncBlock(int64_t timeline, uint32_t frames, BOOL running, double speed) override {
    MidiSync_OnTransportBlock(nullptr, timeline, frames, running, speed);
    MidiMetronome_OnTransportBlock(timeline, frames, running, speed);
  }
  void CountInBlock(int64_t timeline, uint32_t frames) override { MidiMetronome_OnCountInBlock(timeline, frames); }
};
RecorderInput g_recorderInput;
PreviewShare g_previewShare;
MidiSyncBlocks g_midiSyncBlocks;

}  // namespace

TransportSettings TransportSettings_Default() {
  return TransportSettings{0xF0000000u, 0x00010000u | 0x3u | 0x1300u, 33, FALSE, FALSE};
}

TransportClient* TransportClient_Get() { return g_client; }
TransportPlayContext* TransportClient_GetPlayContext() { return &g_context; }
void TransportClient_SetFrameWindow(HWND frame) {
  g_frame = frame;
  Recorder_SetNotifyWindow(frame);
}
HWND TransportClient_GetFrameWindow() { return g_frame; }
void TransportClient_SetShowErrors(BOOL show) { InterlockedExchange(&g_showErrors, show ? 1 : 0); }
void TransportClient_ShowError(UINT operation, HRESULT code, const wchar_t* subject) {
  if (!InterlockedCompareExchange(&g_showErrors, 0, 0)) return;
  QzErrorHandler_MsgBox(g_frame, kErrorBoxStyle, operation, code, subject, 0);
}

HRESULT TransportHost_Create(const TransportSettings& settings) {
  if (g_client) return E_UNEXPECTED;
  auto* client = new (std::nothrow) TransportClient{};
  if (!client) return E_OUTOFMEMORY;
  g_settings = settings;
  client->transportFlags = settings.transportCreationFlags;
  client->mixerFlags = settings.mixerCreationFlags | 0x800;
  client->fastForwardRate = 10.0f;
  client->rewindRate = -10.0f;
  client->countInTempo = 120.0;
  client->countInMeter = (4u << 16) | 4u;
  client->countInAnchor = -1;
  g_client = client;
  // The kernel always gets these mixer flags, whatever the preferences hold.
  client->mixerFlags = (client->mixerFlags & ~0x100u) | 0x151000u;
  Transport_SetSilentOutputOnly(settings.silentOutputOnly);
  // A new host's clock opens at the devices' first rate; a project's play,
  // record or real-time render sets the project's own.
  Transport_SetSampleRate(QZCLOCKRATE_DEFAULT);
  HRESULT hr = Transport_Init(&TransportClient_EngineCallback, client, client->transportFlags, client->mixerFlags,
                              client->settings, nullptr);
  if (SUCCEEDED(hr))
    hr = Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&client->transport));
  if (FAILED(hr)) {
    Transport_Cleanup();
    delete client;
    g_client = nullptr;
    return hr;
  }
  if (!Transport_GetAppGUIThreadID()) Transport_SetAppGUIThreadID(GetCurrentThreadId());
  if (!Recorder_Current()) {
    if (SUCCEEDED(Recorder_Create(RecorderSettings_FromPrefs(g_appPrefs), &g_ownRecorder))) Recorder_SetCurrent(g_ownRecorder);
  }
  Transport_InstallInputSink(&g_recorderInput);
  Transport_SetRecordInput(-1);
  // The kernel's playback graph asks the engine's mixer for every node of each block.
  Mixer_SetNodeCallback(&AudioMixer_NodeCallback, &g_mixContext);
  Transport_InstallPreviewSink(&g_previewShare);
  Transport_InstallSyncSink(&g_midiSyncBlocks);
  VSTHostHelper_Create();  // the plug-ins' time information; the transport runs without it
  return S_OK;
}

HRESULT TransportHost_Destroy() {
  VSTHostHelper_Release();
  RemoveIdleUpdate();
  if (g_client) {
    MidiRecording_End(nullptr, nullptr);  // a take the transport never ended is dropped
    MidiInput_Stop();                // nor for the MIDI engine's input,
    MidiInput_SetThruOutput(nullptr);  // which lets go of its thru port
    MidiInput_SetThruRoutes(nullptr, nullptr, 0);  // and of its ports' routes (their held keys let go)
    QzMidiSystemIn_Listen(nullptr);  // nothing arrives for the transport's sync once it goes
    Transport_Cleanup();
    delete g_client;
    g_client = nullptr;
  }
  if (g_ownRecorder) {
    Recorder_Destroy(g_ownRecorder);
    g_ownRecorder = nullptr;
  }
  EngineTransport_EndPlayback();
  TransportPreview_OnStopped();
  g_context = TransportPlayContext{};
  TransportResumeState_Reset();
  Mixer_SetNodeCallback(nullptr, nullptr);
  g_mixContext.project = nullptr;
  TransportClient_SetState(0);
  return S_OK;
}


HRESULT TransportClient_EngineCallback(void* /*transport*/, uint32_t code, uint32_t* status, void* context,
                                       int64_t* position, LONG_PTR extra) {
  if (!context) return E_UNEXPECTED;
  return TransportClient_OnEngineEvent(code, status, position, extra);
}

HRESULT TransportClient_OnEngineEvent(uint32_t code, uint32_t* status, int64_t* position, LONG_PTR extra) {
  const uint32_t word = status ? *status : 0;
  const int64_t at = position ? *position : -1;
  switch (code) {
    case QZTE_OPEN_RECORD_MEDIA:
      return OpenRecordMedia(at, word);
    case QZTE_STARTED:
    case 0x4001:
      g_mixContext.project = g_context.project;
      OnPlayStarted(at, word);
      return S_OK;
    case QZTE_STOPPED:
      OnPlayStopped(at, word, extra);
      return S_OK;
    case 0x4007:
      OnPlayStopped(at, word | kStopBySync, extra);
      return S_OK;
    case 8:
      PostMessageW(g_frame, WM_TRANSPORT_STOP_REQUEST, 0, 0);
      return E_NOTIMPL;
    case QZTE_START_IDLE:
      if (OnGuiThread()) InstallIdleUpdate();
      return S_OK;
    case QZTE_END_IDLE:
      if (OnGuiThread()) RemoveIdleUpdate();
      return S_OK;
    case QZTE_EXTERNAL_START:
      // The master starts the transport: it plays the current project from the master's time.
      g_context.project = App_CurrentProject;
      if (position && *position < 0) *position = TransportClient_GetCursor();
      if (status) *status |= 0xA0000000u;
      return S_OK;
    case QZTE_SUSPEND:
      return TransportClient_SuspendForEngine();
    case QZTE_RESTORE:
      return TransportClient_RestoreAfterEngine(word);
    case 0x4000:
      return g_context.project ? S_OK : kTransportNoProject;
    case 0x8000:
      if (status) *status = g_context.previewStatus;
      return S_OK;
    case QZTE_PREVIEW_STARTED:
      OnPreviewStarted(word);
      return S_OK;
    case QZTE_PREVIEW_STOPPED:
      OnPreviewStopped(word, extra);
      return S_OK;
    case 3: case 4: case 5: case 6: case 10: case 12: case 16: case 48: case 240: case 0x2500: case 0x4006:
    case 0x8006:
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

void TransportClient_HandleStartedMessage(uint32_t status) {
  if (!(TransportClient_GetState() & kTransportPlaying)) return;
  uint32_t format = QZTF_TIME;
  OnPlayStartedGui(TransportClient_GetPositionAs(&format));
  if ((status & QZTS_RECORD) && !(status & QZTS_MONITOR_ONLY)) Recorder_CreateRecordEvents(g_context.project);
  if (g_context.project) Project_SetChanged(g_context.project, 0x200);
}

void TransportClient_HandleStoppedMessage(uint32_t status, LONG_PTR extra) {
  const bool recordStopped = (status & QZTS_RECORD) && !(status & QZTS_MONITOR_ONLY);
  const HRESULT failure = static_cast<HRESULT>(extra);
  // Playback that ends by itself ends a punch-in take with it.
  if (TransportClient_IsPunchedIn() && !(TransportClient_GetState() & kTransportPlaying))
    TransportClient_PunchOut(g_context.project, 0);
  if (!(TransportClient_GetState() & kTransportPlaying)) {
    uint32_t format = QZTF_TIME;
    OnPlayStoppedGui(TransportClient_GetPositionAs(&format));
    if (FAILED(failure)) ShowError(recordStopped ? kStringRecordMediaFailed : 0, failure, nullptr);
  }
  // The MIDI takes go into the recorded-files folder beside the audio takes.
  if (recordStopped) MidiRecording_End(g_context.project, nullptr);
  if (g_context.project && recordStopped) {
    const HRESULT hr = Recorder_EndRecording(g_context.project, TRUE, (status & kStopBySync) != 0, -1);
    if (FAILED(hr) && !FAILED(failure)) {
      // A file that could not be written is named; any other failure of the
      // take's end is one of its record media.
      wchar_t path[MAX_PATH] = {};
      const bool writeFailed = FAILED(Recorder_GetWriteFailure(path, MAX_PATH));
      ShowError(writeFailed ? kStringRecordWriteFailed : kStringRecordMediaFailed, hr, writeFailed ? path : nullptr);
    }
  }
  // The input is no longer read (a recording or a punch-in of the play
  // ended): its meters fall back to no reading.
  InputMeters_ClearAll();
  if (failure == kStopEverything) TransportClient_StopAll(FALSE, FALSE, TRUE);
  // The master stopped the run: the transport waits for it afresh.
  else if (status & kStopBySync) Transport_ResumeListenForSync();
  InterlockedExchange(&g_context.stopPending, 0);
  InterlockedExchange(&g_context.recordStopAsked, 0);
  // A play stopped for its project's new rate starts again now: the UI tick
  // does not run while a modal window (the sheet whose Apply made the change)
  // holds the message loop, but this message is dispatched there too.
  TransportClient_FinishRateRestart();
}

namespace {

// Dispatches the frame's `stoppedMessage` on the GUI thread for as long as
// `underWay` holds or until the time is out.
template <typename UnderWay>
void DispatchStopsWhile(DWORD timeoutMs, UINT stoppedMessage, UnderWay underWay) {
  constexpr DWORD kStopPollMs = 10;
  const DWORD start = GetTickCount();
  MSG msg;
  for (;;) {
    if (PeekMessageW(&msg, g_frame, stoppedMessage, stoppedMessage, PM_REMOVE)) {
      DispatchMessageW(&msg);
      continue;
    }
    if (!underWay() || GetTickCount() - start >= timeoutMs) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kStopPollMs, QS_POSTMESSAGE);
  }
}

// Dispatches the run's stopped message on the GUI thread until the run of
// `runState` has taken its stop up or the time is out. A record stop waits
// only while it is still asked for.
void WaitForTheRunsStop(DWORD timeoutMs, DWORD runState, bool recordStop) {
  if (!OnGuiThread() || !g_frame) return;
  bool noLongerAsked = false;
  DispatchStopsWhile(timeoutMs, WM_TRANSPORT_STOPPED, [&] {
    noLongerAsked = recordStop && !InterlockedCompareExchange(&g_context.recordStopAsked, 0, 0);
    // A stop that no run follows (a start it cancelled) leaves nothing to wait for.
    return !noLongerAsked &&
           ((TransportClient_GetState() & runState) || InterlockedCompareExchange(&g_context.stopPending, 0, 0));
  });
  if (recordStop && !noLongerAsked) InterlockedExchange(&g_context.recordStopAsked, 0);
}

}  // namespace

void TransportClient_FinishRecordStop(DWORD timeoutMs) { WaitForTheRunsStop(timeoutMs, kTransportRecording, true); }

void TransportClient_FinishPlayStop(DWORD timeoutMs) { WaitForTheRunsStop(timeoutMs, kTransportPlaying, false); }

void TransportClient_FinishPreviewStop(DWORD timeoutMs) {
  if (!OnGuiThread() || !g_frame) return;
  DispatchStopsWhile(timeoutMs, WM_PREVIEW_STOPPED, [] { return TransportState_HasPreview() != FALSE; });
}

void TransportClient_SetStopEvent() { PostMessageW(g_frame, WM_TRANSPORT_STOP_REQUEST, kStopRequestWhereItIs, 0); }

BOOL TransportClient_HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TRANSPORT_STOP_REQUEST:
      if (wParam == kStopRequestWhereItIs) {
        // A request that a new start overtook is dropped.
        if (!TransportClient_IsStopped() && !Transport_IsRunning())
          TransportClient_Stop(g_context.project, -1, QZTF_TIME);
        return TRUE;
      }
      TransportClient_Stop(g_context.project, 0, QZTF_TIME);
      return TRUE;
    case WM_TRANSPORT_STARTED:
      TransportClient_HandleStartedMessage(static_cast<uint32_t>(wParam));
      return TRUE;
    case WM_TRANSPORT_STOPPED:
      TransportClient_HandleStoppedMessage(static_cast<uint32_t>(wParam & kHandledStopMask) |
                                               static_cast<uint32_t>(wParam & (QZTS_RECORD | QZTS_MONITOR_ONLY)),
                                           static_cast<LONG_PTR>(lParam));
      return TRUE;
    case WM_PREVIEW_STARTED:
      if (TransportClient_GetState() & kPreviewBits) InstallIdleUpdate();
      return TRUE;
    case WM_PREVIEW_STOPPED:
      if (!(TransportClient_GetState() & kPreviewBits)) TransportPreview_OnStopped();
      if (static_cast<HRESULT>(lParam) == kStopEverything) TransportClient_StopAll(FALSE, FALSE, TRUE);
      InterlockedExchange(&g_context.stopPending, 0);
      return TRUE;
    case WM_TRANSPORT_SET_LENGTH:
      Transport_SetLength(kUnboundedLength);
      return TRUE;
    case WM_TRANSPORT_LENGTH_CHANGED:
      return TRUE;
    case WM_RECORDER_NEW_MEDIA: {
      // A finished recording's file: its record joins the media pool's current bin.
      std::unique_ptr<wchar_t[]> path(reinterpret_cast<wchar_t*>(lParam));
      QZMEDIA* media = nullptr;
      if (path && App_CurrentProject && SUCCEEDED(App_CurrentProject->mediaList.FindByPath(path.get(), &media)) &&
          media)
        MediaBins_AddMediaToCurrentBin(App_CurrentProject, media);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int TransportClient_IdleUpdate(void* context) {
  auto* play = static_cast<TransportPlayContext*>(context);
  const uint32_t state = TransportClient_GetState();
  if (!(state & kRecordStateMask) && !(state & kExternalSyncBits) && !TransportState_IsRecording()) {
    RemoveIdleUpdate();
    TransportClient_UpdateMeters(0, TRUE);  // the meters fall to no signal as the transport stops
    return 0;
  }
  int64_t position = 0;
  if ((state & (kTransportPlaying | kTransportRecording)) && play) {
    uint32_t format = QZTF_TIME;
    position = TransportClient_GetPositionAs(&format);
    InterlockedExchange64(&g_playCursor, position);
    TransportView_Moved(position);
    TransportView_FollowAutomation(position, GetTickCount64());
    if ((state & kTransportRecording) && Recorder_UpdateGrowingEvents(play->project)) TransportView_TakesGrew();
    TransportView_RefreshTimeDisplay(TRUE);
  } else if (state & kExternalSyncBits) {
    TransportView_RefreshTimeDisplay(TRUE);  // the display follows the time code heard
  }
  TransportClient_UpdateMeters(position, FALSE);
  return 1;
}

void TransportClient_InstallIdleUpdate() { InstallIdleUpdate(); }
void TransportClient_RemoveIdleUpdate() { RemoveIdleUpdate(); }

namespace {
BOOL StateHas(uint32_t bits) { return (TransportClient_GetState() & bits) ? TRUE : FALSE; }
}  // namespace

BOOL TransportClient_IsStopped() { return !StateHas(kTransportPlaying); }
BOOL TransportClient_IsMIDIOnlyPreview() {
  return (TransportClient_GetState() & (kTransportMidiPreview | kTransportPreviewPlaying)) == kTransportMidiPreview;
}
BOOL TransportClient_IsFastForwarding() { return StateHas(kTransportFastForward); }
BOOL TransportClient_IsRewinding() { return StateHas(kTransportRewind); }
BOOL TransportClient_IsScrubbing() { return StateHas(kTransportScrub); }
BOOL TransportClient_IsShuttling() { return StateHas(kTransportShuttle); }

BOOL TransportClient_IsIdleUpdateInstalled() { return InterlockedCompareExchange(&g_idleInstalled, 0, 0) != 0; }
int64_t TransportClient_GetPlayCursor() { return InterlockedCompareExchange64(&g_playCursor, 0, 0); }
int64_t TransportClient_GetCursor() { return InterlockedCompareExchange64(&g_cursor, 0, 0); }
void TransportClient_SetCursor(int64_t time) { InterlockedExchange64(&g_cursor, time < 0 ? 0 : time); }
