// The keys of the track list: focus moves by one track, a page, to the ends
// and by the track's number (two digits typed quickly name tracks 10 to 99),
// the group commands, nudges of the focus track's sliders and the numeric
// keypad on its pan control.
#include "timeline/headers/tracklistfocus.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcontrolchange.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewinput.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keydefaults.h"
#include "ui/keymap/keytranslate.h"

namespace {

// Key commands of the track list's key tables.
enum : UINT {
  kKeyFirstDigit = CMD_TRACK_VIEW_TRACK_CURSOR_TO_0,  // '0' ... '9' through CMD_TRACK_VIEW_TRACK_CURSOR_TO_9
  kKeyUp = CMD_TRACK_VIEW_TRACK_CURSOR_UP, kKeyUpExtend = CMD_TRACK_VIEW_TRACK_CURSOR_UP_EXTEND, kKeyDown = CMD_TRACK_VIEW_TRACK_CURSOR_DOWN, kKeyDownExtend = CMD_TRACK_VIEW_TRACK_CURSOR_DOWN_EXTEND,
  kKeyHome = CMD_TRACK_VIEW_TRACK_CURSOR_HOME, kKeyHomeExtend = CMD_TRACK_VIEW_TRACK_CURSOR_HOME_EXTEND, kKeyEnd = CMD_TRACK_VIEW_TRACK_CURSOR_END, kKeyEndExtend = CMD_TRACK_VIEW_TRACK_CURSOR_END_EXTEND,
  kKeyPageUp = CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_UP, kKeyPageUpExtend = CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_UP_EXTEND, kKeyPageDown = CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_DOWN, kKeyPageDownExtend = CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_DOWN_EXTEND,
  kKeyPanPadFirst = CMD_TRACK_VIEW_TRACK_PAN_NUM_1,  // numeric keypad 1 ... 9 through CMD_TRACK_VIEW_TRACK_PAN_NUM_9
  kKeyPanPadLast = CMD_TRACK_VIEW_TRACK_PAN_NUM_9,
  kKeyFirstControlDown = CMD_TRACK_VIEW_TRACK_VOLUME_DOWN, kKeyFirstControlUp = CMD_TRACK_VIEW_TRACK_VOLUME_UP,
  kKeySecondControlDown = CMD_TRACK_VIEW_TRACK_PAN_LEFT, kKeySecondControlUp = CMD_TRACK_VIEW_TRACK_PAN_RIGHT,
};

// The track 0 typed alone names.
constexpr int kDigitAloneTrack = 10;

// Modifier bits of a key command handed on as the strip's key notification.
constexpr WPARAM kKeyShiftBit = 0x20000;
constexpr WPARAM kKeyCtrlBit = 0x40000;
constexpr WPARAM kKeyAltBit = 0x80000;

bool TrackListKeysHidden(const TrackViewContext* ctx, int index) { return TrackGroup_IsCollapsedMember(ctx->project, index); }

bool ReadLocked(const QZTRACK* track) {
  return TrackControl_ShowsAutomation(track) && track->automation &&
         track->automation->GetAutomationMode() == kAutomationRead;
}

// The tracks above (direction -1) or below (+1) the focus whose rows fit in
// the visible height together, at least one.
int PageOf(TrackViewContext* ctx, int direction) {
  if (TrackView_IsTrackMaximized(ctx)) return 1;
  const int count = TrackView_TrackCount(ctx);
  int index = ctx->focusTrack < 0 ? (direction < 0 ? count : -1) : ctx->focusTrack;
  int64_t room = ctx->verticalExtent;
  int tracks = 0;
  for (index += direction; index >= 0 && index < count; index += direction) {
    if (TrackListKeysHidden(ctx, index)) continue;
    room -= TrackView_RowUnitsAt(ctx, index);
    if (room < 0) break;
    ++tracks;
  }
  return std::max(tracks, 1);
}

const tQZLIST* TrackListBindings() {
  if (const tQZLIST* live = KeyMap_BuiltInList(QZKEYCTX_TRACKLIST)) return live;
  static tQZLIST* factory = nullptr;
  if (!factory && FAILED(KeyMap_CreateDefaultList(g_TrackListDefaults, &factory))) factory = nullptr;
  return factory;
}

// The control the keys of the focus track's first (volume or level) or
// second (pan, or the video multipurpose slider) control change, or
// kNoNudgedControl. An audio track's volume fader and pan control take the
// keys whether or not its header has room to show them (a narrow header
// shows the pop-up fader's button instead); a video track's second control
// only while the header shows slider 2, else its first.
constexpr int32_t kNoNudgedControl = -1;
int32_t NudgedControl(TrackViewContext* ctx, int index, bool second) {
  const HeaderLayout* header = TrackList_HeaderAt(ctx, index);
  if (!header || !header->track) return kNoNudgedControl;
  if (header->track->type == QZTRACK_AUDIO) return second ? kControlPan : kControlVolume;
  const bool slider2Shown = header->slider2.rect.left < header->slider2.rect.right;
  return second && slider2Shown ? header->slider2.control : header->slider1.control;
}

// Numeric keypad keys on the pan control: the keypad's columns are left,
// centre and right.
int32_t PadPan(UINT key) {
  static const int32_t kColumns[3] = {-100, 0, 100};
  return kColumns[(key - kKeyPanPadFirst) % 3];
}

LRESULT PadToPan(TrackViewContext* ctx, UINT key) {
  QZTRACK* track = TrackView_TrackAt(ctx, ctx->focusTrack);
  if (!track || track->type != QZTRACK_AUDIO || ReadLocked(track)) return 0;
  const int32_t pan = NudgedControl(ctx, ctx->focusTrack, true);
  if (pan == kNoNudgedControl) return 0;
  TrackHeader_BeginControlChange(ctx, track, pan);
  TrackHeader_ApplyGangedChange(ctx, track, pan, PadPan(key));
  TrackHeader_EndControlChange(ctx, track, pan);
  return 1;
}

// The group commands as the dispatcher carries them out, for the focus track.
LRESULT GroupCommand(TrackViewContext* ctx, UINT key) {
  QZTRACK* focus = TrackView_TrackAt(ctx, ctx->focusTrack);
  TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], key, 0, focus);
  return 1;
}

// The track of a typed number ('1' then '0' is 10, '0' then '5' is 5; 0 alone
// is track 10); a number past the end is the last track.
void GoToTypedTrack(TrackViewContext* ctx, TrackViewPane*, int digits, bool alone, bool extend) {
  const int number = alone && digits == 0 ? kDigitAloneTrack : digits;
  if (TrackView_TrackCount(ctx) > 0)
    TrackView_SetFocusTrack(ctx, std::max(number, 1) - 1, extend ? kFocusRange : kFocusSelectAlone, TRUE);
}

}  // namespace

void TrackList_FocusByDigit(TrackViewContext* ctx, int digit, BOOL extend) {
  if (!ctx || digit < 0 || digit > 9) return;
  TrackView_OnTypedDigit(ctx, ctx->panes[kPaneTrackList], digit, extend != FALSE, 0, GoToTypedTrack);
}

int TrackList_NudgeFocusControl(TrackViewContext* ctx, int index, BOOL second, BOOL up) {
  QZTRACK* track = TrackView_TrackAt(ctx, index);
  if (!track || ReadLocked(track)) return 0;
  const int32_t control = NudgedControl(ctx, index, second != FALSE);
  if (control == kNoNudgedControl) return 0;
  // One step of the control; selected tracks of the type follow as a gang.
  TrackHeader_OnSlider(ctx, index, control, up ? kSliderStepUp : kSliderStepDown, 0);
  return 1;
}

HRESULT TrackList_RenameGroup(TrackViewContext* ctx, QZTRACK* track) {
  if (!ctx || !track) return E_POINTER;
  const int header = TrackGroup_GetHeaderIndex(ctx->project, Project_FindTrackIndex(ctx->project, track));
  if (header < 0) return E_FAIL;
  TrackList_ScrollTrackIntoView(ctx, header);
  const HeaderLayout* layout = TrackList_HeaderAt(ctx, header);
  if (!layout || layout->groupName.left >= layout->groupName.right) return E_FAIL;
  RECT r = layout->groupName;
  return TrackList_RenameInPlace(ctx, TrackView_TrackAt(ctx, header), &r, TRUE) < 0 ? E_FAIL : S_OK;
}

int TrackList_OnKey(TrackViewContext* ctx, UINT key, BOOL extend) {
  const int count = TrackView_TrackCount(ctx);
  switch (key) {
    case VK_UP: case kKeyUp: case kKeyUpExtend:
      TrackList_MoveFocus(ctx, -1, extend || key == kKeyUpExtend);
      return 1;
    case VK_DOWN: case kKeyDown: case kKeyDownExtend:
      TrackList_MoveFocus(ctx, 1, extend || key == kKeyDownExtend);
      return 1;
    case VK_PRIOR: case kKeyPageUp: case kKeyPageUpExtend:
      TrackList_MoveFocus(ctx, -PageOf(ctx, -1), extend || key == kKeyPageUpExtend);
      return 1;
    case VK_NEXT: case kKeyPageDown: case kKeyPageDownExtend:
      TrackList_MoveFocus(ctx, PageOf(ctx, 1), extend || key == kKeyPageDownExtend);
      return 1;
    case VK_HOME: case kKeyHome: case kKeyHomeExtend:
      if (count) TrackView_SetFocusTrack(ctx, 0, extend || key == kKeyHomeExtend ? kFocusRange : kFocusSelectAlone, TRUE);
      return 1;
    case VK_END: case kKeyEnd: case kKeyEndExtend:
      if (count)
        TrackView_SetFocusTrack(ctx, count - 1, extend || key == kKeyEndExtend ? kFocusRange : kFocusSelectAlone, TRUE);
      return 1;
    case kCmdGroupSelected:
    case kCmdUngroupSelected:
    case kCmdGroupCollapse:
    case kCmdGroupExpand:
      return GroupCommand(ctx, key);
    case kCmdGroupRename:
      if (QZTRACK* focus = TrackView_TrackAt(ctx, ctx->focusTrack)) TrackList_RenameGroup(ctx, focus);
      return 1;
    case kCmdGroupMute:
    case kCmdGroupSolo:
      return 1;
    case kKeyFirstControlDown:
    case kKeyFirstControlUp:
      TrackList_NudgeFocusControl(ctx, ctx->focusTrack, FALSE, key == kKeyFirstControlUp);
      return 1;
    case kKeySecondControlDown:
    case kKeySecondControlUp:
      TrackList_NudgeFocusControl(ctx, ctx->focusTrack, TRUE, key == kKeySecondControlUp);
      return 1;
    case kCmdRenameTrack:
      if (QZTRACK* focus = TrackView_TrackAt(ctx, ctx->focusTrack)) {
        TrackList_ScrollTrackIntoView(ctx, ctx->focusTrack);
        TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdRenameTrack, 0, focus);
      }
      return 1;
    default:
      break;
  }
  if (key >= kKeyPanPadFirst && key <= kKeyPanPadLast) return PadToPan(ctx, key) ? 1 : 0;
  if ((key >= '0' && key <= '9') || (key >= kKeyFirstDigit && key <= kKeyFirstDigit + 9)) {
    TrackList_FocusByDigit(ctx, key >= kKeyFirstDigit ? static_cast<int>(key - kKeyFirstDigit) : static_cast<int>(key - '0'),
                           extend);
    return 1;
  }
  return 0;
}

LRESULT TrackList_OnKeyNotify(TrackViewContext* ctx, UINT code, WPARAM wparam, LPARAM lparam) {
  if (code == kNotifyKeyCommand)
    return TrackList_OnKey(ctx, LOWORD(wparam), (wparam & kKeyShiftBit) != 0);
  const UINT vk = static_cast<UINT>(wparam);
  DWORD prefix = KeyMap_GetPendingChord();
  UINT command = 0;
  int shift = 0, ctrl = 0, alt = 0, repeat = 0;
  const tQZLIST* bindings = TrackListBindings();
  KeyMap_TranslateKey(bindings, vk, lparam, &prefix, &command, &shift, &ctrl, &alt, &repeat);
  if (prefix) {
    // The first key of a chord: the key map waits for the second.
    KeyMap_SetActiveContext(prefix, bindings, ctx->window, nullptr);
    return 1;
  }
  // A key the list binds to nothing comes back as itself; held with Ctrl or
  // Alt it is none of the list's plain keys (Ctrl+Shift+Alt+Down is no Down)
  // but goes to the event area as typed, whose bindings name it (a track
  // height step).
  const bool chorded = command == vk && (ctrl || alt);
  if (command && !chorded && TrackList_OnKey(ctx, command, shift != 0)) return 1;
  if (vk == VK_DELETE) {
    QZTRACK* track = TrackView_TrackAt(ctx, ctx->focusTrack);
    if (track) TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdDeleteTracks, 0, track);
    return track ? 1 : 0;
  }
  if (!command && TrackList_OnKey(ctx, vk, (GetKeyState(VK_SHIFT) & 0x8000) != 0)) return 1;
  // Keys the list does not take are the event area's.
  TrackViewPane* area = ctx->panes[kPaneEventArea];
  if (!area->handlers || !area->handlers->OnNotify) return 0;
  if (command && !chorded) {
    const WPARAM bits = (shift ? kKeyShiftBit : 0) | (ctrl ? kKeyCtrlBit : 0) | (alt ? kKeyAltBit : 0);
    return area->handlers->OnNotify(ctx, area, kNotifyKeyCommand, command | bits, lparam);
  }
  return area->handlers->OnNotify(ctx, area, kNotifyKeyDown, wparam, lparam);
}
