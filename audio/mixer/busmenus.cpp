/*
 * Runs the popup menus of mixer buses and carries out the edits behind them, from surround pan and
 * effects to automation, mute, solo and input levels. A typical menu function builds a menu,
 * tracks it, destroys it, then acts on the chosen command and returns it. Undoable bus edits open
 * a step with BeginBusStep, which records the bus before it is written, and close it with
 * EndBusStep. Change flags and notices to other views follow the edit. No state is kept here
 * between calls: the bus row and mixer strip are looked up through the channel each time.
 */
#include "audio/mixer/busmenus.h"

#include <vector>

#include "audio/mixer/mixertexts.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/outputrouting.h"
#include "audio/transportclient.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "timeline/view/paint/gainlevels.h"

namespace {

constexpr int32_t kMenuSource = 2;
// One bit of the six-bit speaker mask. Used as the whole mask it is what the LFE only command
// sets; within a larger mask it is the bit that Bus_SetSurroundChannelMask carries over.
constexpr uint32_t kLfeOnlyMask = 0x8;
// Mute and solo steps share this operation code.
constexpr int32_t kUndoOpBusMuteSolo = 1093;
// The highest pan type number, used as the upper limit of the range checks. A higher type would
// need this, kPanTypeOrder, the menu texts and the command range extended together.
constexpr int32_t kPanTypeFilm = 5;
// The order the pan types are listed in.
constexpr int32_t kPanTypeOrder[] = {0, 2, 3, 4, 1, 5};
// Control-surface masks of the bus menus.
constexpr uint32_t kMaskPanAutomated = kChangeMaskPan;
constexpr uint32_t kMaskPanTrim = kChangeMaskPan | kChangeMaskAutomationValues;

// By default the lookup asks for a missing row to be created. The selection functions pass FALSE,
// so reading or setting a selection does not ask for one.
STrackViewBusContext* RowOf(QZPROJECT* project, MixerChannel* channel, BOOL create = TRUE) {
  const ChannelComponentFindArgs find{project, channel, kContextBusTrack, create};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

// Null covers both a missing row and a row without automation; callers treat the two alike.
CAutomationInterface* AutomationOf(QZPROJECT* project, MixerChannel* channel) {
  STrackViewBusContext* row = RowOf(project, channel);
  return row ? row->automation : nullptr;
}

// Never asks for a strip to be created. The checked cast gives null when the component found is of
// another class, so callers test the result before touching strip fields.
MixerStrip* StripOf(MixerChannel* channel) {
  const ChannelComponentFindArgs find{nullptr, channel, kContextMixerStrip, FALSE};
  return dynamic_cast<MixerStrip*>(Channel_FindComponent(&find));
}

// Each command is the first id plus the type number, so the listing order can differ from the
// numbering: the second entry is type 2 and sends first + 2. The caller owns the returned menu
// until it attaches it to another. A current type outside 0 to 5 leaves every entry unchecked.
HMENU PanTypeMenu(int32_t current, bool grayed) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (int32_t type : kPanTypeOrder)
    AppendMenuW(menu, MF_STRING | (grayed ? MF_GRAYED : 0), CMD_TRACK_PAN_LAW_FIRST + UINT(type),
                Mixer_Text(IDS_PAN_TYPE_FIRST + UINT(type)));
  if (current >= 0 && current <= kPanTypeFilm)
    CheckMenuRadioItem(menu, CMD_TRACK_PAN_LAW_FIRST, CMD_TRACK_PAN_LAW_LAST, CMD_TRACK_PAN_LAW_FIRST + UINT(current),
                       MF_BYCOMMAND);
  return menu;
}

bool IsBusAutomated(MixerChannel* channel) { return Bus_IsControlAutomated(channel, kContextBusTrack) != FALSE; }

// Opens a step recording the whole bus; true when this call opened it.
bool BeginBusStep(QZPROJECT* project, MixerChannel* channel, int32_t op) {
  // Any result but S_OK gives false: the caller then records nothing and ends no step, but still
  // makes its edit.
  if (!project || UndoBegin(project, op, nullptr) != S_OK) return false;
  UndoRecordMixerBus(project, channel->GetKind(), channel->GetIndex(), kUndoMixerBusWhole);
  return true;
}

// An opened step is ended even when the edit failed, so that begin and end stay paired; only the
// modified mark depends on a change.
void EndBusStep(QZPROJECT* project, bool opened, bool changed) {
  if (!opened) return;
  if (changed) UndoMarkModified(project);
  UndoEnd(project, FALSE);
}

}  // namespace

// ---- pan ----

// The new channel mask; the panner's fourth value starts afresh while the
// position and the centre gain stay as they were.
HRESULT Bus_SetSurroundPanMode(QZPROJECT* project, MixerChannel* channel, uint32_t mask) {
  if (!channel) return E_POINTER;
  // SetPan takes all the values at once, so the current ones are read first and handed back. This
  // function adds no lock, undo step or notice; its callers here put those around it.
  QzMixerPan pan = channel->GetPan();
  const HRESULT hr = channel->SetPan(pan.x, pan.y, pan.depth, pan.center, 0.0f, int32_t(mask), pan.extra);
  (void)project;
  return hr;
}

// Only the low six bits count. A stored mask without any of them falls back on the preference, so
// a valid channel yields 0 only if the preference has none of these bits either.
uint32_t Bus_GetSurroundChannelMask(const MixerChannel* channel) {
  if (!channel) return 0;
  const uint32_t mask = uint32_t(channel->GetPan().mode) & 0x3F;
  return mask ? mask : uint32_t(g_appPrefs.busSurroundMask) & 0x3F;  // the speakers the mix gives such a bus
}

HRESULT Bus_SetSurroundChannelMask(QZPROJECT* project, MixerChannel* channel, uint32_t mask) {
  if (!channel) return E_POINTER;
  const uint32_t old = Bus_GetSurroundChannelMask(channel);
  // The LFE bit of the request is ignored and the old one kept: with an old mask of 0x3F, a
  // request for 0x03 becomes 0x0B; with an old mask of 0x37 it stays 0x03.
  mask = (mask & ~kLfeOnlyMask) | (old & kLfeOnlyMask);
  // Compared after the merge, so a request that differs only in the LFE bit also ends here,
  // without a step or notices.
  if (mask == old) return S_FALSE;
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    const bool step = BeginBusStep(project, channel, kUndoOpBusChannelMask);
    hr = Bus_SetSurroundPanMode(project, channel, mask);
    EndBusStep(project, step, SUCCEEDED(hr));
  }
  // The guard's block has ended, so the notices go out after this function has given up its hold
  // on the project lock.
  Project_SetChanged(project, QZCHANGE_ENVELOPES);
  Channel_NotifyOtherComponents(project, channel, kContextAll, kChannelChangePan);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, channel);
  return hr;
}

UINT Bus_ShowSurroundPanMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen) {
  if (!project || !channel) return 0;
  const bool lfe = Track_IsLfeOnly(channel);
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  AppendMenuW(menu, MF_STRING | (lfe ? MF_GRAYED : 0), CMD_TRACK_SURROUND_PANNER, Mixer_Text(IDS_MENU_SURROUND_PANNER));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, CMD_TRACK_SURROUND_PAN, Mixer_Text(IDS_MENU_SURROUND_PANNING));
  AppendMenuW(menu, MF_STRING, CMD_TRACK_LFE_ONLY, Mixer_Text(IDS_PANNER_LFE_ONLY));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Pan types are offered for a bus that feeds or bypasses the surround master, unless it is LFE
  // only. Otherwise a single grayed entry takes the submenu's place.
  const bool types = !lfe && (Project_BusFeedsSurroundMaster(project, channel) ||
                              Project_BusBypassesSurroundMaster(project, channel));
  if (types) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(PanTypeMenu(channel->Controls().panType, false)),
                         Mixer_Text(IDS_MENU_PAN_TYPE));
  else AppendMenuW(menu, MF_STRING | MF_GRAYED, CMD_TRACK_PAN_TYPE_MENU, Mixer_Text(IDS_MENU_PAN_TYPE));
  CheckMenuRadioItem(menu, CMD_TRACK_SURROUND_PAN, CMD_TRACK_LFE_ONLY, lfe ? CMD_TRACK_LFE_ONLY : CMD_TRACK_SURROUND_PAN,
                     MF_BYCOMMAND);
  if (!lfe) SetMenuDefaultItem(menu, CMD_TRACK_SURROUND_PANNER, FALSE);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  // Destroying a menu also destroys the submenus attached to it, so the pan type popup needs no
  // call of its own.
  DestroyMenu(menu);
  if (chosen == CMD_TRACK_SURROUND_PAN || chosen == CMD_TRACK_LFE_ONLY) {
    // Going back from LFE only takes the mask from the preferences; the mask the bus had before
    // that mode is not remembered.
    const uint32_t mask = chosen == CMD_TRACK_LFE_ONLY ? kLfeOnlyMask : g_appPrefs.busSurroundMask;
    {
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      const bool step = BeginBusStep(project, channel, kUndoOpBusPanType);
      const HRESULT hr = Bus_SetSurroundPanMode(project, channel, mask);
      EndBusStep(project, step, SUCCEEDED(hr));
    }
    Project_SetChanged(project, QZCHANGE_ENVELOPES);
    Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangeSurroundMode);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, channel);
  } else if (chosen == CMD_TRACK_SURROUND_PANNER) {
    MixerWindow_OpenSurroundPanner(channel, window, nullptr, IsBusAutomated(channel));
  } else if (chosen >= CMD_TRACK_PAN_LAW_FIRST && chosen <= CMD_TRACK_PAN_LAW_LAST) {
    // Passes the command id itself, not a type number; Bus_SetPanType subtracts the first id.
    Bus_SetPanType(project, channel, chosen);
  }
  return chosen;
}

UINT Bus_ShowPanTypeMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen) {
  if (!channel) return 0;
  HMENU menu = PanTypeMenu(channel->Controls().panType, false);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  if (menu) DestroyMenu(menu);
  // The return value is the menu's command in every case, so it does not tell the caller whether
  // the type changed: picking the current type returns its command too.
  if (chosen < CMD_TRACK_PAN_LAW_FIRST || chosen > CMD_TRACK_PAN_LAW_LAST) return chosen;
  const int32_t type = int32_t(chosen - CMD_TRACK_PAN_LAW_FIRST);
  if (type == channel->Controls().panType) return chosen;
  Channel_SetPanType(channel, type);
  Project_SetChanged(project, QZCHANGE_ENVELOPES);
  // For a bus that is not automated the mask also reports automation values, as Bus_SetPanType
  // does for every bus.
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, IsBusAutomated(channel) ? kMaskPanAutomated : kMaskPanTrim,
                              channel);
  Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangePanType);
  return chosen;
}

HRESULT Bus_SetPanType(QZPROJECT* project, MixerChannel* channel, UINT command) {
  if (!channel) return E_POINTER;
  // First + 3 gives type 3. A command outside the range is not refused but treated as type 0, so
  // first + 6 selects the first type.
  int32_t type = int32_t(command) - int32_t(CMD_TRACK_PAN_LAW_FIRST);
  if (type < 0 || type > kPanTypeFilm) type = 0;
  if (type == channel->Controls().panType) return S_FALSE;
  const bool step = BeginBusStep(project, channel, kUndoOpBusPanType);
  Channel_SetPanType(channel, type);
  EndBusStep(project, step, true);
  Project_SetChanged(project, QZCHANGE_ENVELOPES);
  Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangePanType);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kMaskPanTrim, channel);
  return S_OK;
}

// ---- effects ----

HRESULT Bus_SetChainBypass(QZPROJECT* project, MixerChannel* channel, BOOL bypass) {
  // A null channel and a channel without an effect chain both give S_FALSE before any undo step is
  // opened.
  auto* graph = channel ? static_cast<CQzAudioGraph*>(channel->GetFxChain()) : nullptr;
  if (!graph) return S_FALSE;
  const bool step = project && UndoBegin(project, Channel_FxOpCode(channel, kChannelFxBypass), nullptr) == S_OK;
  if (step) UndoRecordMixerChannel(project, channel, kUndoChannelFxChain);
  CQzAudioFilterEnum* filters = nullptr;
  int changed = 0;
  if (SUCCEEDED(graph->EnumFilters(&filters)) && filters) {
    IQzAudioFilter* filter = nullptr;
    ULONG fetched = 0;
    while (filters->Next(1, &filter, &fetched) == S_OK && filter) {
      // Position filters are passed over and keep their state. Filters already in the wanted state
      // are skipped too, so they send no notice and do not count as a change.
      if (!filter->IsPositionFilter() && filter->GetBypass() != bypass) {
        filter->SetBypass(bypass);
        ++changed;
        ControlSurface_NotifyChange(kChangeKindFxChain, kChangeScopeValues, 65538, filter);
      }
      // Each filter fetched by Next carries a reference that must be released on every turn,
      // changed or not. Clearing the pointer keeps a stale one from passing the loop test.
      filter->Release();
      filter = nullptr;
    }
    filters->Release();
  }
  if (step) {
    // When every filter was already in the wanted state, the step closes without marking the
    // project modified, and the result is S_FALSE.
    if (changed) UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  Project_SetChanged(project, QZCHANGE_BUS_SETTING);
  return changed ? S_OK : S_FALSE;
}

UINT Bus_ShowFxMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, const RECT* button) {
  if (!project || !channel) return 0;
  const bool fxSend = channel->GetKind() == kMixerFxSend;
  const bool chain = channel->GetFxChain() != nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  // FX sends get no post-volume entry. For the other kinds it is grayed while there is no chain to
  // move.
  if (!fxSend) {
    AppendMenuW(menu, MF_STRING | (chain ? 0 : MF_GRAYED) | (Bus_IsFxChainPostVolume(channel) ? MF_CHECKED : 0),
                CMD_MIXER_POST_VOLUME_FX, Mixer_Text(IDS_MENU_POST_VOLUME_FX));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuW(menu, MF_STRING | (chain ? 0 : MF_GRAYED), CMD_TRACK_FX_BYPASS_ALL, Mixer_Text(IDS_MENU_BYPASS_ALL));
  AppendMenuW(menu, MF_STRING | (chain ? 0 : MF_GRAYED), CMD_TRACK_FX_ENABLE_ALL, Mixer_Text(IDS_MENU_ENABLE_ALL));
  // Stays enabled for an FX send even without a chain, because there the command removes the send
  // bus itself rather than its effects.
  AppendMenuW(menu, MF_STRING | (fxSend || chain ? 0 : MF_GRAYED), CMD_TRACK_FX_DELETE_ALL, Mixer_Text(IDS_MENU_DELETE_ALL));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, CMD_TRACK_FX_CHOOSER, Mixer_Text(IDS_MENU_PLUGIN_CHOOSER));
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  switch (chosen) {
    case CMD_TRACK_FX_CHOOSER: {
      RECT r = button ? *button : RECT{};
      // The button rectangle comes in client coordinates of the window and is converted to screen
      // coordinates as two points. Without a button the converted value is unused and null is
      // passed on.
      MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
      FxView_ShowBusFx(channel, button ? &r : nullptr, 0, 1, 0, -1);
      if (button && window) InvalidateRect(window, button, FALSE);
      break;
    }
    case CMD_TRACK_FX_BYPASS_ALL:
    case CMD_TRACK_FX_ENABLE_ALL:
      Bus_SetChainBypass(project, channel, chosen == CMD_TRACK_FX_BYPASS_ALL);
      break;
    case CMD_TRACK_FX_DELETE_ALL:
      // For an FX send the bus goes away here, so the caller should not count on the channel once
      // this command has been returned.
      if (fxSend) Project_RemoveBus(project, channel->GetIndex(), kMixerFxSend, TRUE);
      else Channel_ClearFxChain(project, channel, TRUE);
      break;
    case CMD_MIXER_POST_VOLUME_FX: Bus_ToggleFxChainPosition(project, channel, 0); break;
    default: break;
  }
  return chosen;
}

BOOL Bus_HasPrePostFx(const MixerChannel* channel) {
  if (!channel) return FALSE;
  const int32_t kind = channel->GetKind();
  return kind == kMixerMaster || kind == kMixerBus || kind == kMixerInputBus ? TRUE : FALSE;
}

UINT Bus_ShowFaderMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen) {
  if (!Bus_HasPrePostFx(channel)) return 1;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  AppendMenuW(menu, MF_STRING, CMD_MIXER_PRE_FX, Mixer_Text(IDS_MENU_PRE_FX));
  AppendMenuW(menu, MF_STRING, CMD_MIXER_POST_FX, Mixer_Text(IDS_MENU_POST_FX));
  // Position 0 is before the effects and any other value is after them; the menu writes -1 for the
  // latter.
  const bool postFx = channel->Controls().fxChainPosition != 0;
  CheckMenuRadioItem(menu, CMD_MIXER_POST_FX, CMD_MIXER_PRE_FX, postFx ? CMD_MIXER_POST_FX : CMD_MIXER_PRE_FX,
                     MF_BYCOMMAND);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  // Acts only when the choice differs from the current position, so picking the checked entry
  // changes nothing.
  if (chosen == CMD_MIXER_PRE_FX && postFx) Bus_SetFxChainPosition(project, channel, 0, 0);
  else if (chosen == CMD_MIXER_POST_FX && !postFx) Bus_SetFxChainPosition(project, channel, -1, 0);
  return chosen;
}

// ---- automation ----

BOOL Bus_ApplyAutomationMode(QZPROJECT* project, MixerChannel* channel, int32_t mode, int32_t writeMode) {
  CAutomationInterface* automation = AutomationOf(project, channel);
  if (!automation) return FALSE;
  BOOL changed = FALSE;
  // The write mode matters only for writing, so callers pass 0 with off and read. It is set before
  // the state, so that writing begins in the right mode. Going from touch to latch changes just
  // the write mode: the state already matches, yet the result is TRUE.
  if (mode == kAutomationWrite && automation->GetWriteMode() != writeMode) {
    automation->SetWriteMode(writeMode, FALSE);
    changed = TRUE;
  }
  if (automation->GetAutomationMode() != mode) {
    automation->SetAutomationState(mode, FALSE);
    changed = TRUE;
  }
  return changed;
}

namespace {

UINT AutomationMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, BOOL* showControls,
                    BOOL* changed, bool withControls) {
  if (changed) *changed = FALSE;
  CAutomationInterface* automation = AutomationOf(project, channel);
  // Returns 1 without showing a menu when the bus has no automation; a menu that could not be
  // created gives 0.
  if (!automation) return 1;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  if (withControls) {
    AppendMenuW(menu, MF_STRING | (showControls && *showControls ? MF_CHECKED : 0),
                CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS, Mixer_Text(IDS_MENU_SHOW_AUTOMATION));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuW(menu, MF_STRING, CMD_MIXER_AUTOMATION_OFF, Mixer_Text(IDS_MENU_AUTOMATION_OFF));
  AppendMenuW(menu, MF_STRING, CMD_MIXER_AUTOMATION_READ, Mixer_Text(IDS_MENU_AUTOMATION_READ));
  AppendMenuW(menu, MF_STRING, CMD_MIXER_AUTOMATION_TOUCH, Mixer_Text(IDS_MENU_AUTOMATION_TOUCH));
  AppendMenuW(menu, MF_STRING, CMD_MIXER_AUTOMATION_LATCH, Mixer_Text(IDS_MENU_AUTOMATION_LATCH));
  const int32_t mode = automation->GetAutomationMode();
  // Touch and latch are one automation mode told apart by the write mode. Any write mode other
  // than latch is shown as touch, and any mode other than read or write as off.
  const UINT current = mode == kAutomationRead    ? CMD_MIXER_AUTOMATION_READ
                       : mode == kAutomationWrite ? (automation->GetWriteMode() == kWriteModeLatch ? CMD_MIXER_AUTOMATION_LATCH
                                                                                                   : CMD_MIXER_AUTOMATION_TOUCH)
                                                  : CMD_MIXER_AUTOMATION_OFF;
  CheckMenuRadioItem(menu, CMD_MIXER_AUTOMATION_OFF, CMD_MIXER_AUTOMATION_LATCH, current, MF_BYCOMMAND);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  DestroyMenu(menu);
  BOOL did = FALSE;
  switch (chosen) {
    case CMD_MIXER_AUTOMATION_OFF: did = Bus_ApplyAutomationMode(project, channel, kAutomationOff, 0); break;
    case CMD_MIXER_AUTOMATION_READ: did = Bus_ApplyAutomationMode(project, channel, kAutomationRead, 0); break;
    case CMD_MIXER_AUTOMATION_TOUCH: did = Bus_ApplyAutomationMode(project, channel, kAutomationWrite, kWriteModeTouch); break;
    case CMD_MIXER_AUTOMATION_LATCH: did = Bus_ApplyAutomationMode(project, channel, kAutomationWrite, kWriteModeLatch); break;
    case CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS:
      // Only flips the caller's flag. It is not reported through `changed`, which speaks for the
      // automation mode alone.
      if (showControls) *showControls = *showControls ? FALSE : TRUE;
      break;
    default: break;
  }
  if (changed) *changed = did;
  return chosen;
}

}  // namespace

// Sends no notice itself; the caller learns of a new mode through `changed` and must pass it on.
// Bus_ShowAutomationModeMenu notifies the other views on its own.
UINT Bus_ShowAutomationSettingsMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen,
                                    BOOL* showControls, BOOL* changed) {
  return AutomationMenu(project, channel, window, screen, showControls, changed, true);
}

UINT Bus_ShowAutomationModeMenu(QZPROJECT* project, MixerChannel* channel, HWND window, POINT screen, BOOL* changed) {
  BOOL did = FALSE;
  const UINT chosen = AutomationMenu(project, channel, window, screen, nullptr, &did, false);
  if (did) Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangeAutomationMode);
  if (changed) *changed = did;
  return chosen;
}

// ---- mute and solo ----

bool Bus_IsMuted(QZPROJECT* project, MixerChannel* channel, BOOL trim) {
  if (!channel) return false;
  // The trim state is the channel's own mute. Otherwise the mute envelope at the cursor decides,
  // where any nonzero value counts as muted and a bus without automation as not muted.
  if (trim) return channel->GetMute() != FALSE;
  CAutomationInterface* automation = AutomationOf(project, channel);
  return automation && automation->GetValueAtCursor(kParamMute, 0) != 0.0f;
}

float Bus_ToggleMute(QZPROJECT* project, MixerChannel* channel, BOOL trim, BOOL exclusive) {
  if (!project || !channel) return 0.0f;
  CAutomationInterface* automation = AutomationOf(project, channel);
  if (!automation) return 0.0f;
  const int32_t type = trim ? kParamMuteTrim : kParamMute;
  // Only exactly 1.0 counts as on, so 1.0 goes to 0.0 while 0.0 or 0.5 goes to 1.0. The 0.0
  // returned when nothing could be done looks the same as an unmute.
  const float value = automation->GetValueAtCursor(type, 0) == 1.0f ? 0.0f : 1.0f;
  const bool step = BeginBusStep(project, channel, kUndoOpBusMuteSolo);
  if (!exclusive) {
    if (channel->GetKind() != kMixerVideoBus) automation->SetValueAtCursor(type, 0, kMenuSource, value, TRUE);
  } else if (tQZLIST* list = Project_GetBusList(project)) {
    for (int32_t i = 0; i < list->count; ++i) {
      MixerChannel* other = *QzList_Item<MixerChannel*>(list, i);
      if (!other || other->GetKind() == kMixerVideoBus || other->GetKind() == kMixerInputBus) continue;
      if (other == channel) {
        automation->SetValueAtCursor(type, 0, kMenuSource, value, TRUE);
        continue;
      }
      // Exclusive mute clears the other buses whichever way the clicked one goes. Each uses its
      // envelope or its trim by its own automation state, not by `trim`. BeginBusStep recorded
      // only the clicked bus, so the others are recorded here before they are written.
      if (CAutomationInterface* o = AutomationOf(project, other)) {
        if (step) UndoRecordMixerBus(project, other->GetKind(), other->GetIndex(), kUndoMixerBusWhole);
        o->SetValueAtCursor(IsBusAutomated(other) ? kParamMute : kParamMuteTrim, 0, kMenuSource, 0.0f, TRUE);
      }
    }
  }
  EndBusStep(project, step, true);
  Project_SetChanged(project, QZCHANGE_MUTE_SOLO);
  Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangeMute);
  return value;
}

BOOL Bus_UpdateSolo(QZPROJECT* project, MixerChannel* channel, BOOL exclusive) {
  if (!project || !channel || channel->GetKind() == kMixerVideoBus) return FALSE;
  const BOOL on = channel->GetSolo() ? FALSE : TRUE;
  const bool step = BeginBusStep(project, channel, kUndoOpBusMuteSolo);
  // The clicked channel was recorded when the step opened, so only other channels are recorded
  // here. Turning solo on also unmutes the channel, except for the kind without output; turning it
  // off leaves mute alone.
  auto solo = [&](MixerChannel* c, BOOL state) {
    if (c != channel && step) UndoRecordMixerBus(project, c->GetKind(), c->GetIndex(), kUndoMixerBusWhole);
    Channel_SetSolo(c, state, kContextAll);
    if (state && c->GetKind() != kStripNoOutput) Channel_SetMute(c, FALSE, kContextAll);
  };
  if (exclusive) {
    if (tQZLIST* list = Project_GetBusList(project))
      for (int32_t i = 0; i < list->count; ++i) {
        MixerChannel* other = *QzList_Item<MixerChannel*>(list, i);
        if (!other || other->GetKind() == kMixerVideoBus || other->GetKind() == kMixerInputBus) continue;
        if (other == channel) solo(other, on);
        else if (other->GetSolo()) solo(other, FALSE);
      }
  } else {
    solo(channel, on);
  }
  EndBusStep(project, step, true);
  Project_SetChanged(project, QZCHANGE_MUTE_SOLO);
  return on;
}

// ---- locks, modes and selection ----

int32_t Bus_SetChannelsUnlocked(QZPROJECT* project, MixerChannel* channel, BOOL locked) {
  if (!g_enginePrefs.automationControlsEnabled || !channel) return 1;
  // The strip stores the opposite of the argument. A channel without a strip still has its other
  // views notified.
  if (MixerStrip* strip = StripOf(channel)) strip->channelsUnlocked = locked ? 0 : 1;
  Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangeChannelLock);
  return 0;
}

int32_t Bus_SetAutomationMode(QZPROJECT* project, MixerChannel* channel, BOOL on) {
  if (!g_enginePrefs.automationControlsEnabled || !channel) return 1;
  if (MixerStrip* strip = StripOf(channel)) strip->SetMode(on);
  // The bus row shows the same controls; every view hears of it.
  if (RowOf(project, channel)) Bus_SetComponentsAutomationShown(project, channel, on);
  else Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangeControlMode);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationMode, channel);
  return 0;
}

int32_t Bus_SetSelected(QZPROJECT* project, MixerChannel* channel, BOOL selected) {
  if (!channel) return 1;
  STrackViewBusContext* row = RowOf(project, channel, FALSE);
  MixerStrip* strip = StripOf(channel);
  // With neither view present there is nowhere to keep a selection, so 1 reports that nothing was
  // done.
  if (!row && !strip) return 1;
  if (row) row->selected = selected ? 1 : 0;
  // Row and strip each hold their own selection flag and must be set together: Bus_IsSelected
  // trusts the strip and reads the row only when there is no strip.
  if (strip) {
    if (selected) strip->state[kStripStateWord] |= kStateSelected;
    else strip->state[kStripStateWord] &= ~kStateSelected;
  }
  Channel_NotifyOtherComponents(project, channel, kContextAll, kBusChangeSelection);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, channel);
  return 0;
}

BOOL Bus_IsSelected(QZPROJECT* project, const MixerChannel* channel) {
  if (MixerStrip* strip = StripOf(const_cast<MixerChannel*>(channel))) return strip->Selected();
  STrackViewBusContext* row = RowOf(project, const_cast<MixerChannel*>(channel), FALSE);
  return row && row->selected ? TRUE : FALSE;
}

// ---- input levels ----

HRESULT Bus_SetInputLevel(QZPROJECT* project, MixerChannel* channel, float gain, int32_t inputChannel, BOOL undo) {
  if (!channel) return E_POINTER;
  // Channel 1 gives mask 0x1 and channel 2 gives 0x2; any other number, 0 included, sets both.
  const uint32_t mask = inputChannel == 1 ? 0x1 : inputChannel == 2 ? 0x2 : 0x3;
  (void)project;
  return Channel_SetInputLevel(channel, gain, mask, kContextMixerStrip, undo);
}

HRESULT Bus_RecordInputLevelsForUndo(QZPROJECT* project, MixerChannel* dragged, MixerChannel* const* buses, int32_t count) {
  if (!project || !dragged) return E_POINTER;
  // The dragged bus's index is part of the code, so drags of different buses do not share an
  // operation.
  const int32_t op = kUndoOpInputLevel + dragged->GetIndex();
  // The newest step of the same drag target and buses takes the records again.
  UndoBuffer* buffer = project->undoBuffer;
  UndoObjectEntry* objects = nullptr;
  int32_t listed = 0;
  bool same = false;
  // The last step counts as the same only if its objects match the buses exactly. If it lists
  // buses 0 and 1, dragging both matches; dragging bus 0 alone leaves 1 unmarked, and adding bus 2
  // finds no entry for it. The list read here must be freed by this function.
  if (buffer && UndoBuffer_ReadLastStepObjects(buffer, op, &objects, &listed) == S_OK && objects) {
    same = true;
    for (int32_t i = 0; i < count; ++i)
      if (!UndoObjectList_MarkFound(objects, listed, buses[i]->GetIndex(), buses[i]->GetKind())) same = false;
    if (UndoObjectList_HasUnmarked(objects, listed)) same = false;
    UndoObjectList_Free(objects);
  }
  if (UndoBegin(project, op, nullptr) != S_OK) return S_FALSE;
  for (int32_t i = 0; i < count; ++i)
    UndoRecordMixerBus(project, buses[i]->GetKind(), buses[i]->GetIndex(), kUndoMixerBusWhole);
  // A repeat of the same drag records the buses again but leaves out the modified mark.
  if (!same) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return S_OK;
}
