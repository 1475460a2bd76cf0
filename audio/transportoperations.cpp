#include "audio/transportoperations.h"

#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/recorder.h"
#include "audio/hostmixerrealtime.h"
#include "audio/fxtempo.h"
#include "audio/hostmixerlive.h"
#include "audio/transportcountin.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportpreview.h"
#include "audio/transportrate.h"
#include "audio/transportresume.h"
#include "audio/transportsync.h"
#include "audio/transportview.h"
#include "kernel/audio/qzaudioinput.h"
#include "framework/appprefs.h"
#include "kernel/transport/qztransport.h"
#include "kernel/ui/qzerrorbox.h"
#include "midi/midiengineobject.h"
#include "midi/midimetronome.h"
#include "midi/midirecording.h"
#include "midi/midisync.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/tempomap.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"

namespace {

constexpr UINT kStringRecordStartFailed = 17121;
// Punch flags of the play context: a punch-in take runs (0x40) and its marker bit.
constexpr uint32_t kPunchRunning = 0x40;
constexpr uint32_t kPunchFlags = 0x42;

IQzInternalTransport* Interface() {
  TransportClient* client = TransportClient_Get();
  return client ? client->transport : nullptr;
}

bool Recording() { return (TransportClient_GetState() & kTransportRecording) || TransportState_IsRecording(); }
bool Playing() { return (TransportClient_GetState() & kTransportPlaying) != 0; }

// A save that follows waits for the stop to end the takes.
void MarkRecordStopAsked() { InterlockedExchange(&TransportClient_GetPlayContext()->recordStopAsked, 1); }

// Touch and latch writing start afresh with every start, stop, record and
// punch of the current project.
void ReapplyWriteModes() {
  if (App_CurrentProject) Project_ReapplyAutomationWriteModes(App_CurrentProject);
}

int64_t CurrentPosition() {
  uint32_t format = QZTF_TIME;
  return TransportClient_GetPositionAs(&format);
}

// The input the armed tracks record from: the first armed audio track's device.
int32_t ArmedInput(QZPROJECT* project) {
  if (!project || !project->tracks) return -1;
  for (int32_t i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && track->type == QZTRACK_AUDIO && (track->flags & QZTRACK_F_ARMED)) return Track_GetRecordDevice(track);
  }
  return -1;
}

// A tick-format start: the count-in for it is kept in the client, and start
// and end (when not negative) become times.
HRESULT TicksToTimeWithCountIn(QZPROJECT* project, uint32_t purpose, uint32_t snapFlags, int64_t* start,
                               int64_t* end) {
  TransportCountIn countIn;
  const uint32_t flags = g_transportCountInPrefs.metronomeFlags | snapFlags;
  const HRESULT hr =
      TransportCountIn_Compute(project, *start, purpose, flags, g_transportCountInPrefs.countInBars, &countIn);
  if (FAILED(hr)) return hr;
  if (TransportClient* client = TransportClient_Get()) {
    client->countInAnchor = countIn.anchor;
    client->countInTempo = countIn.tempo;
    client->countInMeter = countIn.meter;
    client->countInTime = countIn.time;
    client->countInTicks = countIn.ticks;
  }
  // The kernel mixer plays the count-in before the next start; the MIDI metronome clicks it.
  Transport_SetCountIn(countIn.time);
  MidiCountIn midi;
  midi.base = countIn.anchor;
  midi.ticks = countIn.ticks;
  midi.origin = countIn.startTime;
  midi.time = countIn.time;
  midi.tempo = countIn.tempo;
  midi.meter = countIn.meter;
  MidiMetronome_SetCountIn(midi);
  *start = countIn.startTime;
  if (*end >= 0) *end = TempoMap_TicksToTime(&project->tempoMap, *end);
  return S_OK;
}

// The recorder takes the preferences as they are now: each play or take
// starts with them (a take in progress keeps its own).
void RecorderFollowsPrefs() { Recorder_ApplySettings(RecorderSettings_FromPrefs(g_appPrefs)); }

HRESULT StartPlayback(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                      uint32_t format, BOOL loopOn, double rate) {
  ReapplyWriteModes();
  IQzInternalTransport* transport = Interface();
  if (!transport) return E_UNEXPECTED;
  if (TransportClient_GetState() & kTransportRecording) return kTransportRefusedWhileRecording;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  if (InterlockedCompareExchange(&context->stopPending, 0, 0)) return kTransportNotDone;
  QzTransportLoop loop;
  HRESULT hr = TransportClient_BuildLoopRecord(start, loopStart, loopLength, format, loopOn, &loop);
  if (FAILED(hr)) return hr;
  // The project is heard at its own rate: an output that cannot run at it plays nothing.
  hr = TransportClient_UseProjectRate(project);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(TransportClient_GetFrameWindow(), MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
    return hr;
  }
  Transport_SetCountIn(0);
  MidiMetronome_SetCountIn(MidiCountIn{});
  TransportClient_SetTempoFromProject(project);  // the MIDI clock output plays the tempo map as it is now
  if (format == QZTF_TICKS && start >= 0) {
    hr = TicksToTimeWithCountIn(project, kMetronomeCountInPlayback, 0, &start, &end);
    if (FAILED(hr)) return hr;
  }
  // A negative end means none in either format (handed on as is, the clock would stop at 0).
  if (end < 0) end = QZT_NO_END;
  context->project = project;
  TransportResume_NotePlay(project, start < 0 ? TransportClient_GetCursor() : start, end == QZT_NO_END ? -1 : end,
                           loop.loopStart, loop.loopLength, loopOn, rate);
  // The length the play runs to at the latest, from the preferences as they
  // stand now; a master's time code it follows is not bounded.
  if (!(Transport_GetStatus() & QZTS_SYNC_BITS)) Project_TellTransportLength(project);
  transport->SetRate(rate);
  transport->SetEnd(end);
  transport->SetLoop(&loop);
  FxTempo_SetLoopTimes(project, loop.active, loop.loopStart, loop.loopLength);
  Transport_SetRecordInputSwitch(FALSE);
  RecorderFollowsPrefs();  // the pre-record window of this play
  HostMixer_ArmRealTimeRender();  // a render prepared for this playback takes what it plays
  hr = transport->Start(kStatusPlay, start < 0 ? TransportClient_GetCursor() : start, QZTF_TIME);
  if (FAILED(hr)) {
    HostMixer_EndRealTimeRender(TRUE);
    QzErrorHandler_MsgBox(TransportClient_GetFrameWindow(), MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
  }
  if (hr == S_OK) TransportClient_NotifyTransportChange();
  return hr;
}

// Rate of a wind (fast forward positive, rewind negative).
HRESULT Wind(QZPROJECT* project, int64_t position, int64_t end, int64_t loopStart, int64_t loopLength,
             uint32_t format, BOOL loopOn, bool forward) {
  IQzInternalTransport* transport = Interface();
  TransportClient* client = TransportClient_Get();
  if (!transport || !client || Recording()) return kTransportNotDone;
  if (TransportClient_GetState() & kTransportScrub) TransportClient_EndScrub(project, position);
  else if (TransportClient_GetState() & kTransportShuttle) TransportClient_EndShuttle(project, position);
  const uint32_t own = forward ? kTransportFastForward : kTransportRewind;
  const uint32_t other = forward ? kTransportRewind : kTransportFastForward;
  const double rate = forward ? client->fastForwardRate : client->rewindRate;
  const uint32_t state = TransportClient_GetState();
  if (state & own) {
    // The second press ends the wind: stop where it is, or play on at normal rate.
    const bool stopAtEnd = (state & kTransportWindStopsAtEnd) != 0;
    TransportClient_SetState(state & ~(own | kTransportWindStopsAtEnd | kTransportWindRestarts));
    if (stopAtEnd) {
      const int64_t at = CurrentPosition();
      transport->Stop(kStatusPlay);
      TransportClient_SetCursor(at);
      return S_OK;
    }
    return transport->SetRate(1.0);
  }
  if (state & other) {
    TransportClient_SetState((state & ~other) | own);
    return transport->SetRate(rate);
  }
  if (Playing()) {
    TransportClient_SetState((state & ~kTransportWindStopsAtEnd) | own);
    return transport->SetRate(rate);
  }
  const HRESULT hr = StartPlayback(project, position, end, loopStart, loopLength, format, loopOn, rate);
  if (hr == S_OK) TransportClient_SetState(TransportClient_GetState() | own | kTransportWindStopsAtEnd);
  return hr;
}

}  // namespace

HRESULT TransportClient_BuildLoopRecord(int64_t start, int64_t loopStart, int64_t loopLength, uint32_t format,
                                        BOOL loopOn, QzTransportLoop* record) {
  if (!record) return E_POINTER;
  *record = QzTransportLoop{-1, -1, -1, -1, -1, 0, 0, 0, QZTF_TIME, 0};
  record->active = loopOn ? 1 : 0;
  record->requested = loopOn ? 1 : 0;
  if (format != QZTF_TICKS) {
    record->loopStart = loopStart;
    record->loopLength = loopLength;
    return S_OK;
  }
  const QZPROJECT* project = App_CurrentProject;
  if (!project || !project->tempoMap.division) return kTransportNotDone;
  const QZTEMPOMAP* map = &project->tempoMap;
  if (loopStart >= 0) record->loopStart = TempoMap_TicksToTime(map, loopStart);
  if (loopStart >= 0 && loopLength >= 0)
    record->loopLength = TempoMap_TicksToTime(map, loopStart + loopLength) - record->loopStart;
  // A start beyond the loop's end plays without looping.
  if (loopOn && start >= 0 && record->loopStart >= 0 && record->loopLength >= 0 &&
      TempoMap_TicksToTime(map, start) > record->loopStart + record->loopLength)
    record->active = 0;
  return S_OK;
}

HRESULT TransportClient_Play(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                             uint32_t format, BOOL loopOn, double rate, void* /*loopData*/) {
  if (!TransportClient_Get()) return E_UNEXPECTED;
  return StartPlayback(project, start, end, loopStart, loopLength, format, loopOn, rate);
}

HRESULT TransportClient_PlayFromCursor(QZPROJECT* project, double rate) {
  return TransportClient_Play(project, TransportClient_GetCursor(), -1, -1, -1, QZTF_TIME, FALSE, rate, nullptr);
}

HRESULT TransportClient_Relocate(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart,
                                 int64_t loopLength, uint32_t format, BOOL loopOn, void* /*loopData*/) {
  ReapplyWriteModes();
  IQzInternalTransport* transport = Interface();
  if (!transport || Recording()) return kTransportNotDone;
  // A real-time render's file holds the range as played through: a jump ends it there.
  HostMixer_EndRealTimeRender(FALSE);
  QzTransportLoop loop;
  HRESULT hr = TransportClient_BuildLoopRecord(start, loopStart, loopLength, format, loopOn, &loop);
  if (FAILED(hr)) return hr;
  if (format == QZTF_TICKS && start >= 0) {
    hr = TicksToTimeWithCountIn(project, kMetronomeCountInPlayback | kMetronomeCountInRecording,
                                kMetronomeSnapNearest, &start, &end);
    if (FAILED(hr)) return hr;
  }
  TransportClient_GetPlayContext()->project = project;
  const uint32_t status = start < 0 || start == TransportClient_GetCursor() ? 0xB0000000u : 0x30000000u;
  return transport->Cue(status, start, end < 0 ? QZT_NO_END : end, QZTF_TIME, loopStart >= 0 ? &loop : nullptr);
}

HRESULT TransportClient_Stop(QZPROJECT* project, int64_t position, uint32_t format) {
  IQzInternalTransport* transport = Interface();
  if (!TransportClient_Get()) return E_UNEXPECTED;
  (void)project;
  ReapplyWriteModes();
  if (!transport) return S_OK;
  const uint32_t state = TransportClient_GetState();
  if (state & kTransportScrub) return TransportClient_EndScrub(project, position);
  if (state & kTransportShuttle) return TransportClient_EndShuttle(project, position);
  if (TransportClient_IsPunchedIn()) TransportClient_PunchOut(project, 0);
  if (state & (kTransportFastForward | kTransportRewind))
    TransportClient_SetState(state & ~(kTransportFastForward | kTransportRewind | kTransportWindStopsAtEnd |
                                       kTransportWindRestarts));
  HRESULT hr = S_OK;
  if (Playing()) {
    hr = transport->Stop((state & kTransportMonitorRun) ? kStatusStopMonitorRun : kStatusPlay);
    if (hr == S_OK && (state & kTransportRecording)) MarkRecordStopAsked();
  }
  if (position >= 0) TransportClient_Locate(position, format);
  TransportView_RefreshTimeDisplay(TRUE);
  TransportClient_NotifyTransportChange();
  TransportClient_NotifyPositionChange(-1);
  return hr;
}

HRESULT TransportClient_Pause(QZPROJECT* project) {
  if (!TransportClient_Get()) return E_UNEXPECTED;
  if (Playing()) {
    if (Recording()) return kTransportRefusedWhileRecording;
    return TransportClient_Stop(project, CurrentPosition(), QZTF_TIME);
  }
  return TransportClient_PlayFromCursor(project, 1.0);
}

HRESULT TransportClient_Record(QZPROJECT* project, int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                               uint32_t format, BOOL loopOn, uint32_t /*recordOption*/) {
  ReapplyWriteModes();
  IQzInternalTransport* transport = Interface();
  if (!transport) return kTransportNotDone;
  if (!project) return kTransportNoProject;
  QzTransportLoop loop;
  HRESULT hr = TransportClient_BuildLoopRecord(start, loopStart, loopLength, format, loopOn, &loop);
  if (FAILED(hr)) return hr;
  Transport_SetCountIn(0);
  MidiMetronome_SetCountIn(MidiCountIn{});
  if (format == QZTF_TICKS && start >= 0) {
    hr = TicksToTimeWithCountIn(project, kMetronomeCountInRecording, 0, &start, &end);
    if (FAILED(hr)) return hr;
    format = QZTF_TIME;
  }
  if (start < 0) start = TransportClient_GetCursor();
  TransportPlayContext* context = TransportClient_GetPlayContext();
  context->project = project;
  context->recordStart = start;
  context->recordEnd = end;
  context->rangeFormat = format;
  context->recordLoop = loopOn ? 1 : 0;
  // The inputs deliver at the clock's rate, the project's; the armed tracks'
  // files are made here, on the GUI thread, before the clock opens them.
  hr = TransportClient_UseProjectRate(project);
  if (SUCCEEDED(hr)) {
    RecorderFollowsPrefs();
    hr = Recorder_PrepareArmedTracks(project);
  }
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(TransportClient_GetFrameWindow(), MB_ICONEXCLAMATION, kStringRecordStartFailed, hr,
                          nullptr, 0);
    return hr;
  }
  transport->SetLoop(&loop);
  FxTempo_SetLoopTimes(project, loop.active, loop.loopStart, loop.loopLength);
  transport->SetRate(1.0);
  transport->SetEnd(end < 0 ? QZT_NO_END : end);
  Transport_SetRecordInput(ArmedInput(project));
  Transport_SetRecordInputSwitch(TRUE);
  hr = transport->Start(kStatusRecord, start, QZTF_TIME);
  if (FAILED(hr)) {
    Transport_SetRecordInputSwitch(FALSE);
    QzErrorHandler_MsgBox(TransportClient_GetFrameWindow(), MB_ICONEXCLAMATION, kStringRecordStartFailed, hr,
                          nullptr, 0);
  }
  TransportClient_NotifyTransportChange();
  return hr;
}

HRESULT TransportClient_PunchIn(QZPROJECT* project, int64_t punchEnd, BOOL recordLoop) {
  IQzInternalTransport* transport = Interface();
  if (!transport) return kTransportNotDone;
  if (!project) return kTransportNoProject;
  if (!Playing() || Recording() || TransportClient_IsPunchedIn()) return kTransportNotDone;
  uint32_t format = QZTF_TIME;
  if (punchEnd >= 0 && punchEnd <= TransportClient_GetPositionAs(&format)) return kTransportNotDone;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  int64_t position = -1;
  RecorderFollowsPrefs();
  HRESULT hr = Recorder_PrepareArmedTracks(project);
  if (SUCCEEDED(hr)) {
    context->punchFlags |= kPunchFlags;
    context->project = project;
    context->recordEnd = punchEnd;
    context->rangeFormat = QZTF_TIME;
    context->recordLoop = recordLoop ? 1 : 0;
    Transport_SetRecordInput(ArmedInput(project));
    Transport_SetRecordInputSwitch(TRUE);
    // The take starts with the first block the clock reads for it.
    hr = Recorder_BeginRecordingAtInput(project, punchEnd, [](void*) { return Transport_BeginPunchRecord(); }, nullptr,
                                        &position);
  }
  if (FAILED(hr)) {
    Transport_EndPunchRecord();
    Transport_SetRecordInputSwitch(FALSE);
    context->punchFlags &= ~kPunchFlags;
    QzErrorHandler_MsgBox(TransportClient_GetFrameWindow(), MB_ICONEXCLAMATION, kStringRecordStartFailed, hr,
                          nullptr, 0);
    return hr;
  }
  context->recordStart = position;
  // A real-time render's play keeps its end: the file is complete when the
  // play reaches it, and the take ends there with the play.
  const bool rendering = HostMixer_HasRealTimeRender() != FALSE;
  if (!rendering) transport->SetEnd(QZT_NO_END);
  // The MIDI input ports record from the punch-in on, on the timeline.
  MidiRecording_BeginPunch(position);
  Recorder_CreateRecordEvents(project);
  ReapplyWriteModes();
  TransportClient_SetState(TransportClient_GetState() | kTransportRecording);
  // The recording goes on past the project's end: neither the play's end nor
  // the transport length bounds it (the record events made above told the
  // length before the state said it records), unless a render bounds the play.
  if (!rendering) Transport_SetLength(QZT_UNBOUNDED_LENGTH);
  TransportClient_SetCursor(position);
  TransportClient_NotifyTransportChange();
  return hr;
}

HRESULT TransportClient_PunchOut(QZPROJECT* project, uint32_t /*option*/) {
  if (!TransportClient_IsPunchedIn()) return TransportClient_StopRecording(project, TRUE, TRUE);
  TransportPlayContext* context = TransportClient_GetPlayContext();
  uint32_t format = QZTF_TIME;
  const int64_t position = TransportClient_GetPositionAs(&format);
  Transport_EndPunchRecord();
  Transport_SetRecordInputSwitch(FALSE);
  MidiRecording_End(project ? project : context->project, nullptr);
  const HRESULT hr = Recorder_StopRecordingAt(project ? project : context->project, FALSE, position);
  // The input is no longer read: its meters fall back to no reading, as at a
  // record stop (the run plays on, so no stop clears them).
  InputMeters_ClearAll();
  context->punchFlags &= ~kPunchFlags;
  ReapplyWriteModes();
  TransportClient_SetState(TransportClient_GetState() & ~kTransportRecording);
  TransportClient_NotifyTransportChange();
  return hr;
}

BOOL TransportClient_IsPunchedIn() {
  return TransportClient_Get() && (TransportClient_GetPlayContext()->punchFlags & kPunchRunning) ? TRUE : FALSE;
}

HRESULT TransportClient_StopRecording(QZPROJECT* project, BOOL /*flagA*/, BOOL flagB) {
  IQzInternalTransport* transport = Interface();
  if (!TransportClient_Get()) return E_UNEXPECTED;
  if (!transport) return kTransportNotDone;
  if (TransportClient_IsPunchedIn()) {
    // A punch-in take ends where playback stands, and playback stops with it.
    TransportClient_PunchOut(project, flagB);
    return TransportClient_Stop(project, -1, QZTF_TIME);
  }
  // The record stop is reported like any stop; the stop handler ends the take.
  const HRESULT hr = transport->RecordStop(QZTS_RECORD | QZTS_MIDI, -1);
  if (hr == S_OK) MarkRecordStopAsked();
  Transport_SetRecordInputSwitch(FALSE);
  ReapplyWriteModes();
  return hr;
}

HRESULT TransportClient_StopAll(BOOL resetOutputs, BOOL stopMonitoring, BOOL refreshView) {
  if (!TransportClient_Get()) return S_OK;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  if (TransportClient_GetState() & kTransportRecording) {
    TransportClient_StopRecording(context->project, TRUE, FALSE);
  } else {
    if (Playing()) TransportClient_Stop(context->project, -1, QZTF_TIME);
    if (TransportState_IsPreviewPlaying()) TransportClient_StopPreview(1);
    if (stopMonitoring && HostMixer_IsMonitoringLive()) HostMixer_StopMonitoring();
  }
  // With everything stopped nothing stays armed for recording.
  if (refreshView) TransportView_DisarmAll();
  if (resetOutputs) TransportClient_StopSyncOutputs();
  // A listening external sync is switched off too, and its busy operation ends.
  TransportClient_StopExternalSync();
  return S_OK;
}

HRESULT TransportClient_SetRate(double rate) {
  IQzInternalTransport* transport = Interface();
  if (!transport) return kTransportNotDone;
  if (Recording()) return kTransportRefusedWhileRecording;
  const HRESULT hr = transport->SetRate(rate);
  if (SUCCEEDED(hr)) TransportClient_NotifyTransportChange();
  return hr;
}

double TransportClient_GetRate() {
  IQzInternalTransport* transport = Interface();
  double rate = 1.0;
  if (transport) transport->GetRate(&rate);
  return rate;
}

HRESULT TransportClient_Scrub(QZPROJECT* project, void* /*source*/, int64_t position, uint32_t format) {
  IQzInternalTransport* transport = Interface();
  if (!transport) return E_UNEXPECTED;
  if (Recording() || TransportClient_IsMonitoringLive()) return kTransportNotDone;
  const uint32_t state = TransportClient_GetState();
  HRESULT hr;
  if (state & kTransportShuttle) {
    hr = transport->SetRate(0.0);
    TransportClient_SetState((state & ~kTransportShuttle) | kTransportScrub);
  } else if (!Playing()) {
    TransportClient_SetState(state | kTransportScrub);
    hr = StartPlayback(project, position, -1, -1, -1, format, FALSE, 0.0);
  } else {
    hr = transport->SetRate(0.0);
    TransportClient_SetState(state | kTransportScrub);
  }
  transport->SetScrub(TRUE);
  transport->SetScrubSpeed(0, 1.0);
  TransportClient_NotifyTransportChange();
  return hr;
}

HRESULT TransportClient_SetScrubSpeed(QZPROJECT* /*project*/, uint32_t direction, double speed) {
  IQzInternalTransport* transport = Interface();
  if (!transport || !(TransportClient_GetState() & kTransportScrub)) return kTransportNotDone;
  if (!(speed >= kScrubSpeedMin)) speed = kScrubSpeedMin;  // NaN and negative speeds too
  if (speed > kScrubSpeedMax) speed = kScrubSpeedMax;
  return transport->SetScrubSpeed(direction, speed);
}

HRESULT TransportClient_EndScrub(QZPROJECT* project, int64_t position) {
  IQzInternalTransport* transport = Interface();
  if (!transport || !(TransportClient_GetState() & kTransportScrub)) return kTransportNotDone;
  TransportClient_SetState(TransportClient_GetState() & ~kTransportScrub);
  transport->SetScrub(FALSE);
  return TransportClient_Stop(project, position, QZTF_TIME);
}

HRESULT TransportClient_FastForward(QZPROJECT* project, int64_t position, int64_t end, int64_t loopStart,
                                    int64_t loopLength, uint32_t format, BOOL loopOn) {
  const HRESULT hr = Wind(project, position, end, loopStart, loopLength, format, loopOn, true);
  if (hr == S_OK) TransportClient_NotifyTransportChange();
  return hr;
}

HRESULT TransportClient_Rewind(QZPROJECT* project, int64_t position, int64_t end, int64_t loopStart,
                               int64_t loopLength, uint32_t format, BOOL loopOn) {
  const HRESULT hr = Wind(project, position, end, loopStart, loopLength, format, loopOn, false);
  if (hr == S_OK) TransportClient_NotifyTransportChange();
  return hr;
}

HRESULT TransportClient_Locate(int64_t position, uint32_t /*format*/) {
  IQzInternalTransport* transport = Interface();
  TransportClient_SetCursor(position);
  if (!transport) return kTransportNotDone;
  const HRESULT hr =
      Playing() ? transport->Cue(kStatusPlay, position, -1, QZTF_TIME, nullptr) : transport->SetPosition(position);
  TransportClient_NotifyPositionChange(position);
  return hr;
}

void TransportClient_NotifyTransportChange() {
  ControlSurface_NotifyChange(kChangeKindTransport, kChangeScopeNone, kChangeMaskNone, nullptr);
}

void TransportClient_NotifyPositionChange(int64_t position) {
  const uint64_t bits = static_cast<uint64_t>(position);
  ControlSurface_NotifyChange(kChangeKindPosition, kChangeScopeNone, kChangeMaskNone, nullptr,
                              static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

int64_t TransportClient_GetPositionAs(uint32_t* format) {
  IQzInternalTransport* transport = Interface();
  int64_t position = 0;
  if (transport) transport->GetPosition(format, &position);
  else if (format) *format = QZTF_TIME;
  return position;
}

uint32_t TransportClient_GetStatus() {
  if (!TransportClient_Get() || !MIDIEngine_Get()) return 0;
  // The generators' bits say what the MIDI engine's outputs send, not what the kernel last heard.
  uint32_t status = Transport_GetStatus() & ~(kStatusClockSending | kStatusTimeCodeSending);
  if (MidiSync_IsSending(kMidiSyncClock)) status |= kStatusClockSending;
  if (MidiSync_IsSending(kMidiSyncTimeCode)) status |= kStatusTimeCodeSending;
  return status;
}
