/*
 * Connects the transport to the MIDI engine's sync generators and metronome, and to an external
 * time code master. Menu and toolbar commands come in through the toggles, which check for an
 * engine, an idle timeline and a port before they switch anything, then refresh the time display.
 * Preferences take another path: TransportClient_ApplySyncSettings translates them into the
 * kernel's sync record and the MIDI engine's settings and ports. Listening to a master also holds
 * the application busy and installs the idle update, and both have to be given back when it ends.
 * The menu and button functions only read this state.
 */
#include "audio/transportsync.h"

#include "audio/hostmixermidiports.h"
#include "audio/transportclient.h"
#include "audio/transportcountin.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportrate.h"
#include "audio/transportview.h"
#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "framework/midisyncprefs.h"
#include "framework/timeformat.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidisystemin.h"
#include "kernel/transport/qztransport.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/midiengineobject.h"
#include "midi/midiinput.h"
#include "midi/midimetronome.h"
#include "midi/midisync.h"
#include "midi/midisyncports.h"
#include "midi/miditempo.h"
#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "ui/toolbars/toolbarhelpers.h"

namespace {

constexpr int64_t kUnboundedLength = QZT_UNBOUNDED_LENGTH;
constexpr double kMicrosecondsPerMinute = 60000000.0;

// The format is stored beside the code computed with it, so both conversions of a time and its
// record have to use the same rate.
QzSmpteRecord ToSmpte(int64_t time, int32_t format) {
  const MidiTimeCode code = MidiSync_TimeToCode(time, format);
  return QzSmpteRecord{format, code.hours, code.minutes, code.seconds, code.frames, 0};
}

// The transport state's bits of what is active; with none the idle update may go.
constexpr uint32_t kActiveStateBits = 0x3F;

// Toolbar button state bits.
constexpr BYTE kButtonChecked = 1, kButtonEnabled = 4;

bool HasEngine() { return MIDIEngine_Get() != nullptr; }

// Whether this switch raised the application's busy count for a listening
// external sync (lowered once when it goes off).
bool g_syncHoldsBusy = false;

// Repeated calls with the same value do nothing: on, on, off raises the busy count once and lowers
// it once. That lets TransportClient_StopExternalSync call it with false even when nothing
// listened.
void HoldBusyForSync(bool on) {
  if (on == g_syncHoldsBusy) return;
  g_syncHoldsBusy = on;
  if (on) App_RaiseBusy();
  else App_LowerBusy();
}

// The clock master's ticks on the tempo the sync outputs use.
class SyncTicksToTime final : public IQzSyncTicksToTime {
 public:
  int64_t TicksToTime(int64_t ticks) override { return MidiTempo_TicksToTime(ticks); }
};
// The transport is handed this object's address, so it lives at namespace scope rather than in the
// function that installs it.
SyncTicksToTime g_syncTicksToTime;
// A media preview does not count as busy here; only timeline playback and recording block the
// switches.
bool TimelineBusy() {
  return (TransportClient_GetState() & (kTransportPlaying | kTransportRecording)) || TransportState_IsRecording();
}

HRESULT SwitchGenerator(int32_t kind) {
  if (!HasEngine()) return kTransportNoMidiEngine;
  if (TimelineBusy()) return kTransportNotDone;
  // No port: the generator stays off and the answer says why.
  if (MidiSync_IsAvailable(kind) != S_OK) return kTransportNoMidiEngine;
  // The present sending state picks the direction, so one call serves both ways. The locate
  // afterwards puts the transport at the edit cursor in either case.
  if (MidiSync_IsSending(kind)) MidiSync_Stop(kind);
  else MidiSync_Start(kind);
  TransportClient_Locate(TransportClient_GetCursor(), QZTF_TIME);
  return S_OK;
}

HRESULT Toggle(int32_t kind) {
  const HRESULT hr = SwitchGenerator(kind);
  // The display is refreshed also when the switch was declined.
  TransportView_RefreshTimeDisplay(FALSE);
  return hr;
}

}  // namespace

// The answer for inactive is 1, which is a success code too, so callers have to compare with S_OK;
// SUCCEEDED would hold for both answers.
HRESULT TransportClient_QuerySync(int32_t kind, BOOL flag) {
  if (!HasEngine()) return kTransportNotDone;
  if (kind == kMidiSyncTimeCode && flag) return MidiSync_IsSending(kMidiSyncTimeCode) ? S_OK : kTransportNotDone;
  if (kind == kMidiSyncTimeCode) return (Transport_GetStatus() & kStatusExternalSyncBits) ? S_OK : kTransportNotDone;
  if (kind == kMidiSyncClock && flag) return MidiSync_IsSending(kMidiSyncClock) ? S_OK : kTransportNotDone;
  return kTransportNotDone;
}

HRESULT TransportClient_IsSyncOutputAvailable(int32_t kind) {
  if (!HasEngine()) return kTransportNoMidiEngine;
  // Whatever the MIDI engine answers other than S_OK is reduced to the one code for an output that
  // cannot be used.
  return MidiSync_IsAvailable(kind) == S_OK ? S_OK : kTransportNoMidiEngine;
}

HRESULT TransportClient_SetSyncOutput(BOOL on, int32_t kind) {
  if (!HasEngine()) return kTransportNoMidiEngine;
  if (MidiSync_IsAvailable(kind) != S_OK) return kTransportNoMidiEngine;
  return on ? MidiSync_Start(kind) : MidiSync_Stop(kind);
}

void TransportClient_StopSyncOutputs() {
  if (!HasEngine()) return;
  MidiSync_Stop(kMidiSyncClock);
  MidiSync_Stop(kMidiSyncTimeCode);
}

HRESULT TransportClient_ToggleMTCOutput() { return Toggle(kMidiSyncTimeCode); }

HRESULT TransportClient_ToggleMIDIClockOutput() {
  // The tempo is handed over before the generator is switched, so that a clock starting now
  // already has it. A busy timeline skips this, as Toggle will decline anyway.
  if (HasEngine() && !TimelineBusy()) TransportClient_SetTempoFromProject(App_CurrentProject);
  return Toggle(kMidiSyncClock);
}

HRESULT TransportClient_SetTempoFromProject(const QZPROJECT* project) {
  // Without a tempo map the fixed tempo and meter are used, from the project or, with no project
  // at all, from the application's time format.
  if (!project || !project->tempoMap.points) {
    const QZTIMESETTINGS& time = project ? project->time : App_TimeFormat;
    const double tempo = time.tempo;
    // Converts beats per minute to whole microseconds per beat, rounded to nearest: 120 gives
    // 500000, 130 gives 461538 (from 461538.46). The check keeps a tempo of 0 out of the division,
    // and the kernel then keeps the tempo it had.
    if (tempo > 0) Transport_SetTempo(static_cast<uint32_t>(kMicrosecondsPerMinute / tempo + 0.5));
    const HRESULT hr = MidiSync_SetTempo(tempo, Meter_Make(time.beatsPerMeasure, time.beatNoteValue));
    TransportView_RefreshTimeDisplay(FALSE);
    return hr;
  }
  // The kernel counts a clock master's beats at the tempo the map starts with.
  if (const uint32_t atStart = TempoMap_GetTempoAtTick(&project->tempoMap, 0, nullptr)) Transport_SetTempo(atStart);
  MidiSync_SetTempoMap(&project->tempoMap);
  TransportView_RefreshTimeDisplay(FALSE);
  return S_OK;
}

uint32_t TransportClient_GetSyncStatus() { return TransportClient_GetStatus(); }

HRESULT TransportClient_CanEnableExternalSync(int32_t kind) {
  return kind == kMidiSyncTimeCode ? Transport_CanEnableExternalSync(QZT_SYNC_TIMECODE) : kTransportNotDone;
}

HRESULT TransportClient_EnableExternalSync(BOOL on, int32_t kind) {
  return kind == kMidiSyncTimeCode ? Transport_EnableExternalSync(on, QZT_SYNC_TIMECODE) : kTransportNotDone;
}

BOOL TransportClient_IsExternalSyncListening() { return (Transport_GetStatus() & kStatusExternalSyncBits) ? TRUE : FALSE; }

HRESULT TransportClient_ToggleExternalSync() {
  if (TimelineBusy()) return kTransportNotDone;
  const HRESULT can = Transport_CanEnableExternalSync(QZT_SYNC_TIMECODE);
  // An unavailable sync is answered as nothing to do (1), any other answer is passed on as it
  // came.
  if (can != S_OK) return can == QZ_S_SYNC_UNAVAILABLE ? kTransportNotDone : can;
  // The direction comes from the transport's status, not from a flag kept here, so it stays right
  // when listening was ended elsewhere.
  const bool on = !(Transport_GetStatus() & kStatusExternalSyncBits);
  // The clock listens to the master at the project's rate: it cannot change rate while it listens.
  if (on) {
    const HRESULT rate = TransportClient_UseProjectRate(App_CurrentProject);
    // Only a real failure stops the switch; S_FALSE, as without a project, lets listening begin at
    // the clock's present rate.
    if (FAILED(rate)) return rate;
  }
  // Nothing has been set up for listening before this succeeds, so a failure can return without
  // undoing the context, the idle update or the busy count.
  const HRESULT hr = Transport_EnableExternalSync(on ? TRUE : FALSE, QZT_SYNC_TIMECODE);
  if (FAILED(hr)) return hr;
  TransportPlayContext* context = TransportClient_GetPlayContext();
  if (on) {
    context->project = App_CurrentProject;
    TransportClient_SetTempoFromProject(App_CurrentProject);  // a clock master's beats
    // Normal speed and no end, whatever rate and length were set before.
    Transport_SetRate(1.0);
    Transport_SetLength(kUnboundedLength);
    TransportClient_InstallIdleUpdate();
  } else {
    // The idle update is shared with the other transport activities, so it goes only when none of
    // their state bits is left.
    if (!(TransportClient_GetState() & kActiveStateBits)) TransportClient_RemoveIdleUpdate();
  }
  // Listening is a busy operation: the devices stay open while the program is in the background.
  HoldBusyForSync(on);
  TransportView_RefreshTimeDisplay(FALSE);
  return S_OK;
}

HRESULT TransportClient_StopExternalSync() {
  // Read before the switch, because the status no longer tells afterwards whether there was
  // anything to end. Unlike the toggle, this does not ask whether the timeline is busy or sync can
  // be enabled.
  const bool listening = (Transport_GetStatus() & kStatusExternalSyncBits) != 0;
  if (listening) {
    const HRESULT hr = Transport_EnableExternalSync(FALSE, QZT_SYNC_TIMECODE);
    if (FAILED(hr)) return hr;
    if (!(TransportClient_GetState() & kActiveStateBits)) TransportClient_RemoveIdleUpdate();
  }
  // The busy operation ends with the listening, however it ended.
  HoldBusyForSync(false);
  if (listening) TransportView_RefreshTimeDisplay(FALSE);
  return listening ? S_OK : S_FALSE;
}

int32_t TransportClient_MtcRateOf(int32_t format) {
  const int32_t rate = MidiSync_TimeCodeFormatOf(format);
  // Offsets and delays are converted with the rate returned here, so for 29.97 without drop frames
  // they are counted in 30 frames per second.
  return rate == kMidiTimeCode2997 ? kMidiTimeCode30 : rate;
}

MidiSyncOutputSettings TransportClient_SyncOutputSettings(const AppMidiSyncPrefs& stored) {
  MidiSyncOutputSettings outputs;
  outputs.timeCodeFormat = stored.timeCodeFormat;
  outputs.timeCodeOffset = stored.timeCodeOffset;
  outputs.timeCodeFullFrames = stored.timeCodeFullFrames ? TRUE : FALSE;
  outputs.timeCodeAlwaysOpen = stored.timeCodeAlwaysOpen ? TRUE : FALSE;
  // Any stored value other than kMidiStart becomes kMidiContinue, so an unknown number in the
  // preferences cannot reach the generator.
  outputs.clockStartMessage = stored.clockStartMessage == kMidiStart ? kMidiStart : kMidiContinue;
  outputs.clockStartSongPosition = stored.clockStartSongPosition;
  outputs.clockSendSongPosition = stored.clockSendSongPosition ? TRUE : FALSE;
  return outputs;
}

// Port name and count-in bars are not part of this block; TransportClient_ApplySyncSettings passes
// them on separately.
MidiMetronomeSettings TransportClient_MetronomeSettings(const AppMidiMetronomePrefs& stored) {
  MidiMetronomeSettings settings;
  settings.flags = stored.flags;
  settings.channel = stored.channel;
  settings.note = stored.note;
  settings.accent = stored.accentVelocity;
  settings.halfBar = stored.halfBarVelocity;
  settings.beat = stored.beatVelocity;
  return settings;
}

HRESULT TransportClient_ToggleMidiMetronome() {
  if (!HasEngine()) return kTransportNoMidiEngine;
  const bool on = !MidiMetronome_IsOn();
  // Without a port the metronome stays off and the answer says why.
  if (on && MidiMetronome_IsAvailable() != S_OK) return QZ_S_SYNC_UNAVAILABLE;
  MidiMetronome_Enable(on);
  if (on && !TimelineBusy()) TransportClient_SetTempoFromProject(App_CurrentProject);
  // Only the kMetronomeMidiOn bit changes; the other metronome flags in the preferences are kept.
  g_appPrefs.midiMetronome.flags = on ? g_appPrefs.midiMetronome.flags | kMetronomeMidiOn
                                      : g_appPrefs.midiMetronome.flags & ~kMetronomeMidiOn;
  return S_OK;
}

void TransportClient_UpdateMetronomeMenu(HMENU menu, UINT id) {
  if (!menu || !id || !HasEngine()) return;
  CheckMenuItem(menu, id, MF_BYCOMMAND | (MidiMetronome_IsOn() ? MF_CHECKED : MF_UNCHECKED));
}

// Starts from the transport's present record, so fields not set here keep their values. After a
// failure to hand the record over, the MIDI engine is still given its settings and ports, and the
// first failure met is the one returned.
HRESULT TransportClient_ApplySyncSettings() {
  QzSyncSettings record = {};
  HRESULT hr = Transport_GetSyncSettings(&record);
  if (FAILED(hr)) return hr;
  const AppMidiSyncPrefs& prefs = g_appPrefs.midiSync;
  const int32_t rate = TransportClient_MtcRateOf(prefs.timeCodeInputFormat);
  // _TRUNCATE shortens a name too long for the record; without it, such a name would count as an
  // invalid parameter.
  wcsncpy_s(record.inputDeviceName, prefs.timeCodeInputName, _TRUNCATE);
  record.smpteFormat = rate;
  record.frameOffset = ToSmpte(prefs.syncDelay, rate);
  record.smpteFormatAgain = rate;
  record.freeWheel = prefs.freeWheel;
  record.freeWheelTime = prefs.freeWheelTime;
  record.offset = ToSmpte(prefs.timeCodeInputOffset, rate);
  record.freeWheelSlack = prefs.freeWheelSlack;
  record.freeWheelSlackCode = ToSmpte(prefs.freeWheelSlack, rate);
  record.useAsMasterClock = prefs.useAsMasterClock;
  record.chase = prefs.chase;
  record.alwaysListen = prefs.alwaysListen;
  record.ignoreFullFrames = prefs.ignoreFullFrames;
  record.zero680 = 0;
  record.quarterFrameAdjust = prefs.quarterFrameAdjust;
  record.quarterFramesToLock = prefs.quarterFramesToLock;
  // The input port of that name, none (all zero) without a MIDI engine or a
  // match; a system device of the name is listened to from now on (the one
  // listened to before is let go).
  GUID port = {};
  // S_FALSE is no failure, so without a MIDI engine this cannot turn the result into an error.
  HRESULT listened = S_FALSE;
  if (HasEngine()) {
    QzMidiInput_FindByName(prefs.timeCodeInputName, &port);
    listened = QzMidiSystemIn_Listen(prefs.timeCodeInputName);
  }
  record.inputPort = port;
  hr = Transport_SetSyncSettings(&record, &port);
  if (SUCCEEDED(hr) && FAILED(listened)) hr = listened;
  if (SUCCEEDED(hr)) Transport_InstallSyncTicksToTime(&g_syncTicksToTime);
  // The count-in reads its own copy of these preferences, which is brought up to date even without
  // a MIDI engine.
  const AppMidiMetronomePrefs& metronome = g_appPrefs.midiMetronome;
  g_transportCountInPrefs.metronomeFlags = metronome.flags;
  g_transportCountInPrefs.countInBars = metronome.countInBars;
  if (HasEngine()) {
    MidiSync_LoadSettings(TransportClient_SyncOutputSettings(prefs));
    MidiMetronome_LoadSettings(TransportClient_MetronomeSettings(metronome));
    // A named device that cannot be opened is the answer (its output stays without a port).
    // The metronome clicks on every MIDI output port switched on that no
    // control surface claimed, and on the one its setting names.
    // The ports' thru routes the MIDI page chose.
    const std::vector<std::wstring> played = HostMixer_PlayedMIDIOutPortNames();
    const auto routes = HostMixer_MIDIThruRoutes();
    const HRESULT ports = MidiSync_LoadPorts(prefs.timeCodePortName, prefs.clockPortName, metronome.portName,
                                             g_appPrefs.midiThruPortName, &played, &routes);
    if (SUCCEEDED(hr) && FAILED(ports)) hr = ports;
    // MIDI input from the input ports switched on, through to the thru port and the thru targets.
    MidiInput_RouteToThruTargets(g_appPrefs.routeMidiInputAutomatically ? TRUE : FALSE);
    // Input starts last, once the ports are loaded and the thru routing is set.
    const HRESULT input = MidiInput_Start();
    if (SUCCEEDED(hr) && FAILED(input)) hr = input;
  }
  return hr;
}

void TransportClient_UpdateSyncMenu(HMENU menu, UINT mtcId, UINT clockId, UINT syncId) {
  if (!menu || !HasEngine()) return;
  const bool busy = TimelineBusy();
  const struct {
    UINT id;
    int32_t kind;
  } outputs[] = {{mtcId, kMidiSyncTimeCode}, {clockId, kMidiSyncClock}};
  for (const auto& o : outputs) {
    if (!o.id) continue;
    EnableMenuItem(menu, o.id, MF_BYCOMMAND | (busy ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(menu, o.id, MF_BYCOMMAND | (MidiSync_IsSending(o.kind) ? MF_CHECKED : MF_UNCHECKED));
  }
  if (!syncId) return;
  const bool allowed = Transport_CanEnableExternalSync(QZT_SYNC_TIMECODE) == S_OK;
  const uint32_t status = Transport_GetStatus();
  // Outside playback and recording the item stays enabled even when sync is not allowed; it just
  // shows no check then.
  bool enabled = true, checked = (status & kStatusExternalSyncBits) && allowed;
  // While busy, a locked sync that is allowed shows enabled and checked. An unlocked one is greyed
  // and keeps the check worked out above.
  if (busy) {
    const bool locked = (status & QZTS_SYNC_LOCKED) != 0;
    enabled = locked && allowed;
    checked = locked ? allowed : checked;
  }
  EnableMenuItem(menu, syncId, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  CheckMenuItem(menu, syncId, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

BYTE TransportClient_GetSyncButtonState(int32_t kind) {
  if (kind == kMidiSyncTimeCode || kind == kMidiSyncClock) {
    if (!HasEngine()) return 0;
    const bool recording = (TransportClient_GetState() & kTransportRecording) || TransportState_IsRecording();
    // A sending generator gives 4 + 1 = 5 normally and 1 during recording, which shows it checked
    // but disabled.
    return BYTE((recording ? 0 : kButtonEnabled) | (MidiSync_IsSending(kind) ? kButtonChecked : 0));
  }
  const bool allowed = Transport_CanEnableExternalSync(QZT_SYNC_TIMECODE) == S_OK;
  const uint32_t status = Transport_GetStatus();
  const bool syncOn = (status & kStatusExternalSyncBits) && allowed;
  if (!TimelineBusy()) return BYTE(kButtonEnabled | (syncOn ? kButtonChecked : 0));
  // Locked while the timeline runs gives 5 when sync is allowed and 0 when not; unlocked, the
  // button is disabled (1 or 0).
  if (status & QZTS_SYNC_LOCKED) return allowed ? BYTE(kButtonEnabled | kButtonChecked) : 0;
  return syncOn ? kButtonChecked : 0;
}

void TransportClient_UpdateSyncButtons(HWND toolbar, UINT mtcId, UINT clockId, UINT syncId) {
  if (!toolbar) return;
  const struct {
    UINT id;
    int32_t kind;
  } buttons[] = {{mtcId, kMidiSyncTimeCode}, {clockId, kMidiSyncClock}, {syncId, kSyncButtonExternal}};
  // TB_COMMANDTOINDEX answers -1 for a button the toolbar does not hold, hence the test for 0 or
  // more, as index 0 is a valid place.
  for (const auto& b : buttons)
    if (b.id && SendMessageW(toolbar, TB_COMMANDTOINDEX, b.id, 0) >= 0)
      ToolbarButton_SetStateKeepPressed(toolbar, b.id, TransportClient_GetSyncButtonState(b.kind));
}
