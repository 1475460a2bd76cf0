// What the bus-strip pane does with commands: a strip's buttons, the pane's
// context menu (with the output and input of the strip it was opened on),
// the output assignment of one strip or of the selection, the master's
// surround output menu, deleting buses and the pane's switches.
#include <algorithm>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/mixer/busmenus.h"
#include "audio/mixer/inputmenus.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/outputrouting.h"
#include "framework/engineprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzmeter.h"
#include "kernel/ui/qzmetermenu.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busundokinds.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

// Pixels from the left of an output button to its menu, and from the content's corner to a pane
// menu that has no position of its own.
constexpr int kMenuOffset = 16;
// The change word bit of automation settings.
constexpr uint32_t kChangeAutomationSettings = QZCHANGE_TRACK_FLAGS;

// Takes in the strip's own button as well as the track view commands, so one path serves clicks,
// keys and menus.
bool IsMuteCommand(UINT c) {
  return c == kPartMute || c == CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE || c == CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE ||
         c == CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE;
}
bool IsSoloCommand(UINT c) {
  return c == kPartSolo || c == CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO || c == CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE;
}

}  // namespace

// Handles what concerns a single strip and passes the rest to OnCommand. Mute and solo are dealt
// with before the switch; OnCommand sends those two back here with the focused strip, so moving
// them into the default path would make the two call each other without end. The check for the bus
// lets the handlers use it untested.
LRESULT OutMix::OnStripCommand(UINT command, MixerStrip* strip) {
  if (!strip || !strip->bus) return 0;
  if (command == kCmdStripRename) {
    if (strip->stripKind == kStripPreview) return 0;
    Bus_Rename(project, strip->bus, window, &strip->nameRect, nullptr, strip->name, ARRAYSIZE(strip->name), TRUE);
    RedrawPart(strip->label);
    return 0;
  }
  if (IsMuteCommand(command)) {
    // While the control is automated and the strip is in read mode, the command is dropped. Both
    // conditions must hold; in another automation state the mute is toggled as usual.
    if (Bus_IsControlAutomated(strip->bus, kContextBusTrack) && BusAutomationState(strip) == kAutomationRead) return 0;
    ToggleMute(strip, command == CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE,
               command == CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE);
    return 0;
  }
  if (IsSoloCommand(command)) {
    ToggleSolo(strip, command == CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE);
    return 0;
  }
  switch (command) {
    case kPartFx: OpenFxWindow(strip); return 0;
    case kPartOutput: ShowOutputMenu(strip); return 0;
    // Passes the wanted state, not the present one: unlocked channels become locked and the other
    // way round.
    case kPartLock: SetChannelsLocked(strip, strip->channelsUnlocked ? TRUE : FALSE); return 0;
    case kPartInputLock:
      strip->state[kStripStateWord] ^= kStateInputUnlocked;
      if (window) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kPartAutomationSettings: ShowAutomationSettings(strip); return 0;
    case kPartAutomationMode: ShowAutomationModeMenu(strip); return 0;
    case CMD_TOOLS_AUDIO_REMOVE_FX: DeleteSelectedBusses(); return 0;
    default:
      // Each channel pair has its own command, counted from kPartPairLock: the base plus 1 is pair
      // 1. With two pairs the base plus 2 is still taken here but changes nothing, so it does not
      // reach OnCommand.
      if (command >= kPartPairLock && command < kPartPairLock + uint32_t(kMaxChannelPairs)) {
        const int pair = int(command - kPartPairLock);
        if (pair < strip->pairCount) {
          strip->pairs[pair].locked = strip->pairs[pair].locked ? FALSE : TRUE;
          if (window) InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
      }
      return OnCommand(command, 0);
  }
}

// Carries out commands for the whole pane. Several actions have two ids, one of the mixer's own
// and one from the application's commands, and both lead to the same code. Mute and solo need a
// strip, so they go to the focused one and are dropped when there is none.
LRESULT OutMix::OnCommand(UINT command, LPARAM) {
  if (IsMuteCommand(command) || IsSoloCommand(command)) {
    if (MixerStrip* focused = GetFocusedStrip()) OnStripCommand(command, focused);
    return 0;
  }
  switch (command) {
    case kCmdMixerProperties:
    case CMD_MIXER_CONFIGURE:
      if (window) InvalidateRect(window, nullptr, FALSE);
      MixerWindow_ShowAudioProperties(window);
      if (window) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kCmdToggleFxFaders:
    case CMD_MIXER_SHOW_FX:
      showFxFaders = showFxFaders ? FALSE : TRUE;
      // The pane's switch and the stored setting have to agree, and both are set before the strips
      // are rebuilt.
      g_mixerSettings.showFxFaders = showFxFaders;
      BuildStrips();
      if (window) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kCmdTogglePreview:
    case CMD_VIEW_MIXER_PREVIEW_FADER:
      TogglePreviewStrip();
      return 0;
    case kCmdToggleDim:
    case CMD_MIXER_DIM:
      ToggleDim();
      return 0;
    case kCmdToggleDownmix:
    case CMD_MIXER_DOWNMIX:
      ToggleDownmix();
      return 0;
    case CMD_TOOLS_AUDIO_REMOVE_FX:
      DeleteSelectedBusses();
      return 0;
    case CMD_TOOLS_AUDIO_INSERT_FX:
    case CMD_MIXER_ADD_FX:
      // The pane menu greys its item by the same test, but the command can also arrive without
      // that menu, so it is asked again.
      if (Project_CanAddFxSend(project)) {
        MixerWindow_InsertFxSendWithChooser(this);
        RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
      }
      return 0;
    case CMD_INSERT_AUDIO_BUS:
      if (Project_CanAddBus(project)) MixerWindow_InsertBus();
      return 0;
    default:
      return 0;
  }
}

// The flag marks the strip's fx button for as long as the chooser or the effects view call runs;
// the button is redrawn after setting the flag and again after clearing it. The effects view is
// the fallback for when the chooser reports that it did not handle the bus.
void OutMix::OpenFxWindow(MixerStrip* strip) {
  strip->flags |= kStripFxWindowOpen;
  RedrawPart(strip->fx);
  RECT screen = strip->fx;
  // Converts the rectangle to screen coordinates as two points, its top left and bottom right
  // corners.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
  if (!MixerWindow_RunChooserOnBus(this, strip)) FxView_ShowBusFx(strip->bus, &screen, 0, 1, 0, -1);
  strip->flags &= ~kStripFxWindowOpen;
  UpdateOutputNames();
  RedrawPart(strip->fx);
}

// The menu acts on one bus and does not say what was chosen, so the effects position is compared
// before and after. A change spreads to the other selected master and bus strips, but only if the
// strip that was clicked belongs to the selection.
void OutMix::ShowFaderMenu(MixerStrip* strip, POINT screen) {
  const int32_t before = strip->bus->Controls().fxChainPosition;
  Bus_ShowFaderMenu(project, strip->bus, window, screen);
  const int32_t after = strip->bus->Controls().fxChainPosition;
  if (after == before || !strip->Selected()) return;
  for (MixerStrip* s : strips)
    if (s != strip && s->Selected() && (s->stripKind == kStripMaster || s->stripKind == kStripBus))
      Bus_SetFxChainPosition(project, s->bus, after, 0);
}

// The chosen command goes to the clicked meter alone. Its floor and options are read before and
// after, and what differs is then handed to the pane's own range and option setters. Leaving the
// menu without a choice changes nothing.
void OutMix::ShowMeterMenu(QzMeter* meter, POINT screen) {
  const auto floorOf = [](QzMeter* m) { return int32_t(MeterInst_Message(m, kMeterGetFloor, 0, 0)); };
  const auto optionsOf = [](QzMeter* m) { return uint32_t(MeterInst_Message(m, kMeterGetOptions, 0, 0)); };
  const int32_t floorBefore = floorOf(meter);
  const uint32_t optionsBefore = optionsOf(meter);
  HMENU menu = MeterInst_CreateMenu(meter);
  const UINT chosen = MixerMenu_Track(window, menu, screen);
  if (menu) DestroyMenu(menu);
  if (!chosen) return;
  MeterInst_Message(meter, WM_COMMAND, chosen, 0);
  if (floorOf(meter) != floorBefore) SetMeterRange(floorOf(meter));
  // The exclusive or leaves the bits that changed, and the mask keeps those that concern the look;
  // a change in other bits is not passed on.
  if ((optionsOf(meter) ^ optionsBefore) & kMeterLookBits) SetMeterOptions(optionsBefore, optionsOf(meter));
  if (window) InvalidateRect(window, nullptr, FALSE);
}

// The menu reports through two flags: show, whether the strip should be in automation mode, and
// changed, whether the bus's automation settings were altered. If the strip is selected, the other
// selected strips follow: they all take over show, and the automation and write modes only when
// changed is set. The preview strip is left out.
void OutMix::ShowAutomationSettings(MixerStrip* strip) {
  BOOL show = strip->automationMode ? TRUE : FALSE, changed = FALSE;
  const POINT at = MixerMenu_ScreenPoint(window, strip->automationSettings.left, strip->automationSettings.bottom);
  Bus_ShowAutomationSettingsMenu(project, strip->bus, window, at, &show, &changed);
  CAutomationInterface* automation = AutomationOf(strip);
  // Compared as truth values, because the strip's mode is merely tested for being nonzero and may
  // differ from TRUE.
  if ((show != FALSE) != (strip->automationMode != 0)) SetStripAutomationMode(strip, show);
  if (strip->Selected() && automation)
    for (MixerStrip* s : strips) {
      if (s == strip || !s->Selected() || s->stripKind == kStripPreview) continue;
      SetStripAutomationMode(s, show);
      if (changed) {
        // Copies the modes as they stand after the menu, so the others get what the user has just
        // chosen for this bus.
        Bus_ApplyAutomationMode(project, s->bus, automation->GetAutomationMode(), automation->GetWriteMode());
        UpdateEnableState(s);
        Channel_NotifyOtherComponents(project, s->bus, kContextMixerStrip, kBusChangeAutomationMode);
      }
    }
  ApplyReadModeEnable(strip);
  Project_SetChanged(project, kChangeAutomationSettings);
}

void OutMix::ShowAutomationModeMenu(MixerStrip* strip) {
  BOOL changed = FALSE;
  const POINT at = MixerMenu_ScreenPoint(window, strip->automationArea.left + 2, strip->automationArea.bottom);
  Bus_ShowAutomationModeMenu(project, strip->bus, window, at, &changed);
  ApplyReadModeEnable(strip);
}

// A master in surround mode has a menu of its own; the other cases edit one assignment value that
// the menu call fills in. For a selected strip the value goes to the whole selection, even if this
// strip already had it, since the others may differ. A strip outside the selection is changed only
// when the value is new, and just this path reports a failure to the user.
void OutMix::ShowOutputMenu(MixerStrip* strip) {
  if (strip->stripKind == kStripMaster && Project_GetMasterBusMode(project) == kMasterModeSurround) {
    ShowMasterOutputMenu(strip);
  } else {
    int32_t assignment = Project_GetBusOutputAssignment(project, strip->bus);
    const int32_t before = assignment;
    if (Bus_ShowOutputMenu(project, strip->bus, window, strip->output.left + kMenuOffset, strip->output.bottom,
                           &assignment, 0x3) == 0) {
      if (strip->Selected()) {
        AssignOutputToSelection(strip->bus, uint32_t(assignment));
      } else if (assignment != before) {
        const HRESULT hr = Project_SetBusOutput(project, strip->bus->GetIndex(), uint32_t(assignment),
                                                strip->bus->GetKind(), 3, TRUE);
        if (FAILED(hr)) QzErrorHandler_MsgBox(window, MB_ICONWARNING, IDS_BUS_CHANGE_FAILED, hr, strip->name, 0);
      }
    }
  }
  Project_SetChanged(project, QZCHANGE_BUSES);
  // Strips are rebuilt however the menu ended, also when it was left without a choice.
  rebuild = TRUE;
  BuildStrips();
  if (window) InvalidateRect(window, nullptr, FALSE);
}

void OutMix::ShowMasterOutputMenu(MixerStrip* strip) {
  const POINT at = MixerMenu_ScreenPoint(window, strip->output.left + kMenuOffset, strip->output.bottom);
  OutputMenu_ShowMasterSurround(project, strip->bus, window, at, 0x3F);
}

// Routes all selected strips of the same kind as the given bus within one undo step. Strips that
// already have the output, or for which the target is refused, are passed over without a message.
// If the undo step cannot be opened, the routing is still done, just without being recorded.
void OutMix::AssignOutputToSelection(MixerChannel* bus, uint32_t output) {
  if (!bus || !project) return;
  const bool step = UndoBegin(project, kUndoOpRouteOutput, nullptr) == S_OK;
  bool recorded = false;
  for (MixerStrip* s : strips) {
    if (!s->Selected() || s->stripKind == kStripPreview || s->bus->GetKind() != bus->GetKind()) continue;
    if (Project_GetBusOutputAssignment(project, s->bus) == int32_t(output)) continue;
    if (Project_CheckOutputTarget(project, s->bus->GetIndex(), output, s->bus->GetKind()) != S_OK) continue;
    // Recorded before the change, so that undo gets the old routing.
    if (step) UndoRecordMixerBus(project, s->bus->GetKind(), s->bus->GetIndex(), kUndoMixerRouting);
    if (SUCCEEDED(Project_SetBusOutput(project, s->bus->GetIndex(), output, s->bus->GetKind(), 3, FALSE))) recorded = true;
  }
  if (step) {
    // The step is marked only if at least one bus was changed, but an opened step is closed in
    // either case.
    if (recorded) UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
}

// Follows the same choice as DeleteSelectedBusses: a focused strip outside the selection stands
// alone, otherwise the selection counts. One master or preview strip in the selection rules out
// the whole of it, so two buses selected with the master cannot be deleted. An empty selection
// gives FALSE.
BOOL OutMix::CanDeleteSelection() const {
  const MixerStrip* focused = GetFocusedStrip();
  auto deletable = [](const MixerStrip* s) { return s->stripKind != kStripMaster && s->stripKind != kStripPreview; };
  if (focused && !focused->Selected()) return deletable(focused) ? TRUE : FALSE;
  bool any = false;
  for (const MixerStrip* s : strips)
    if (s->Selected()) {
      if (!deletable(s)) return FALSE;
      any = true;
    }
  return any ? TRUE : FALSE;
}

// Collects kind and index first and removes afterwards, so the loop that removes does not depend
// on the strips, which change with the buses.
void OutMix::DeleteSelectedBusses() {
  if (!CanDeleteSelection()) return;
  struct Pair {
    int32_t kind, id;
  };
  std::vector<Pair> list;
  MixerStrip* focused = GetFocusedStrip();
  if (focused && !focused->Selected()) list.push_back({focused->bus->GetKind(), focused->bus->GetIndex()});
  else
    for (MixerStrip* s : strips)
      if (s->Selected()) list.push_back({s->bus->GetKind(), s->bus->GetIndex()});
  // Assignable effects first, then the other kinds, master and buses last; higher ids first.
  auto rank = [](int32_t kind) { return kind == kMixerFxSend ? 0 : (kind == kMixerMaster || kind == kMixerBus) ? 2 : 1; };
  // Within a kind the highest index goes first: with 1 and 3 to delete, 3 is removed while 1 still
  // means the same bus. The other way round, closing the gap after 1 could shift the index of 3.
  std::stable_sort(list.begin(), list.end(), [&](const Pair& a, const Pair& b) {
    if (rank(a.kind) != rank(b.kind)) return rank(a.kind) < rank(b.kind);
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.id > b.id;
  });
  for (const Pair& p : list) Project_RemoveBus(project, p.id, p.kind, TRUE);
  BuildStrips();
  // The total width is that of the rebuilt strips, so this has to follow BuildStrips.
  SetExtent(GetTotalStripWidth());
  if (window) InvalidateRect(window, nullptr, FALSE);
}

// Flips the stored setting and copies it to the pane. If the preview strip is about to be hidden
// while it has the focus, the focus moves to the first selected strip, or to the master if none is
// selected.
void OutMix::TogglePreviewStrip() {
  g_mixerSettings.showPreview = g_mixerSettings.showPreview ? FALSE : TRUE;
  showPreview = g_mixerSettings.showPreview;
  MixerStrip* previewStrip = nullptr;
  for (MixerStrip* s : strips)
    if (s->stripKind == kStripPreview) previewStrip = s;
  if (!showPreview && previewStrip && (previewStrip->flags & kStripFocused)) {
    // Its selected and focus bits are cleared before the search below, so that the strip being
    // hidden is not picked as the new target.
    previewStrip->state[kStripStateWord] &= ~kStateSelected;
    previewStrip->flags &= ~kStripFocused;
    int target = -1;
    for (MixerStrip* s : strips)
      if (s->Selected() && target < 0) target = s->index;
    if (target < 0)
      for (MixerStrip* s : strips)
        if (s->stripKind == kStripMaster) target = s->index;
    SetFocusStrip(target);
  }
  // Widths and layout are marked out of date for every strip before the rebuild.
  for (MixerStrip* s : strips) {
    s->ComputeWidth();
    s->flags |= kStripNeedsLayout;
  }
  BuildStrips();
  SetExtent(GetTotalStripWidth());
  if (window) InvalidateRect(window, nullptr, FALSE);
  if (previewStrip) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, previewStrip->bus);
}

// The engine preference is the state itself. The header's buttons, the command state and the
// control surfaces are told afterwards, so that they show the new value; ToggleDownmix keeps the
// same order.
void OutMix::ToggleDim() {
  g_enginePrefs.dimMixerOutput = g_enginePrefs.dimMixerOutput ? 0 : 1;
  header.UpdateButtons();
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  ControlSurface_NotifyChange(kChangeKindTransportOptions, kChangeScopeNone, 0, nullptr);
}

void OutMix::ToggleDownmix() {
  MixerWindow_SetDownmix(!MixerWindow_IsDownmixOn());
  header.UpdateButtons();
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  ControlSurface_NotifyChange(kChangeKindTransportOptions, kChangeScopeNone, 0, nullptr);
}

// Builds the menu anew each time, so greyed and checked items match the present state, and runs
// the choice only after the menu is gone. Output and input choices go to the strip under the
// pointer; everything else takes the same way through OnCommand as other pane commands.
void OutMix::ShowPaneMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING | (Project_CanAddFxSend(project) ? 0 : MF_GRAYED), CMD_MIXER_ADD_FX,
              Mixer_Text(IDS_MENU_INSERT_FX));
  AppendMenuW(menu, MF_STRING | (Project_CanAddBus(project) ? 0 : MF_GRAYED), CMD_INSERT_AUDIO_BUS,
              Mixer_Text(IDS_MENU_INSERT_BUS));
  AppendMenuW(menu, MF_STRING | (CanDeleteSelection() ? 0 : MF_GRAYED), CMD_TOOLS_AUDIO_REMOVE_FX,
              Mixer_Text(IDS_MENU_DELETE));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (showPreview ? MF_CHECKED : 0), CMD_VIEW_MIXER_PREVIEW_FADER,
              Mixer_Text(IDS_MENU_SHOW_PREVIEW));
  AppendMenuW(menu, MF_STRING | (MixerWindow_IsDownmixOn() ? MF_CHECKED : 0), CMD_MIXER_DOWNMIX,
              Mixer_Text(IDS_MENU_DOWNMIX));
  AppendMenuW(menu, MF_STRING | (g_enginePrefs.dimMixerOutput ? MF_CHECKED : 0), CMD_MIXER_DIM, Mixer_Text(IDS_MENU_DIM));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, CMD_MIXER_CONFIGURE, Mixer_Text(IDS_MENU_AUDIO_PROPERTIES));
  // The strip the menu was opened on: its output and input.
  MixerStrip* strip = (menuRequest.hit >> 16) == 0 ? StripAt(hitStrip) : nullptr;
  HMENU outputs = nullptr, inputs = nullptr;
  if (strip && strip->stripKind != kStripPreview && Output_IsMenuAvailable(project, strip->bus)) {
    outputs = ChannelOutputMenu_Create(project, strip->bus, strip->stripKind == kStripMaster ? 0x3F : 0x3);
    if (strip->bus->GetKind() == kMixerBus || strip->bus->GetKind() == kMixerInputBus)
      inputs = BusInputMenu_Create(project, strip->bus, nullptr);
    // The separator is added only when at least one submenu follows it.
    if (outputs || inputs) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    if (outputs) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(outputs), Mixer_Text(IDS_MENU_OUTPUT));
    if (inputs) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inputs), Mixer_Text(IDS_MENU_INPUT));
  }
  // Each item names its keys (the user's own once the key maps are loaded).
  Menu_AddShortcutTexts(menu, Mixer_ShortcutKeyLists(), kMixerShortcutListCount, TRUE);
  POINT at = menuRequest.screen;
  // A position of 0, 0 counts as none given, and the menu then opens near the content's top left
  // corner.
  if (at.x == 0 && at.y == 0) at = MixerMenu_ScreenPoint(window, content.left + kMenuOffset, content.top + kMenuOffset);
  const UINT chosen = MixerMenu_Track(window, menu, at);
  // Also destroys the attached output and input submenus, so they must not be freed separately.
  DestroyMenu(menu);
  if (!chosen) return;
  if (strip && (chosen == CMD_OUTPUT_OFF || (chosen >= CMD_OUTPUT_BUS_FIRST && chosen <= CMD_OUTPUT_TARGET_LAST))) {
    // The last argument is chosen by the same rule as when the submenu was created, and the two
    // have to stay alike.
    if (ChannelOutputMenu_Apply(project, strip->bus, chosen, strip->stripKind == kStripMaster ? 0x3F : 0x3) == S_OK) {
      BuildStrips();
      if (window) InvalidateRect(window, nullptr, FALSE);
    }
    return;
  }
  if (strip && chosen >= CMD_BUS_INPUT_NONE && chosen <= CMD_BUS_INPUT_MONO_LAST) {
    BusInputMenu_Apply(project, strip->bus, chosen);
    return;
  }
  OnCommand(chosen, 0);
}
