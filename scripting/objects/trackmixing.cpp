/*
 * Reads and writes a track's mix and compositing values for scripts. ScriptTrackMixing_Call gets a
 * track the caller has already found, refuses assignments to read-only members and passes the rest
 * on by kind: automation values and modes, phase, fade colours, bus routing, nesting and
 * compositing mode. The writing helpers check track type and arguments first, then open a
 * ScriptProjectChange, record undo and write. They set changed after a write, and the caller sends
 * the notice. Two further functions convert between script compositing codes and internal modes.
 */
#include "scripting/objects/trackmixing.h"

#include <iterator>

#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/automation/pan.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/scripting/motionscripting.h"
#include "scripting/objects/envelope.h"
#include "scripting/packedcolour.h"
#include "scripting/paths.h"

namespace {

// The ids run without a gap and match the rows of kTrackMixingMembers in number. An id added here
// without a row there would leave the last id outside the range that ScriptTrackMixing_Owns
// computes.
enum : DISPID {
  kMute = kScriptTrackMixingFirstId,
  kLevel,
  kPan,
  kPhaseInvert,
  kArmed,
  kAutomationMode,
  kAutomationWriteMode,
  kCompositeLevel,
  kMotionBlurBypass,
  kCompositingMode,
  kSetCompositingMode,
  kIsCompositingParent,
  kCompositingChild,
  kNestingLevel,
  kTopFadeColor,
  kBottomFadeColor,
  kSetNestingLevel,
  kPanValue3,
  kPanValue3Word,
  kFrontBackTrim,
  kCentreTrim,
  kOutputBus,
};

constexpr ScriptMember kTrackMixingMembers[] = {
    {L"Mute", kMute},
    {L"Level", kLevel},
    {L"Pan", kPan},
    {L"PhaseInvert", kPhaseInvert},
    {L"Armed", kArmed},
    {L"AutomationMode", kAutomationMode},
    {L"AutomationWriteMode", kAutomationWriteMode},
    {L"CompositeLevel", kCompositeLevel},
    {L"MotionBlurBypass", kMotionBlurBypass},
    {L"CompositingMode", kCompositingMode},
    {L"SetCompositingMode", kSetCompositingMode},
    {L"IsCompositingParent", kIsCompositingParent},
    {L"CompositingChild", kCompositingChild},
    {L"NestingLevel", kNestingLevel},
    {L"TopFadeColor", kTopFadeColor},
    {L"BottomFadeColor", kBottomFadeColor},
    {L"SetNestingLevel", kSetNestingLevel},
    {L"Parameter3", kPanValue3},
    {L"Parameter3Word", kPanValue3Word},
    {L"Parameter6", kFrontBackTrim},
    {L"Parameter8", kCentreTrim},
    {L"OutputBus", kOutputBus},
};

constexpr int32_t kScriptWriteKind = 8;     // how a script's write reaches the automation (as a control surface's)
// Writing goes through this switch number and reading through the mask kMotionBlurBypassBit, so
// the two constants have to mean the same switch.
constexpr int kMotionBlurSwitch = 6;        // the video switch kind of the motion-blur bypass
constexpr uint32_t kMotionBlurBypassBit = 0x100;
constexpr uint32_t kCompositingChildBit = 0x20;
constexpr uint32_t kCompositingParentBit = 0x40;
constexpr int32_t kMaxAutomationMode = 2;   // 0 off, 1 read, 2 write
constexpr int32_t kMaxWriteMode = 1;        // 0 touch, 1 latch
constexpr int32_t kCompositorMode = -1;     // a compositor plug-in's block
// Setting and reading number the colours differently: the top colour is kind 3 but slot 1, the
// bottom one kind 4 but slot 2.
constexpr int kTopFadeColourKind = 3;       // the colour kinds of Track_SetVideoColour
constexpr int kBottomFadeColourKind = 4;
constexpr int kTopFadeColourSlot = 1;       // their places in the track's colours
constexpr int kBottomFadeColourSlot = 2;

// Script codes 1 to 6 and the internal modes they stand for.
struct ModeRow {
  LONG code;
  int32_t mode;
};
// Codes and modes share no order, so both directions search the rows: code 3 gives mode 12, and
// mode 1 gives code 4. No row may use mode 0 or -1, which stand for an unknown code and for a
// compositor plug-in.
constexpr ModeRow kModes[] = {{1, 1000}, {2, 4}, {3, 12}, {4, 1}, {5, 2}, {6, 3}};

// Codes 7 to 16: the compositor plug-ins, in code order.
constexpr GUID kCompositors[] = {
    {0x41BBF5A0, 0x1A37, 0x41D9, {0xBA, 0x9E, 0xE9, 0xDD, 0x0B, 0x01, 0xDE, 0xC9}},
    {0xFF881323, 0x40AF, 0x4AB7, {0xB6, 0x79, 0x3B, 0xAB, 0x8E, 0x8F, 0x33, 0xFB}},
    {0x4D6F7103, 0x7B51, 0x427E, {0x89, 0x4A, 0xD1, 0x96, 0x81, 0x73, 0x4F, 0x4D}},
    {0x7D97A03F, 0xD482, 0x432E, {0x96, 0x7C, 0x58, 0xA6, 0x81, 0x5B, 0x68, 0x53}},
    {0xC7DCB7E6, 0x0C7B, 0x4E33, {0xBB, 0x7D, 0x7B, 0x09, 0xF9, 0x52, 0xB5, 0x9B}},
    {0xF7382D2C, 0xFDC9, 0x4E71, {0x8A, 0xB2, 0x91, 0x4D, 0x41, 0x5A, 0x84, 0x54}},
    {0x12189503, 0x4141, 0x474D, {0x91, 0xB9, 0x3D, 0x89, 0xF3, 0x2C, 0x49, 0x23}},
    {0x3E85B55C, 0xE5ED, 0x4CF0, {0xBE, 0xFA, 0xCE, 0x65, 0x39, 0x15, 0x14, 0x85}},
    {0xC8C5F00A, 0xEA00, 0x429D, {0x86, 0x11, 0x9B, 0x07, 0xE9, 0x06, 0x92, 0xD1}},
    {0x7826F660, 0x88F0, 0x4E70, {0x8D, 0x41, 0x08, 0xBF, 0x0E, 0xE7, 0x99, 0x92}},
};
// A compositor's code is its position in kCompositors plus 7, so moving or inserting a row there
// renumbers the codes scripts use.
constexpr LONG kFirstCompositorCode = 7;

// The track values the members read and write, by the automation
// interface's value numbers (the track's own fields, not the envelopes').
constexpr int32_t kLevelValue = 2;           // audio.volume, 1.0 unity gain
constexpr int32_t kPanValue = 4;             // 0 the centre
constexpr int32_t kPanAutomatedValue = 3;    // the pan's own value (its word: the value's record state)
constexpr int32_t kFrontBackTrimValue = 6;   // the surround front/back trim, 0 by default
constexpr int32_t kCentreTrimValue = 8;      // the surround centre trim, 1.0 by default
constexpr int32_t kMuteValue = 20;           // 1.0 muted
constexpr int32_t kCompositeLevelValue = 22;  // 1.0 opaque

// Maps a member to its value number. Parameter3 and Parameter3Word share number 3 and differ in
// how Parameter treats it. The default is the composite level, so a new member sent to Parameter
// needs its own case or it would read and write that value.
int32_t ParamOf(DISPID id) {
  switch (id) {
    case kMute:
      return kMuteValue;
    case kLevel:
      return kLevelValue;
    case kPan:
      return kPanValue;
    case kPanValue3:
    case kPanValue3Word:
      return kPanAutomatedValue;
    case kFrontBackTrim:
      return kFrontBackTrimValue;
    case kCentreTrim:
      return kCentreTrimValue;
    default:
      return kCompositeLevelValue;
  }
}

// Lists the members that cannot be assigned: plain reads, plus the two Set calls, which take their
// new value as an argument. The test runs before a helper is chosen, which is why SetNestingLevel
// and SetCompositingMode need no flags.
bool ReadOnly(DISPID id) {
  return id == kArmed || id == kIsCompositingParent || id == kCompositingChild || id == kNestingLevel ||
         id == kSetCompositingMode || id == kCompositingMode || id == kSetNestingLevel;
}

// Reads or writes one automation value. Track type, automation and argument are settled before the
// change is opened, so a call refused for any of them records no undo.
HRESULT Parameter(QZTRACK* track, DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  const bool video = id == kCompositeLevel;
  // CompositeLevel needs a video track and the other members one that is not video, so Mute on a
  // video track fails here.
  if ((track->type == QZTRACK_VIDEO) != video) return E_FAIL;
  CAutomationInterface* automation = track->automation;
  if (!automation) return E_FAIL;
  const int32_t param = ParamOf(id);
  if (flags != DISPATCH_PROPERTYPUT) {
    // The word of a value is the first word of its record.
    if (id == kPanValue3Word) return ScriptResult_Long(result, automation->GetParamType(param, 0));
    const float value = automation->GetValueAtCursor(param, 0);
    // Mute is a float in the automation and a Boolean to scripts: 0.0 reads false and anything
    // else true, while a write stores 1.0 or 0.0.
    if (id == kMute) return ScriptResult_Bool(result, value != 0.0f);
    return ScriptResult_Double(result, value);
  }
  float value = 0.0f;
  if (id == kPanValue3Word) {
    // The whole number is written as the value itself.
    LONG word = 0;
    const HRESULT hr = args.Long(1, &word);
    if (FAILED(hr)) return hr;
    // Takes the same path as Parameter3 from here on, so a word of 2 is written as 2.0.
    value = static_cast<float>(word);
  } else if (id == kMute) {
    bool on = false;
    const HRESULT hr = args.Bool(1, &on);
    if (FAILED(hr)) return hr;
    value = on ? 1.0f : 0.0f;
  } else {
    double in = 0.0;
    const HRESULT hr = args.Double(1, &in);
    if (FAILED(hr)) return hr;
    // NaN is the one value that differs from itself; it is stopped before a change is opened.
    if (in != in) return E_INVALIDARG;  // NaN
    value = static_cast<float>(in);
  }
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordTrack(change.Project(), track, video ? kUndoKindVideoTrackData : kUndoKindAudioTrackData, 0);
  const HRESULT hr = automation->SetValueAtCursor(param, 0, kScriptWriteKind, value, FALSE);
  if (FAILED(hr)) return hr;
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  *changed = true;
  return S_OK;
}

// Covers both the automation mode and the write mode, for audio and video tracks. The member id
// picks the getter, the limit and the setter.
HRESULT Mode(QZTRACK* track, DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  CAutomationInterface* automation = track->automation;
  if (!automation) return E_FAIL;
  const bool write = id == kAutomationWriteMode;
  if (flags != DISPATCH_PROPERTYPUT) {
    return ScriptResult_Long(result, write ? automation->GetWriteMode() : automation->GetAutomationMode());
  }
  LONG mode = 0;
  const HRESULT read = args.Long(1, &mode);
  if (FAILED(read)) return read;
  // The limit depends on the member: 2 is accepted for AutomationMode and refused for
  // AutomationWriteMode.
  if (mode < 0 || mode > (write ? kMaxWriteMode : kMaxAutomationMode)) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordTrack(change.Project(), track,
                  track->type == QZTRACK_VIDEO ? kUndoKindVideoTrackData : kUndoKindAudioTrackData, 0);
  const HRESULT hr = write ? automation->SetWriteMode(mode, FALSE) : automation->SetAutomationState(mode, FALSE);
  if (FAILED(hr)) return hr;
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  *changed = true;
  return S_OK;
}

HRESULT PhaseInvert(QZTRACK* track, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  if (track->type != QZTRACK_AUDIO) return E_FAIL;
  // Phase is the lowest bit of monitorPhase and the others are masked off, so a word of 2 reads
  // false and 3 reads true.
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Bool(result, (track->audio.monitorPhase & 1) != 0);
  bool on = false;
  HRESULT hr = args.Bool(1, &on);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordTrack(change.Project(), track, kUndoKindAudioTrackData, 0);
  if (FAILED(hr = Track_SetPhaseInvert(track, on ? TRUE : FALSE))) return hr;
  Project_SetChanged(change.Project(), QZCHANGE_TRACK_FLAGS);
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  *changed = true;
  return S_OK;
}

HRESULT MotionBlurBypass(QZTRACK* track, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  if (track->type != QZTRACK_VIDEO) return E_FAIL;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Bool(result, (track->video.switches & kMotionBlurBypassBit) != 0);
  bool on = false;
  HRESULT hr = args.Bool(1, &on);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordTrack(change.Project(), track, kUndoKindVideoTrackData, 0);
  if (FAILED(hr = Track_SetVideoSwitch(change.Project(), track, kMotionBlurSwitch, on ? TRUE : FALSE))) return hr;
  *changed = true;
  return S_OK;
}

// The colour a video track fades to at the top or bottom of its fade envelope.
HRESULT FadeColour(QZTRACK* track, DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  if (track->type != QZTRACK_VIDEO) return E_FAIL;
  const bool top = id == kTopFadeColor;
  const QZCOLOR4& stored = track->video.colors[top ? kTopFadeColourSlot : kBottomFadeColourSlot];
  // Returned in 64 bits because a packed colour fills 32: 0xFF000000 is 4278190080, more than a
  // LONG can hold.
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Int64(result, ScriptColour_Pack(stored.c));
  int64_t packed = 0;
  HRESULT hr = args.Int64(1, &packed);
  if (FAILED(hr)) return hr;
  // The cast below keeps 32 bits, so a negative or larger number would turn into some other colour
  // if it were let through.
  if (packed < 0 || packed > UINT32_MAX) return E_INVALIDARG;
  float colour[4];
  ScriptColour_Unpack(static_cast<uint32_t>(packed), colour);
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordTrack(change.Project(), track, kUndoKindVideoTrackData, 0);
  hr = Track_SetVideoColour(change.Project(), track, top ? kTopFadeColourKind : kBottomFadeColourKind, colour);
  if (FAILED(hr)) return hr;
  // An unchanged colour changes nothing and still reports the call.
  *changed = true;
  return S_OK;
}

// The bus an audio track feeds, by the bus object's numbers (-1 the
// master, 0 the first bus); a video track feeds the video bus (-2). The
// track's output word is 0 for the master and n for the n-th bus.
HRESULT OutputBus(QZTRACK* track, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  // A video track answers the read alone; a write falls through to the next test and fails.
  if (track->type == QZTRACK_VIDEO && flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, kScriptVideoBus);
  if (track->type != QZTRACK_AUDIO) return E_FAIL;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (flags != DISPATCH_PROPERTYPUT) {
    const int32_t output = track->audio.outputSelection;
    // With three buses, words 1 to 3 read as 0 to 2. Word 0, and any word outside the present
    // buses, reads as the master.
    const bool toBus = output >= 1 && output <= Project_GetBusCount(project);
    return ScriptResult_Long(result, toBus ? output - 1 : kScriptMasterBus);
  }
  LONG bus = 0;
  HRESULT hr = args.Long(1, &bus);
  if (FAILED(hr)) return hr;
  // With three buses, -1 to 2 are accepted and become the words 0 to 3 below. The video bus, -2,
  // is refused.
  if (bus < kScriptMasterBus || bus >= Project_GetBusCount(project)) return E_INVALIDARG;
  const int32_t output = bus + 1;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // The output is already the one asked for: a success with changed still false, so no undo is
  // recorded and no notice follows.
  if (track->audio.outputSelection == output) return S_OK;
  // The pan envelopes change their kind when the track leaves or joins a surround master.
  UndoRecordTrack(change.Project(), track, kUndoKindTrackSettings, 0);
  UndoRecordTrack(change.Project(), track, kUndoKindEnvelopes, 0);
  const QZAUDIOPROPS* props = change.Project()->audioProps;
  const bool surround = props && props->masterBusMode == kMasterModeSurround;
  // before and after tell whether the track feeds a surround master on either side of the write,
  // so before has to be taken first. Going from the master to bus 0 gives true, then false, and
  // converts the pan; going from bus 0 to bus 1 gives false twice and leaves it alone.
  const bool before = surround && track->audio.outputSelection == 0;
  track->audio.outputSelection = output;
  const bool after = surround && output == 0;
  if (before != after && FAILED(hr = Project_ConvertPanToSurround(change.Project()))) return hr;
  Project_SetChanged(change.Project(), QZCHANGE_BUS_SETTING | QZCHANGE_TRACK_FLAGS);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskOutput, track);
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  *changed = true;
  return S_OK;
}

// SetNestingLevel(track, level): the level stored, or S_FALSE and the level
// kept when it is negative or more than one deeper than the nearest video
// track above (a video track with none above stays at 0).
HRESULT SetNestingLevel(QZTRACK* track, const ScriptArgs& args, VARIANT* result, bool* changed) {
  LONG level = 0;
  HRESULT hr = args.Long(1, &level);
  if (FAILED(hr)) return hr;
  if (track->type != QZTRACK_VIDEO) return E_FAIL;
  const int32_t now = track->video.compositingLevel;
  // Asking for the present level succeeds without the limit test, the undo records or a notice.
  if (level == now) return ScriptResult_Long(result, now);
  QZPROJECT* project = ScriptPath_CurrentProject();
  int32_t deepest = 0;  // the deepest level the track may take
  bool above = false;
  // Walks up from the track just above, passes over tracks that are not video and stops at the
  // first that is. If that one has level 1, deepest becomes 2 and levels 0 to 2 are allowed; with
  // none above, 0 is the sole choice.
  for (int i = Project_FindTrackIndex(project, track) - 1; i >= 0 && !above; --i) {
    const QZTRACK* other = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (other->type != QZTRACK_VIDEO) continue;
    deepest = other->video.compositingLevel + 1;
    above = true;
  }
  if (level < 0 || level > deepest) {
    // The level in force goes back along with S_FALSE, and changed stays false.
    ScriptResult_Long(result, now);
    return S_FALSE;
  }
  {
    ScriptProjectChange change;
    if (FAILED(change.Result())) return change.Result();
    // The levels decide every video track's parent and child switches: all are recorded.
    for (int i = 0; ScriptPath_UndoOpen(project) && i < project->tracks->count; ++i) {
      QZTRACK* other = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (other->type == QZTRACK_VIDEO) UndoRecordTrack(project, other, kUndoKindVideoTrackData, 0);
    }
    // Written after the loop, so that the undo records hold the old levels.
    track->video.compositingLevel = level;
    Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  }
  // Has to follow the write, because the parent and child switches are worked out from the levels.
  // The scope above has ended by now, and with it the change object.
  Project_UpdateCompositingHierarchy(project);
  RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
  *changed = true;
  // Read back from the track after the update instead of echoing the argument.
  return ScriptResult_Long(result, track->video.compositingLevel);
}

// SetCompositingMode(track, code, confirm, parent): S_FALSE when the user
// declined the question about the keyframes the switch loses.
HRESULT SetCompositingMode(QZTRACK* track, const ScriptArgs& args, bool* changed) {
  LONG code = 0;
  bool confirm = false, parent = false;
  HRESULT hr = args.Long(1, &code);
  // Both flags may be left out and then mean false. Once one argument fails, the later ones are
  // not read and that failure is returned.
  if (SUCCEEDED(hr) && args.Has(2)) hr = args.Bool(2, &confirm);
  if (SUCCEEDED(hr) && args.Has(3)) hr = args.Bool(3, &parent);
  if (FAILED(hr)) return hr;
  // Asking for the parent mode of a track that is no compositing parent, or is not video at all,
  // gives E_ACCESSDENIED. The type test after it therefore decides just the calls for the track's
  // own mode.
  if (parent && (track->type != QZTRACK_VIDEO || !(track->video.switches & kCompositingParentBit))) {
    return E_ACCESSDENIED;
  }
  if (track->type != QZTRACK_VIDEO) return E_FAIL;
  GUID compositor{};
  const int32_t mode = ScriptCompositing_InternalMode(code, &compositor);
  // No row of the table uses mode 0, so it can stand for an unknown code.
  if (!mode) return E_INVALIDARG;
  QZPROJECT* project = ScriptPath_CurrentProject();
  IQzScriptTrackMotion* motion = nullptr;
  // Once this has succeeded, no step returns before the Release below; failures are carried along
  // in hr.
  if (FAILED(hr = TrackMotionScript_Create(project, Project_FindTrackIndex(project, track), &motion))) return hr;
  {
    // This short change serves to record the track's undo data. The braces end it before the
    // motion call.
    ScriptProjectChange change;
    hr = change.Result();
    if (SUCCEEDED(hr)) UndoRecordTrack(change.Project(), track, kUndoKindVideoTrackData, 0);
  }
  // The motion subsystem takes the lock itself, and may ask the user first.
  if (SUCCEEDED(hr)) hr = motion->SetCompositingMode(parent ? 1 : 0, mode, mode == kCompositorMode ? &compositor : nullptr,
                                                     confirm ? 1 : 0);
  motion->Release();
  // Compared with S_OK exactly, because S_FALSE would pass SUCCEEDED although the user declined
  // and the mode was kept.
  if (hr == S_OK) {
    Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
    *changed = true;
  }
  return hr;
}

}  // namespace

// Turns a script code into an internal mode and fills compositor for plug-in codes, leaving it
// zeroed for others. Code 2 gives mode 4; code 7 gives -1 with the first GUID and code 16 gives -1
// with the last; 0 and 17 lie outside both tables and give 0.
int32_t ScriptCompositing_InternalMode(LONG code, GUID* compositor) {
  *compositor = GUID{};
  for (const ModeRow& row : kModes) {
    if (row.code == code) return row.mode;
  }
  const LONG index = code - kFirstCompositorCode;
  if (index < 0 || index >= static_cast<LONG>(std::size(kCompositors))) return 0;
  *compositor = kCompositors[index];
  return kCompositorMode;
}

// The way back from a stored mode to a script code: mode 12 gives 3, and mode -1 with the fourth
// GUID gives 7 + 3 = 10. A mode or compositor found in neither table gives 0.
LONG ScriptCompositing_ScriptCode(int32_t mode, const GUID& compositor) {
  for (const ModeRow& row : kModes) {
    if (row.mode == mode) return row.code;
  }
  if (mode == kCompositorMode) {
    for (size_t i = 0; i < std::size(kCompositors); ++i) {
      if (IsEqualGUID(kCompositors[i], compositor)) return kFirstCompositorCode + static_cast<LONG>(i);
    }
  }
  return 0;
}

const ScriptMember* ScriptTrackMixing_Members(int* count) {
  *count = static_cast<int>(std::size(kTrackMixingMembers));
  return kTrackMixingMembers;
}

bool ScriptTrackMixing_Owns(DISPID id) {
  return id >= kScriptTrackMixingFirstId && id < kScriptTrackMixingFirstId + static_cast<DISPID>(std::size(kTrackMixingMembers));
}

// track must not be null, since the helpers use it at once. changed starts out false and is set
// only after a write, so reads and refused calls leave it false.
HRESULT ScriptTrackMixing_Call(QZTRACK* track, DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result,
                               bool* changed) {
  *changed = false;
  if (flags == DISPATCH_PROPERTYPUT && ReadOnly(id)) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kMute:
    case kLevel:
    case kPan:
    case kPanValue3:
    case kPanValue3Word:
    case kFrontBackTrim:
    case kCentreTrim:
    case kCompositeLevel:
      return Parameter(track, id, flags, args, result, changed);
    case kAutomationMode:
    case kAutomationWriteMode:
      return Mode(track, id, flags, args, result, changed);
    case kPhaseInvert:
      return PhaseInvert(track, flags, args, result, changed);
    case kArmed:
      if (track->type != QZTRACK_AUDIO) return E_FAIL;
      return ScriptResult_Bool(result, (track->flags & QZTRACK_F_ARMED) != 0);
    case kMotionBlurBypass:
      return MotionBlurBypass(track, flags, args, result, changed);
    case kSetCompositingMode:
      return SetCompositingMode(track, args, changed);
    case kCompositingMode: {
      if (track->type != QZTRACK_VIDEO) return E_FAIL;
      bool parent = false;
      // Without the argument the track's own mode is read.
      if (args.Has(1)) {
        const HRESULT hr = args.Bool(1, &parent);
        if (FAILED(hr)) return hr;
      }
      // The parent mode of a track that is no compositing parent reads 0.
      if (parent && !(track->video.switches & kCompositingParentBit)) return ScriptResult_Long(result, 0);
      // Block 0 holds the track's own mode and block 1 the parent mode, the same 0 and 1 that
      // SetCompositingMode passes to the motion object.
      const QZCOMPOSITINGBLOCK& block = track->video.blocks[parent ? 1 : 0];
      return ScriptResult_Long(result, ScriptCompositing_ScriptCode(block.mode, block.compositor));
    }
    case kIsCompositingParent:
    case kCompositingChild:
      if (track->type != QZTRACK_VIDEO) return E_FAIL;
      return ScriptResult_Bool(
          result, (track->video.switches & (id == kIsCompositingParent ? kCompositingParentBit : kCompositingChildBit)) != 0);
    case kNestingLevel:
      if (track->type != QZTRACK_VIDEO) return E_FAIL;
      return ScriptResult_Long(result, track->video.compositingLevel);
    case kSetNestingLevel:
      return SetNestingLevel(track, args, result, changed);
    case kTopFadeColor:
    case kBottomFadeColor:
      return FadeColour(track, id, flags, args, result, changed);
    case kOutputBus:
      return OutputBus(track, flags, args, result, changed);
  }
  return DISP_E_MEMBERNOTFOUND;
}
