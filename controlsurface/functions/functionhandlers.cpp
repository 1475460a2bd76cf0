/*
 * Executes a queued driver function: ControlFunction_RunQueued passes the record to
 * ControlHandler_Run, which chooses a handler by the row and frees the argument block afterwards.
 * Transport rows go through Transport, which ends scrubbing, shuttling or winding as each row
 * needs before it changes playback. The remaining timeline rows go through Timeline, which hands
 * edge and marker rows on. Many rows share a handler and are told apart by parts of their names,
 * so renaming a row can change what it does.
 */
#include "controlsurface/functions/functionhandlers.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "controlsurface/feed/changequeue.h"
#include "controlsurface/functions/channelhandlers.h"
#include "controlsurface/functions/menuhandlers.h"
#include "controlsurface/functions/edgehandlers.h"
#include "controlsurface/functions/markerhandlers.h"
#include "controlsurface/functions/surfacestatustext.h"
#include "controlsurface/functions/trackedithandlers.h"
#include "controlsurface/hostservices/hostservices.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzplayformat.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/services/transport.h"
#include "preview/previewwindow/previewwindow.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/playrate.h"
#include "timeline/headers/trackheight.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr double kShuttleStep = 0.1;
constexpr int kGridStep = 100;  // thousandths of the visible duration
constexpr uint32_t kCursorMoveFlag = 1;
constexpr uint32_t kRefreshLoop = 0x200;
constexpr uint32_t kSurroundOutputs = 6, kStereoOutputs = 2;
constexpr LONG kScrubClicksPerStep = 1;  // jog clicks a scrub step takes

// Signed count of jog clicks, positive forward and negative back; it returns to 0 after a step and
// when scrubbing is toggled.
LONG g_scrubCounter = 0;

TrackViewContext* View() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

// Keeps repeated steps from gathering floating-point error: 1.1 + 0.1 becomes exactly the double
// 1.2 again. The comparison with 1.0 in the shuttle row depends on this.
double RoundHundredths(double rate) { return std::round(rate * 100.0) / 100.0; }

// Ends a running scrub or shuttle at the transport position.
void EndJogModes(QZPROJECT* project) {
  // Read before either mode ends, so that playback is left at the place the jog had reached.
  const int64_t position = TransportClient_GetPosition(0);
  if (TransportClient_IsScrubbing()) TransportClient_EndScrub(project, position);
  else if (TransportClient_IsShuttling()) TransportClient_EndShuttle(project, position);
}

// The fast forward (+1) or rewind (-1) start; `loopOn` ends the running one.
HRESULT StartWind(QZPROJECT* project, TrackViewContext* view, int direction, int64_t from, BOOL loopOn) {
  int64_t start = 0, length = 0;
  TrackView_GetSelection(view, &start, &length);
  const int64_t end = TransportClient_GetRangeEnd(project);
  return direction > 0 ? TransportClient_FastForward(project, from, end, start, length, QZTF_TIME, loopOn)
                       : TransportClient_Rewind(project, from, end, start, length, QZTF_TIME, loopOn);
}

bool Winding(int direction) {
  return direction > 0 ? TransportClient_IsFastForwarding() != FALSE : TransportClient_IsRewinding() != FALSE;
}

// Stops a running fast forward and rewind (the stop rows' operation).
void StopWind(QZPROJECT* project, TrackViewContext* view, int direction) {
  // The call below is the same one that starts a wind, so without this test a stop row could set
  // one going.
  if (!Winding(direction)) return;
  EndJogModes(project);
  StartWind(project, view, direction, TransportClient_GetPosition(0), TrackView_IsLoopOn(view));
}
void StopWinds(QZPROJECT* project, TrackViewContext* view) {
  StopWind(project, view, 1);
  StopWind(project, view, -1);
}
bool AnyWind() { return Winding(1) || Winding(-1); }

HRESULT Transport(QZPROJECT* project, TrackViewContext* view, const ControlFunctionRow& row, float value) {
  // Both are snapshots from entry. Ending a jog mode or a wind can change the state, which is why
  // some cases ask the client again.
  const bool playing = TransportClient_IsPlaying() != FALSE;
  const bool recording = TransportClient_IsRecording() != FALSE;
  switch (row.handler) {
    case ControlHandler::kPlay:
      EndJogModes(project);
      StopWinds(project, view);
      // A wind that is still running after StopWinds, or a recording, makes the play row do
      // nothing more.
      if (!AnyWind() && !recording) TrackView_HostPlay(view, 0);
      return S_OK;
    case ControlHandler::kStop:
      // Jog modes are ended here only as part of stopping a wind; the player is then asked afresh
      // whether it still runs.
      StopWinds(project, view);
      if (TransportClient_IsPlaying()) TrackView_HostStop(view, 0);
      return S_OK;
    case ControlHandler::kPause: {
      EndJogModes(project);
      // Noted before the winds are stopped. If playback was also on at entry, ending the wind is
      // all this press does; otherwise it goes on to pause or play.
      const bool wound = AnyWind();
      StopWinds(project, view);
      if ((playing && wound) || AnyWind() || recording) return S_OK;
      if (TransportClient_IsPlaying()) TrackView_HostStop(view, 1);
      else TrackView_HostPlay(view, 0);
      return S_OK;
    }
    case ControlHandler::kTogglePlay:
      EndJogModes(project);
      StopWinds(project, view);
      if (AnyWind() || recording) return S_OK;
      if (TransportClient_IsPlaying()) TrackView_HostStop(view, 0);
      else TrackView_HostPlay(view, 0);
      return S_OK;
    case ControlHandler::kRecord:
    case ControlHandler::kToggleRecord:
      EndJogModes(project);
      StopWinds(project, view);
      if (AnyWind()) return S_OK;
      // Only the toggle row ends a running recording; the plain record row always goes on to the
      // record call.
      if (row.handler == ControlHandler::kToggleRecord && recording) TrackView_HostStop(view, 0);
      else TrackView_HostRecord(view, 0);
      return S_OK;
    default:
      break;
  }
  // The rows below tell backward from forward by name alone; a row without a name counts as
  // forward.
  const int direction = row.name && (wcsstr(row.name, L"Rew") || wcsstr(row.name, L"Rev")) ? -1 : 1;
  switch (row.handler) {
    case ControlHandler::kWind:
    case ControlHandler::kWindStart: {
      const bool active = Winding(direction);
      // A start row leaves a wind in its own direction running, whereas kWind goes on and calls
      // the client again.
      if (row.handler == ControlHandler::kWindStart && active) return S_OK;
      // A moving transport continues from its own position, a resting one from the edit cursor.
      // This must be read before the jog modes end.
      const int64_t from = playing || active ? TransportClient_GetPosition(0) : TrackView_GetCursorTime(view);
      EndJogModes(project);
      const BOOL last = row.handler == ControlHandler::kWind && active ? TrackView_IsLoopOn(view) : FALSE;
      return StartWind(project, view, direction, from, last);
    }
    case ControlHandler::kWindStop:
      StopWind(project, view, direction);
      return S_OK;
    case ControlHandler::kToggleLoop:
      TrackView_ToggleLoop(view);
      RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshLoop | kRefreshSurfaceChangesPending);
      return S_OK;
    case ControlHandler::kToggleShuttle: {
      // Normal playback is left alone; only a shuttle that is already running may be toggled while
      // playing.
      if (playing && !TransportClient_IsShuttling()) return S_OK;
      if (recording || AnyWind()) return S_OK;
      const int64_t position = TransportClient_GetPosition(0);
      // Scrubbing ends first, and the shuttle then takes over at the position read above.
      if (TransportClient_IsScrubbing()) TransportClient_EndScrub(project, position);
      if (TransportClient_IsShuttling()) return TransportClient_EndShuttle(project, position);
      return TransportClient_Shuttle(project, position, QZTF_TIME);
    }
    case ControlHandler::kShuttle: {
      const double rate = TransportClient_GetRate();
      // Zero has three meanings: at rest it starts a shuttle at the cursor, during a shuttle it
      // ends it, and in normal playback it restores rate 1.0.
      if (value == 0.0f) {
        if (!playing) return TransportClient_Shuttle(project, TrackView_GetCursorTime(view), QZTF_TIME);
        if (TransportClient_IsShuttling()) return TransportClient_EndShuttle(project, TransportClient_GetPosition(0));
        TransportClient_SetRate(1.0);
        TrackView_SetPlaybackRate(view, 1.0);
        return S_OK;
      }
      // The value is a fraction of the upper speed limit: with a limit of 4.0, 0.5 gives a rate of
      // 2.0.
      const double target = RoundHundredths(value * g_appPrefs.audioSpeedUpperBound);
      // Playback at normal speed ignores targets below 1.0, so a control just leaving its rest
      // position does not slow it down. With a limit of 4.0, values up to about 0.24 are ignored.
      if (!TransportClient_IsShuttling() && playing && RoundHundredths(rate) == 1.0 && target < 1.0) return S_OK;
      if (!playing) TransportClient_Shuttle(project, TrackView_GetCursorTime(view), QZTF_TIME);
      TransportClient_SetRate(target);
      // The view is given the same rate as the transport, here and wherever the rate changes, to
      // keep the two in step.
      TrackView_SetPlaybackRate(view, target);
      return S_OK;
    }
    case ControlHandler::kShuttleStep: {
      if (!playing) return S_OK;
      const double rate = TransportClient_GetRate();
      const double top = g_appPrefs.audioSpeedUpperBound, bottom = g_appPrefs.audioSpeedLowerBound;
      // At the limit in the asked direction there is nothing to do; the other direction still
      // works.
      if (direction > 0 ? rate >= top : rate <= bottom) return S_OK;
      // Clamped before rounding: with a top of 2.0, a step up from 1.95 gives 2.0 and not 2.05.
      const double next = RoundHundredths(std::clamp(rate + direction * kShuttleStep, bottom, top));
      TransportClient_SetRate(next);
      TrackView_SetPlaybackRate(view, next);
      return S_OK;
    }
    case ControlHandler::kScrubStep: {
      if (!TransportClient_IsScrubbing()) return S_OK;
      // A click the other way starts the count again.
      LONG count = g_scrubCounter;
      if (direction > 0) count = count < 0 ? 0 : count + 1;
      else count = count > 0 ? 0 : count - 1;
      g_scrubCounter = count;
      // With one click per step the remainder is always 0, so each click steps. With 3, clicks
      // forward from 0 would count 1, 2, 3 and step on the third.
      if (count % kScrubClicksPerStep != 0) return S_OK;
      InterlockedExchange(&g_scrubCounter, 0);
      return SurfaceHost_ScrubStep(project, direction);
    }
    case ControlHandler::kToggleScrub: {
      if (recording || AnyWind()) return S_OK;
      const int64_t position = TransportClient_GetPosition(0);
      if (TransportClient_IsShuttling()) TransportClient_EndShuttle(project, position);
      // Clicks left over from an earlier scrub must not count towards the next one.
      InterlockedExchange(&g_scrubCounter, 0);
      if (TransportClient_IsScrubbing()) return TransportClient_EndScrub(project, position);
      return TransportClient_Scrub(project, nullptr, position, QZTF_TIME);
    }
    default:
      return S_FALSE;
  }
}

// The rows on the timeline's cursor, zoom and track heights.
HRESULT Timeline(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row) {
  // "Down" counts as right, so such rows step forward; all other names step back.
  const bool right = row.name && (wcsstr(row.name, L"Right") || wcsstr(row.name, L"Down"));
  const int step = right ? 1 : -1;
  const int extend = row.name && wcsstr(row.name, L"SelectCursorTo") ? 1 : 0;
  switch (row.handler) {
    case ControlHandler::kZoom:
      if (wcsstr(row.name, L"AudioWaveForm")) return S_FALSE;  // no waveform zoom on the strip
      if (wcsstr(row.name, L"SelectionIn")) return TrackView_ZoomToSelection(view) ? S_OK : S_FALSE;
      if (wcsstr(row.name, L"SelectionOut")) return S_FALSE;
      // The selection names were handled above, so only the plain zoom rows get here; -1 zooms in.
      TrackView_Zoom(view, wcsstr(row.name, L".In") ? -1 : 1, 0);
      return S_OK;
    case ControlHandler::kCenterCursor: TrackView_ResumeFollowingPlayback(view); return S_OK;
    case ControlHandler::kCursorPreview:  // as the program's own command: the preference's length around the cursor
      TrackView_CursorPreview(view, g_appPrefs.editing.cursorPreviewLength);
      return S_OK;
    case ControlHandler::kRulerZero: TimeRuler_ResetOffset(view); return S_OK;  // the ruler reads 0 at the cursor
    case ControlHandler::kByEdit: case ControlHandler::kByCdTrack: case ControlHandler::kMarkerKeys:
    case ControlHandler::kTrimMode: case ControlHandler::kTrim:
      return ControlHandler_RunEdgeRow(view, row);
    case ControlHandler::kLoopEdge:
      TrackView_CursorToEdge(view, wcsstr(row.name, L"LoopEnd") ? 1 : -1, 0, 0);
      return S_OK;
    case ControlHandler::kNudge:
      TrackView_NudgeCursor(view, step, extend, wcsstr(row.name, L"ByFrame") ? 1 : 0);
      return S_OK;
    // A step is 100 thousandths, a tenth of the visible duration: 6 seconds when a minute is in
    // view.
    case ControlHandler::kByGrid: TrackView_StepCursor(view, step * kGridStep, extend, 1); return S_OK;
    case ControlHandler::kCursorTo: {
      int64_t start = 0, length = 0;
      TrackView_GetSelection(view, &start, &length);
      int64_t t = 0;
      // The marks are the edges of the selection: start 10 and length 5 put MarkOut at 15. A name
      // that matches none of the three leaves t at 0.
      if (wcsstr(row.name, L"MarkIn")) t = start;
      else if (wcsstr(row.name, L"MarkOut")) t = start + length;
      else if (wcsstr(row.name, L"CursorEnd")) t = project ? Project_GetLength(project) : 0;
      TrackView_MoveCursor(view, t, kCursorMoveFlag);
      TrackView_EnsureCursorVisible(view, 0);
      return S_OK;
    }
    case ControlHandler::kTrackHeight:
      // The minimum row acts on all tracks and returns before the default and step rows are looked
      // at.
      if (wcsstr(row.name, L"MinTrackHeight")) {
        TrackView_SetAllTracksMinimized(view, TRUE);
        return S_OK;
      }
      if (wcsstr(row.name, L"Default")) TrackView_ChangeTrackHeight(view, 0, FALSE);
      else TrackView_ChangeTrackHeight(view, wcsstr(row.name, L"More") ? 1 : -1, wcsstr(row.name, L"By1") != nullptr);
      return S_OK;
    default:
      // Returns the marker handler's answer, so a row that nobody handles is reported from there.
      return ControlHandler_RunMarkerRow(view, row);
  }
}

// Posting handlers: the frame command of each function number.
UINT PostedCommandOf(int32_t number) {
  switch (number) {
    case 48: return CMD_OPTIONS_ENABLE_SNAPPING;
    case 49: return CMD_OPTIONS_QUANTIZE_TO_FRAMES;
    case 50: return CMD_OPTIONS_SNAP_TO_GRID;
    case 51: return CMD_OPTIONS_SNAP_TO_MARKERS;
    case 109: return CMD_OPTIONS_SNAP_TO_ALL_EVENTS;
    case 52: return CMD_TOOLS_BUILD_RAM_PREVIEW;
    case 91: return CMD_TOOLS_RENDER_TO_NEW;
    case 90: return CMD_VIEW_SHOW_ACTIVE_TAKE_INFORMATION;  // the take names on the events, as View's item
    case 86: case 88: return CMD_VIEW_AUDIO_BUS_TRACKS;
    case 87: return CMD_VIEW_VIDEO_BUS_TRACK;
    default: return 0;
  }
}

HRESULT Post(HWND frame, int32_t number) {
  const UINT command = PostedCommandOf(number);
  if (!command || !frame) return S_FALSE;
  PostMessageW(frame, WM_COMMAND, command, 0);
  // Function 88 toggles both kinds of bus track: the audio command has just been posted through
  // the table, and this adds the video one.
  if (number == 88) PostMessageW(frame, WM_COMMAND, CMD_VIEW_VIDEO_BUS_TRACK, 0);
  return S_OK;
}

HRESULT MasterMode(QZPROJECT* project, const ControlFunctionRow& row) {
  if (!project) return S_FALSE;
  const int32_t mode = Project_GetMasterBusMode(project);
  const bool toggle = wcsstr(row.name, L"Toggle") != nullptr;
  // A toggle in stereo mode asks for surround, and in surround mode for stereo; the other rows
  // name the mode they want.
  const bool surround = toggle ? mode == kMasterModeStereo : wcsstr(row.name, L"Surround") != nullptr;
  if (toggle && mode != kMasterModeStereo && mode != kMasterModeSurround) return S_FALSE;
  const int32_t want = surround ? kMasterModeSurround : kMasterModeStereo;
  // A mode that is already set counts as success, without another change to the project.
  if (mode == want) return S_OK;
  return Project_SetMasterBusMode(project, want, surround ? kSurroundOutputs : kStereoOutputs);
}

}  // namespace

HRESULT ControlHandler_Run(QZPROJECT* project, const QueuedControlFunction& call) {
  const ControlFunctionRow& row = *call.row;
  // The argument is a pointer only in a block row. Other messages get a null block, so nothing is
  // freed for them.
  void* block = call.message == kBlockRow ? reinterpret_cast<void*>(call.argument) : nullptr;
  HRESULT hr = S_FALSE;
  TrackViewContext* view = View();
  // A preview command: the preview window takes it when it is open.
  if (call.message == kPostCommand) {
    VideoPreview_ForwardCommand(static_cast<UINT>(row.command), 0);
    return S_OK;
  }
  switch (row.handler) {
    case ControlHandler::kNone: hr = S_FALSE; break;
    case ControlHandler::kNoop:
    case ControlHandler::kFreeBlock: hr = S_OK; break;
    case ControlHandler::kPost:
    case ControlHandler::kTakeNames: hr = Post(call.frame, row.number); break;
    case ControlHandler::kSurroundPanner: case ControlHandler::kMoveToChannel: case ControlHandler::kEditTrackFx:
    // The plug-in row is passed on even with a null block, because without one it posts a command
    // to the frame.
    case ControlHandler::kResolveChannel: case ControlHandler::kAssignableFx: case ControlHandler::kChannelChain:
      hr = ControlHandler_RunChannelRow(view, project, call.frame, row, block);
      break;
    case ControlHandler::kMasterMode: hr = MasterMode(project, row); break;
    case ControlHandler::kStatusText: hr = SurfaceStatusText_ShowBlock(block); break;
    case ControlHandler::kInputMenu: case ControlHandler::kOutputMenu: case ControlHandler::kChannelMenu:
      hr = ControlHandler_RunMenuRow(view, project, row, block);
      break;
    case ControlHandler::kTrackEdit:
    case ControlHandler::kDeleteTracks: hr = ControlHandler_RunTrackEdit(view, project, row, block); break;
    case ControlHandler::kPlay: case ControlHandler::kStop: case ControlHandler::kPause:
    case ControlHandler::kTogglePlay: case ControlHandler::kRecord: case ControlHandler::kToggleRecord:
    case ControlHandler::kWind: case ControlHandler::kWindStart: case ControlHandler::kWindStop:
    case ControlHandler::kToggleLoop: case ControlHandler::kToggleShuttle: case ControlHandler::kShuttle:
    case ControlHandler::kShuttleStep: case ControlHandler::kToggleScrub: case ControlHandler::kScrubStep:
      // Transport needs both a timeline and a project. Rows sent without a value read as 0.0,
      // which the shuttle row treats as its rest position.
      hr = view && project ? Transport(project, view, row, call.message == kValueRow ? call.value : 0.0f) : S_FALSE;
      break;
    default:
      hr = view ? Timeline(view, project, row) : S_FALSE;
      break;
  }
  // This function owns the block and frees it whatever the result, so a handler must copy anything
  // it wants to keep.
  if (block) CoTaskMemFree(block);
  return hr;
}

// Takes ownership of the record, which must be COM task memory. It is freed last because the
// handler works on it by reference.
void ControlFunction_RunQueued(QueuedControlFunction* call) {
  if (!call) return;
  if (call->row) ControlHandler_Run(App_CurrentProject, *call);
  CoTaskMemFree(call);
}

void ControlHandler_ResetScrubCounter() { InterlockedExchange(&g_scrubCounter, 0); }
