/*
 * Lets scripts steer the main timeline and the frame window: a dispatch id is turned into a posted
 * menu command, a time conversion or a direct call on the timeline. Transport and menu members go
 * through the frame's message queue, so they take effect after the call has returned, while
 * cursor, selection, loop and scroll members act on the timeline at once. Conversions between
 * time, frames and text take their rate and format from the current project and need no timeline.
 * Nothing is cached here: the timeline, the project and the frame window are looked up again for
 * each call.
 */
#include "scripting/rootview.h"

#include <string>
#include <vector>

#include "audio/hostmixerfxbypass.h"
#include "framework/appprefs.h"
#include "framework/rounding.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/services/timelineview.h"
#include "model/video/videocontext.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"
#include "scripting/scriptprogram.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keymapfile.h"

namespace {

// The values run on from kRootViewFirstId without gaps, so an entry put in the middle renumbers
// those after it, while one added at the end leaves the rest alone.
enum : DISPID {
  kCursor = kRootViewFirstId,
  kPlayPosition,
  kSelectionStart,
  kSelectionLength,
  kSetSelection,
  kLoopOn,
  kIsPlaying,
  kPlay,
  kPlayFromStart,
  kStop,
  kPause,
  kPostCommand,
  kExitProgram,
  kTimeToFrames,
  kFramesToTime,
  kRefreshViews,
  kTimeToText,
  kTextToTime,
  kShowCursor,
  kZoomToSelection,
  kPostNamedCommand,
  kAudioFxBypassed,
  kLoopStart,
  kLoopLength,
  kSetLoopRegion,
  kShowRange,
  kVisibleStart,
  kVisibleLength,
  kRegisterCommand,
};

// Names are tied to ids entry by entry, so the order here need not follow the enum:
// RegisterCommand has the last id but stands in the middle.
constexpr ScriptMember kRootViewMembers[] = {
    {L"Cursor", kCursor},
    {L"PlayPosition", kPlayPosition},
    {L"SelectionStart", kSelectionStart},
    {L"SelectionLength", kSelectionLength},
    {L"SetSelection", kSetSelection},
    {L"LoopOn", kLoopOn},
    {L"IsPlaying", kIsPlaying},
    {L"Play", kPlay},
    {L"PlayFromStart", kPlayFromStart},
    {L"Stop", kStop},
    {L"Pause", kPause},
    {L"PostCommand", kPostCommand},
    {L"ExitProgram", kExitProgram},
    {L"TimeToFrames", kTimeToFrames},
    {L"FramesToTime", kFramesToTime},
    {L"RefreshViews", kRefreshViews},
    {L"TimeToText", kTimeToText},
    {L"TextToTime", kTextToTime},
    {L"ShowCursor", kShowCursor},
    {L"ZoomToSelection", kZoomToSelection},
    {L"PostNamedCommand", kPostNamedCommand},
    {L"RegisterCommand", kRegisterCommand},
    {L"AudioFxBypassed", kAudioFxBypassed},
    {L"LoopStart", kLoopStart},
    {L"LoopLength", kLoopLength},
    {L"SetLoopRegion", kSetLoopRegion},
    {L"ShowRange", kShowRange},
    {L"VisibleStart", kVisibleStart},
    {L"VisibleLength", kVisibleLength},
};

// The time formats scripts name (index: the script's code) and the ruler's
// code each stands for; -1: none (the project's own format is used).
constexpr int32_t kScriptTimeFormats[] = {
    -1,
    kTimeFormatSamples, kTimeFormatTime, kTimeFormatSeconds, kTimeFormatTimeAndFrames, kTimeFormatAbsoluteFrames,
    kTimeFormatMeasures, kTimeFormatFeet16mm, kTimeFormatFeet35mm, kTimeFormatSmpteIvtc, kTimeFormatSmpteFilm,
    kTimeFormatSmpteEbu, kTimeFormatSmpteNonDrop, kTimeFormatSmpteDrop, kTimeFormatSmpte30, kTimeFormatCdTime,
    kTimeFormatUnits, kTimeFormatTenthUnits,
};
// Size in characters of the buffer that TimeText hands to the formatter.
constexpr int kTimeTextChars = 64;

// The commands the transport members post, as the frame's menu and keys do.
struct PostedCommand {
  DISPID member;
  UINT command;
};
// ScriptRootView_Call searches this table before anything else, so a member listed here needs
// neither a case in its switches nor a main timeline.
constexpr PostedCommand kPostedCommands[] = {
    {kPlay, CMD_TRANSPORT_PLAY},   {kPlayFromStart, CMD_TRANSPORT_PLAY_FROM_START}, {kStop, CMD_TRANSPORT_STOP},
    {kPause, CMD_TRANSPORT_PAUSE}, {kExitProgram, CMD_FILE_EXIT},
};

// SetSelection's modes: keep the selection's length, or its start, as it is.
constexpr LONG kSelectionKeepLength = 1;
// The modes are compared as whole values, not as bits: 0, 3 or any other number takes both start
// and length as the script gave them.
constexpr LONG kSelectionKeepStart = 2;

// Null while there is no main timeline; callers test for that before they use it.
TrackViewContext* MainTimeline() { return static_cast<TrackViewContext*>(TrackView_Current); }

// Queues the command and returns without waiting for it, so S_OK means posted, not carried out.
// Without a frame window the answer is E_UNEXPECTED. The id travels in the low word of wParam,
// which holds 16 bits; the zero high word marks it as a menu choice.
HRESULT Post(UINT command) {
  HWND frame = ScriptProgram().FrameWindow();
  if (!frame) return E_UNEXPECTED;
  return PostMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0) ? S_OK : E_FAIL;
}

// The command of that name (without case) in the key-binding context of that
// section name, posted as the frame's menu posts it; S_FALSE when there is none.
HRESULT PostNamedCommand(const ScriptArgs& args) {
  std::wstring context, name;
  HRESULT hr = ScriptArgs_CutText(args, 0, &context);
  if (SUCCEEDED(hr)) hr = ScriptArgs_CutText(args, 1, &name);
  if (FAILED(hr)) return hr;
  const std::vector<const KeyCommandDesc*>* commands = KeyMap_GetCommandList(context.c_str());
  // An unknown context gives no list and ends like an unknown name, in S_FALSE rather than an
  // error.
  const KeyCommandDesc* command = commands ? KeyMap_FindCommandByName(*commands, name.c_str()) : nullptr;
  // A command found by name but with id 0 has nothing to post and counts as not found.
  if (!command || !command->command) return S_FALSE;
  return Post(command->command);
}

// RegisterCommand(name, command id[, display text[, value]]): a named
// command that PostNamedCommand, the key map files and the keyboard dialog
// then know in every context, until the key maps are loaded again. The
// 16-bit value is the caller's own, kept with the command.
HRESULT RegisterNamedCommand(const ScriptArgs& args) {
  // Name and id are required; without the optional arguments the display text stays empty and the
  // value 0.
  std::wstring name, display;
  LONG command = 0, value = 0;
  HRESULT hr = ScriptArgs_CutText(args, 0, &name);
  if (SUCCEEDED(hr)) hr = args.Long(1, &command);
  if (SUCCEEDED(hr) && args.Has(2)) hr = ScriptArgs_CutText(args, 2, &display);
  if (SUCCEEDED(hr) && args.Has(3)) hr = args.Long(3, &value);
  if (FAILED(hr)) return hr;
  // Checked before the casts to 16 bits, which would otherwise turn 65537 into command 1. Id 0 is
  // refused too, as PostNamedCommand takes it for no command.
  if (command <= 0 || command > 0xFFFF || value < 0 || value > 0xFFFF) return E_INVALIDARG;
  return KeyMap_RegisterCommand(name.c_str(), static_cast<uint16_t>(command), static_cast<uint16_t>(value),
                                display.c_str());
}

// Both numbers must be readable even when the mode replaces one of them. The sign check comes
// after the replacement, so a replaced argument may hold anything: with a selection of start 100
// and length 50, the arguments (200, -1, 1) select start 200, length 50.
HRESULT SetSelection(TrackViewContext* timeline, const ScriptArgs& args) {
  int64_t start = 0, length = 0, oldStart = 0, oldLength = 0;
  LONG mode = 0;
  HRESULT hr = args.Int64(0, &start);
  if (SUCCEEDED(hr)) hr = args.Int64(1, &length);
  if (SUCCEEDED(hr) && args.Has(2)) hr = args.Long(2, &mode);
  if (FAILED(hr)) return hr;
  TrackView_GetSelection(timeline, &oldStart, &oldLength);
  if (mode == kSelectionKeepLength) length = oldLength;
  if (mode == kSelectionKeepStart) start = oldStart;
  if (start < 0 || length < 0) return E_INVALIDARG;
  TrackView_SetSelection(timeline, start, length);
  return S_OK;
}

// Scrolls the main timeline until the range shows, its zoom kept while the
// range fits; a longer range is shown whole. Modes 1 and 2 take the loop
// region's length or start.
HRESULT ShowRange(TrackViewContext* timeline, const ScriptArgs& args) {
  int64_t start = 0, length = 0;
  LONG mode = 0;
  HRESULT hr = args.Int64(0, &start);
  if (SUCCEEDED(hr)) hr = args.Int64(1, &length);
  if (SUCCEEDED(hr) && args.Has(2)) hr = args.Long(2, &mode);
  if (FAILED(hr)) return hr;
  if (mode == kSelectionKeepLength) length = timeline->loopLength;
  if (mode == kSelectionKeepStart) start = timeline->loopStart;
  if (start < 0 || length < 0) return E_INVALIDARG;
  const int64_t shown = timeline->visibleDuration;
  // With 500 units shown from 1000, a range of 200 at 1200 ends at 1400 and nothing moves. At 1400
  // it would end at 1600, past 1500, so the view moves to start at 1400 and still shows 500. A
  // range of 800 there does not fit, and the view becomes 1400 with a length of 800.
  if (start >= timeline->visibleStart && start + length <= timeline->visibleStart + shown) return S_OK;
  if (length <= shown) TrackView_SetVisibleRange(timeline, start, shown, 0);
  else TrackView_SetVisibleRange(timeline, start, length, 0);
  return S_OK;
}

// The project's frame rate: the active video context's.
HRESULT ProjectRate(double* rate) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  *rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  // A rate of zero or less is turned into a failure here, so Convert never calculates with it.
  return *rate > 0 ? S_OK : E_FAIL;
}

// One body serves both directions, with the id choosing between them; either one fails when there
// is no project or no usable frame rate.
HRESULT Convert(DISPID id, const ScriptArgs& args, VARIANT* result) {
  int64_t value = 0;
  double rate = 0;
  HRESULT hr = args.Int64(0, &value);
  if (SUCCEEDED(hr)) hr = ProjectRate(&rate);
  if (FAILED(hr)) return hr;
  return ScriptResult_Int64(result, id == kTimeToFrames ? TimeToFrame(value, rate) : FrameToTime(value, rate));
}

// The project's time format with the script's format code in place of its
// own (code 0 or one without a format: the project's own).
HRESULT TimeFormatOf(const ScriptArgs& args, UINT index, QZTIMESETTINGS* format) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  *format = project->time;
  LONG code = 0;
  if (args.Has(index)) {
    const HRESULT hr = args.Long(index, &code);
    if (FAILED(hr)) return hr;
  }
  // The caller's copy is changed, never the project's settings, and only in its format field. An
  // unknown code is no error: it gives -1 and leaves the project's own format standing.
  const int32_t ruler = ScriptTimeFormat_RulerCode(code);
  if (ruler >= 0) format->timeFormat = ruler;
  return S_OK;
}

// The format argument comes second in both directions and is settled first, so a missing project
// is reported before the time or text is read.
HRESULT TimeText(DISPID id, const ScriptArgs& args, VARIANT* result) {
  QZTIMESETTINGS format{};
  HRESULT hr = TimeFormatOf(args, 1, &format);
  if (FAILED(hr)) return hr;
  if (id == kTimeToText) {
    int64_t time = 0;
    if (FAILED(hr = args.Int64(0, &time))) return hr;
    wchar_t text[kTimeTextChars] = {};
    // A return of 0 from the formatter is taken as failure, so the script gets an error and not an
    // empty text.
    if (QzNanoTimeToText(&format, time, text, kTimeTextChars) == 0) return E_FAIL;
    return ScriptResult_Text(result, text);
  }
  std::wstring text;
  if (FAILED(hr = ScriptArgs_CutText(args, 0, &text))) return hr;
  int64_t time = 0;
  // The parser's own error code goes back to the script unchanged.
  if (FAILED(hr = QzTextToNanoTime(&format, text.c_str(), &time))) return hr;
  return ScriptResult_Int64(result, time);
}

}  // namespace

// The table has 18 entries, so codes 1 to 17 are known: 6 gives kTimeFormatMeasures, while 0, 18
// and negative codes give -1.
int32_t ScriptTimeFormat_RulerCode(LONG scriptCode) {
  const LONG known = static_cast<LONG>(sizeof(kScriptTimeFormats) / sizeof(kScriptTimeFormats[0]));
  return scriptCode > 0 && scriptCode < known ? kScriptTimeFormats[scriptCode] : -1;
}

// The search starts at 1 to pass over the -1 placeholder. A ruler code without a script code gives
// 0, which ScriptTimeFormat_RulerCode turns back into -1.
LONG ScriptTimeFormat_ScriptCode(int32_t rulerCode) {
  const LONG known = static_cast<LONG>(sizeof(kScriptTimeFormats) / sizeof(kScriptTimeFormats[0]));
  for (LONG code = 1; code < known; ++code)
    if (kScriptTimeFormats[code] == rulerCode) return code;
  return 0;
}

// Without a main timeline the answer is false, not an error.
bool ScriptRootView_TimelinePlaying() {
  TrackViewContext* timeline = MainTimeline();
  return timeline && TrackView_IsPlaying(timeline) != 0;
}

// Does nothing when there is no main timeline. ScriptSnapshot_Save calls it before it moves the
// cursor to the frame it wants.
void ScriptRootView_StopTimeline() {
  if (TrackViewContext* timeline = MainTimeline()) TrackView_HostStop(timeline, 0);
}

HRESULT ScriptRootView_PostCommand(UINT command) { return Post(command); }

// The table is static and stays owned here; the caller must not free it.
const ScriptMember* ScriptRootView_Members(int* count) {
  *count = static_cast<int>(sizeof(kRootViewMembers) / sizeof(kRootViewMembers[0]));
  return kRootViewMembers;
}

// Works in stages: posted commands first, then members that do without a timeline, then those that
// need one. A case moved from the first switch to the second would start to fail with E_UNEXPECTED
// whenever no main timeline exists.
HRESULT ScriptRootView_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  for (const PostedCommand& posted : kPostedCommands)
    if (posted.member == id) return put ? DISP_E_MEMBERNOTFOUND : Post(posted.command);
  switch (id) {
    case kPostCommand: {
      LONG command = 0;
      const HRESULT hr = args.Long(0, &command);
      if (FAILED(hr)) return hr;
      // Post keeps just the low 16 bits, so without this check 65537 would go out as command 1.
      if (command <= 0 || command > 0xFFFF) return E_INVALIDARG;
      return Post(static_cast<UINT>(command));
    }
    case kTimeToFrames:
    case kFramesToTime:
      return Convert(id, args, result);
    case kTimeToText:
    case kTextToTime:
      return put ? DISP_E_MEMBERNOTFOUND : TimeText(id, args, result);
    case kPostNamedCommand:
      return put ? DISP_E_MEMBERNOTFOUND : PostNamedCommand(args);
    case kRegisterCommand:
      return put ? DISP_E_MEMBERNOTFOUND : RegisterNamedCommand(args);
    case kAudioFxBypassed: {
      // The mix-wide bypass of audio effects; a change goes through the
      // Options menu's command, as the user switches it.
      if (!ScriptPath_CurrentProject()) return E_FAIL;
      const bool now = HostMixer_IsFxBypassed() != FALSE;
      if (!put) return ScriptResult_Bool(result, now);
      bool on = false;
      const HRESULT hr = args.Bool(0, &on);
      if (FAILED(hr)) return hr;
      // The command carries no on or off value, so it is posted only when the wanted state differs
      // from the present one.
      return on == now ? S_OK : Post(CMD_OPTIONS_BYPASS_ALL_AUDIO_FX);
    }
    default:
      break;
  }
  // Everything below works on the timeline; without one, even an id that no case knows gets
  // E_UNEXPECTED instead of DISP_E_MEMBERNOTFOUND.
  TrackViewContext* timeline = MainTimeline();
  if (!timeline) return E_UNEXPECTED;
  switch (id) {
    case kCursor: {
      if (!put) return ScriptResult_Int64(result, TrackView_GetCursorTime(timeline));
      int64_t time = 0;
      const HRESULT hr = args.Int64(0, &time);
      if (FAILED(hr)) return hr;
      if (time < 0) return E_INVALIDARG;
      TrackView_MoveCursor(timeline, time, kSelectNoHistory);
      return S_OK;
    }
    case kPlayPosition:
      return put ? DISP_E_MEMBERNOTFOUND : ScriptResult_Int64(result, TrackView_GetPositionForDisplay(timeline, nullptr));
    case kSelectionStart:
    case kSelectionLength: {
      if (put) return DISP_E_MEMBERNOTFOUND;
      int64_t start = 0, length = 0;
      TrackView_GetSelection(timeline, &start, &length);
      return ScriptResult_Int64(result, id == kSelectionStart ? start : length);
    }
    case kSetSelection:
      return SetSelection(timeline, args);
    case kLoopOn: {
      if (!put) return ScriptResult_Bool(result, TrackView_IsLoopOn(timeline) != 0);
      bool on = false;
      const HRESULT hr = args.Bool(0, &on);
      if (FAILED(hr)) return hr;
      // The timeline offers a toggle here, not a setter: calling it when the state already matches
      // would switch looping the wrong way.
      if (on != (TrackView_IsLoopOn(timeline) != 0)) TrackView_ToggleLoop(timeline);
      return S_OK;
    }
    case kIsPlaying:
      return ScriptResult_Bool(result, TrackView_IsPlaying(timeline) != 0);
    case kRefreshViews:
      TrackView_InvalidateAll(timeline, 1);
      return S_OK;
    case kLoopStart:
    case kLoopLength:
      if (put) return DISP_E_MEMBERNOTFOUND;
      // Read straight from the timeline whether or not looping is switched on.
      return ScriptResult_Int64(result, id == kLoopStart ? timeline->loopStart : timeline->loopLength);
    case kSetLoopRegion: {
      int64_t start = 0, length = 0;
      HRESULT hr = args.Int64(0, &start);
      if (SUCCEEDED(hr)) hr = args.Int64(1, &length);
      if (FAILED(hr)) return hr;
      // Unlike SetSelection there is no mode, so both values are always the script's own and
      // neither may be negative.
      if (start < 0 || length < 0) return E_INVALIDARG;
      TrackView_SetLoopRegion(timeline, start, length);
      return S_OK;
    }
    case kShowCursor: {
      bool centre = false;
      // The argument is optional and counts as false when left out. Whatever error the conversion
      // gives, the script sees DISP_E_TYPEMISMATCH.
      if (args.Has(0) && FAILED(args.Bool(0, &centre))) return DISP_E_TYPEMISMATCH;
      TrackView_EnsureCursorVisible(timeline, centre ? 1 : 0);
      return S_OK;
    }
    case kZoomToSelection:
      TrackView_ZoomToSelection(timeline);
      return S_OK;
    case kShowRange:
      return put ? DISP_E_MEMBERNOTFOUND : ShowRange(timeline, args);
    case kVisibleStart:
    case kVisibleLength:
      if (put) return DISP_E_MEMBERNOTFOUND;
      // The length is the same visibleDuration that ShowRange keeps when it scrolls without
      // changing the zoom.
      return ScriptResult_Int64(result, id == kVisibleStart ? timeline->visibleStart : timeline->visibleDuration);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
