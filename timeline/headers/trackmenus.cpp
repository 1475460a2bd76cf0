/*
 * Builds the track list's context menus, greys and checks their items from the current project,
 * and carries out the choice. TrackList_ShowContextMenu turns the part under the pointer into a
 * menu kind, or hands over to one of the menus with their own function. TrackMenus_Build then
 * makes a new menu for each opening, so the item states are as fresh as the click and need no
 * later update. The popup returns the chosen id, the menu is destroyed, and the id goes to
 * TrackView_OnTrackCommand. The group items come from one builder and one set of rules, whether
 * they stand alone or as a sub-menu.
 */
#include "timeline/headers/trackmenus.h"
#include "timeline/headers/trackdefaultsdialog.h"
#include "timeline/headers/trackeventinserts.h"

#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/trackmenuitems.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

constexpr int kMenuTextChars = 128;

// Program strings of the menus.
enum : UINT {
  IDS_MENU_RENAME = 46701,
  IDS_MENU_INSERT_AUDIO = 46702,
  IDS_MENU_INSERT_VIDEO = 46703,
  IDS_MENU_DUPLICATE = 46704,
  IDS_MENU_DELETE = 46705,
  IDS_MENU_MUTE = 46706,
  IDS_MENU_SOLO = 46707,
  IDS_MENU_TRACK_GROUP = 46708,
  IDS_MENU_TRACK_COLOUR = 46709,
  IDS_MENU_GROUP_RENAME = 46710,
  IDS_MENU_GROUP = 46711,
  IDS_MENU_UNGROUP = 46712,
  IDS_MENU_COLLAPSE = 46713,
  IDS_MENU_EXPAND = 46714,
  IDS_MENU_GROUP_MUTE = 46715,
  IDS_MENU_GROUP_SOLO = 46716,
  IDS_MENU_AUTOMATION_CONTROLS = 46723,
  IDS_MENU_OPEN = 47058,
  IDS_MENU_PREFERENCES = 47059,
  IDS_MENU_DEFAULT_PROPERTIES = 47060,
  IDS_MENU_INSERT_EMPTY_EVENT = 47061,
  // The first of four consecutive strings, 46717 to 46720; the default speed menu adds the rate's
  // index to it.
  IDS_MENU_RATE_QUARTER = 46717,
  IDS_AUTOMATION_OFF = 137,
  IDS_AUTOMATION_READ = 138,
  IDS_AUTOMATION_TOUCH = 141,
  IDS_AUTOMATION_LATCH = 140,
};

// The buffer must hold kMenuTextChars characters. A string that cannot be loaded shows as its
// number, such as #46701, so the item stays visible and usable.
void Text(UINT id, wchar_t* text) {
  if (QzLoadString(nullptr, id, text, kMenuTextChars) <= 0) wsprintfW(text, L"#%u", id);
}

void Append(HMENU menu, UINT command, UINT stringId) {
  wchar_t text[kMenuTextChars];
  Text(stringId, text);
  AppendMenuW(menu, MF_STRING, command, text);
}

// Once inserted, the sub-menu belongs to the parent and is destroyed with it; the caller must not
// destroy it separately. Inserting at the item count appends.
void AppendSub(HMENU menu, HMENU sub, UINT command, UINT stringId) {
  wchar_t text[kMenuTextChars];
  Text(stringId, text);
  // The sub-menu item keeps the command id so that it can be found and greyed.
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.wID = command;
  info.hSubMenu = sub;
  info.dwTypeData = text;
  InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
}

void Enable(HMENU menu, UINT command, bool on) {
  // A search by command also goes into sub-menus, and an id that is not in the menu is simply
  // ignored.
  EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}
void Check(HMENU menu, UINT command, bool on) {
  CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Each item with a key in the key maps shows its key's name.
void AddKeyNames(HMENU menu) {
  if (menu) Menu_AddShortcutTexts(menu, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount, TRUE);
}

// The items start out enabled, so TrackList_PrepareGroupMenu has to follow. The result may be
// null, which that function and AddKeyNames both accept.
HMENU BuildGroupMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  Append(menu, kCmdGroupRename, IDS_MENU_GROUP_RENAME);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kCmdGroupSelected, IDS_MENU_GROUP);
  Append(menu, kCmdUngroupSelected, IDS_MENU_UNGROUP);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kCmdGroupCollapse, IDS_MENU_COLLAPSE);
  Append(menu, kCmdGroupExpand, IDS_MENU_EXPAND);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kCmdGroupMute, IDS_MENU_GROUP_MUTE);
  Append(menu, kCmdGroupSolo, IDS_MENU_GROUP_SOLO);
  return menu;
}

// Without the legacy path behaviour a project gets its folder before work
// goes into it: an untitled project (or none) takes no new tracks.
void EnableInsertItems(TrackViewContext* ctx, HMENU menu) {
  const bool allowed = g_appPrefs.editing.legacyPathBehavior || (ctx->project && !Project_IsUntitled(ctx->project));
  Enable(menu, kCmdInsertAudioTrack, allowed);
  Enable(menu, kCmdInsertVideoTrack, allowed);
}

int32_t AutomationState(const QZTRACK* track, int32_t* writeMode) {
  // A track with an automation object is asked for its live mode; the values stored in the track
  // count only without one.
  if (track->automation) {
    *writeMode = track->automation->GetWriteMode();
    return track->automation->GetAutomationMode();
  }
  *writeMode = track->automationValues.writeMode;
  return track->automationValues.state;
}

// What the group items may do for the selected tracks.
struct GroupChoice {
  // contiguous starts true and stays so for an empty selection, so it says nothing without a look
  // at selected. anyCollapsed and anyExpanded can both be true when the selection spans several
  // groups.
  bool contiguous = true, oneGroup = false, anyGrouped = false, anyCollapsed = false, anyExpanded = false;
  int selected = 0;
};

GroupChoice WorkOutGroupChoice(TrackViewContext* ctx) {
  GroupChoice c;
  const QZPROJECT* project = ctx->project;
  int first = -1, last = -1;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    const QZTRACK* t = TrackView_TrackAt(ctx, i);
    if (!(t->flags & QZTRACK_F_SELECTED)) continue;
    if (first < 0) first = i;
    // A gap shows as a selected track that does not follow the last one: with 2, 3 and 5 selected,
    // 5 is not 3 + 1, so contiguous becomes false and stays false.
    if (last >= 0 && i != last + 1) c.contiguous = false;
    last = i;
    ++c.selected;
    if (!TrackGroup_IsInGroup(project, i)) continue;
    c.anyGrouped = true;
    if (Track_IsHiddenByGroup(t)) c.anyCollapsed = true;
    else c.anyExpanded = true;
  }
  // The selection is exactly one group: its header through its last track.
  c.oneGroup = first >= 0 && TrackGroup_IsHeader(project, first) &&
               TrackGroup_GetLastTrackIndex(project, first) == last;
  return c;
}

}  // namespace

void TrackList_PrepareGroupMenu(TrackViewContext* ctx, HMENU menu) {
  if (!ctx || !menu) return;
  const GroupChoice c = WorkOutGroupChoice(ctx);
  // Grouping needs at least two neighbouring tracks that are not already exactly one group. Tracks
  // 1 and 2 without a group qualify; 1 and 3 do not, nor does a header selected together with all
  // its tracks.
  const bool canGroup = c.selected >= 2 && c.contiguous && !c.oneGroup;
  Enable(menu, kCmdGroupRename, c.anyGrouped);
  Enable(menu, kCmdUngroupSelected, c.anyGrouped);
  Enable(menu, kCmdGroupSelected, canGroup);
  Enable(menu, kCmdGroupCollapse, c.anyExpanded);
  Enable(menu, kCmdGroupExpand, c.anyCollapsed);
  Enable(menu, kCmdGroupMute, c.anyGrouped);
  Enable(menu, kCmdGroupSolo, c.anyGrouped);
}

// The caller owns the result and frees it with TrackMenus_Destroy; null means that there was no
// context or the menu could not be created. A null track gives the no-track menu, except for the
// default speed and group kinds, which do not use the track.
HMENU TrackMenus_Build(TrackViewContext* ctx, int kind, QZTRACK* track) {
  if (!ctx) return nullptr;
  if (kind == kTrackMenuDefaultSpeed) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    static const double kRates[] = {0.25, 0.5, 1.0, 2.0};
    const TrackListState* state = TrackList_GetState(ctx);
    UINT mark = 0;
    for (UINT i = 0; i < 4; ++i) {
      Append(menu, kCmdNormalRateQuarter + i, IDS_MENU_RATE_QUARTER + i);
      // The exact comparison works because the four rates are powers of two, which floating point
      // holds without rounding. A rate in between, say 0.75, leaves mark at 0 and no item is
      // marked.
      if (state && state->normalRate == kRates[i]) mark = kCmdNormalRateQuarter + i;
    }
    if (mark) CheckMenuRadioItem(menu, kCmdNormalRateQuarter, kCmdNormalRateTwo, mark, MF_BYCOMMAND);
    // The default item is shown in bold and stays on normal speed whichever rate is marked.
    SetMenuDefaultItem(menu, kCmdNormalRateOne, FALSE);
    AddKeyNames(menu);
    return menu;
  }
  if (kind == kTrackMenuGroup) {
    HMENU menu = BuildGroupMenu();
    TrackList_PrepareGroupMenu(ctx, menu);
    AddKeyNames(menu);
    return menu;
  }
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (kind == kTrackMenuNoTrack || !track) {
    Append(menu, kCmdFrameOpen, IDS_MENU_OPEN);
    Append(menu, kCmdInsertAudioTrack, IDS_MENU_INSERT_AUDIO);
    Append(menu, kCmdInsertVideoTrack, IDS_MENU_INSERT_VIDEO);
    EnableInsertItems(ctx, menu);
    Append(menu, kCmdFramePreferences, IDS_MENU_PREFERENCES);
    const bool any = TrackView_TrackCount(ctx) > 0;
    // A click beside the tracks can still act on the selected ones, so the group items are offered
    // here too, but only when the project has tracks.
    if (any) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      HMENU group = BuildGroupMenu();
      TrackList_PrepareGroupMenu(ctx, group);
      AppendSub(menu, group, kCmdTrackGroupMenu, IDS_MENU_TRACK_GROUP);
    }
    AddKeyNames(menu);
    return menu;
  }
  Append(menu, kCmdRenameTrack, IDS_MENU_RENAME);
  Append(menu, kCmdInsertAudioTrack, IDS_MENU_INSERT_AUDIO);
  Append(menu, kCmdInsertVideoTrack, IDS_MENU_INSERT_VIDEO);
  EnableInsertItems(ctx, menu);
  // An empty event at the time selection, by the inserts the program installs.
  Append(menu, kCmdInsertEmptyEvent, IDS_MENU_INSERT_EMPTY_EVENT);
  Enable(menu, kCmdInsertEmptyEvent, TrackCommands_EventInserts() != nullptr);
  Append(menu, kCmdDuplicateTracks, IDS_MENU_DUPLICATE);
  Append(menu, kCmdDeleteTrack, IDS_MENU_DELETE);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kCmdMuteToggle, IDS_MENU_MUTE);
  Append(menu, kCmdSoloToggle, IDS_MENU_SOLO);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  Append(menu, kCmdToggleAutomationControls, IDS_MENU_AUTOMATION_CONTROLS);
  Append(menu, kCmdAutomationOff, IDS_AUTOMATION_OFF);
  Append(menu, kCmdAutomationRead, IDS_AUTOMATION_READ);
  Append(menu, kCmdAutomationTouch, IDS_AUTOMATION_TOUCH);
  Append(menu, kCmdAutomationLatch, IDS_AUTOMATION_LATCH);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The default track properties are set in the dialog the program installs.
  Append(menu, kCmdDefaultTrackProperties, IDS_MENU_DEFAULT_PROPERTIES);
  Enable(menu, kCmdDefaultTrackProperties, TrackCommands_DefaultsDialog() != nullptr);
  HMENU group = BuildGroupMenu();
  TrackList_PrepareGroupMenu(ctx, group);
  AppendSub(menu, group, kCmdTrackGroupMenu, IDS_MENU_TRACK_GROUP);
  // These items are owner-drawn: the window showing the menu has to route its measure and draw
  // messages to TrackHeader_DrawMenuItem.
  AppendSub(menu, TrackHeader_BuildColorMenu(track), kCmdTrackColourMenu, IDS_MENU_TRACK_COLOUR);
  TrackHeader_AttachMenus(ctx, track, menu);
  // Checks from the track's state.
  Check(menu, kCmdSoloToggle, (track->flags & QZTRACK_F_SOLO) != 0);
  Check(menu, kCmdMuteToggle, (track->flags & QZTRACK_F_MUTE) != 0);
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  // An empty name box counts as not shown, as does a track without a header layout. Only video
  // tracks lose the rename item by it; other types can be renamed regardless.
  const bool nameShown = header && header->nameBox.left < header->nameBox.right;
  Enable(menu, kCmdRenameTrack, track->type != QZTRACK_VIDEO || nameShown);
  Check(menu, kCmdToggleAutomationControls, TrackControl_ShowsAutomation(track) != 0);
  int32_t writeMode = 0;
  const int32_t state = AutomationState(track, &writeMode);
  // Off is the fallback for any state other than read and write. Within write, every mode but
  // latch is shown as touch.
  UINT mark = kCmdAutomationOff;
  if (state == kAutomationRead) mark = kCmdAutomationRead;
  else if (state == kAutomationWrite) mark = writeMode == kWriteModeLatch ? kCmdAutomationLatch : kCmdAutomationTouch;
  // Marks one item and clears the rest between the two ids, so the automation commands must stay
  // within that range, with off lowest and latch highest.
  CheckMenuRadioItem(menu, kCmdAutomationOff, kCmdAutomationLatch, mark, MF_BYCOMMAND);
  // Comes after the last item has been added, as an item appended later would miss its key name.
  AddKeyNames(menu);
  return menu;
}

// Takes the attached sub-menus with it.
void TrackMenus_Destroy(HMENU menu) {
  if (menu) DestroyMenu(menu);
}

// The point is in screen coordinates. The tests run from the most specific part to the general
// menu, and each special menu returns at once, so a new special part belongs before the kind is
// chosen.
void TrackList_ShowContextMenu(TrackViewContext* ctx, int index, uint32_t part, POINT screen) {
  if (!ctx || !ctx->window) return;
  QZTRACK* track = TrackView_TrackAt(ctx, index);
  // The FX button and the keyframe lanes open menus of their own.
  if (track && part == kPartTrackFx) {
    TrackHeader_ShowFxMenu(ctx, track, screen);
    return;
  }
  // The pan slider of an audio header stands for its pan control.
  if (track && track->type == QZTRACK_AUDIO &&
      (part == kPartSlider1 || part == kPartSlider2 || part == kPartPanSlider || part == kPartPanLabel)) {
    // What a slider controls is looked up, not assumed from its part: when it is not the pan
    // control, the click falls through to the ordinary header menu. The pan label needs no such
    // check.
    const HeaderSlider* slider = TrackHeader_SliderOf(TrackList_HeaderAt(ctx, index), part);
    if (part == kPartPanLabel || (slider && slider->control == kControlPan)) {
      TrackHeader_ShowPanMenu(ctx, track, screen);
      return;
    }
  }
  if (track && part == kPartKeyframeArea) {
    // The lane menu needs both forms of the point: the height inside the window and the screen
    // position to open at, so a copy is converted.
    POINT client = screen;
    ScreenToClient(ctx->window, &client);
    TrackHeader_ShowKeyframeLaneMenu(ctx, track, client.y, screen);
    return;
  }
  // Relies on the group parts being numbered without strangers between kPartGroupRow and
  // kPartGroupExpand. On a track outside any group such a part opens the header menu instead.
  const bool groupPart = track && part >= kPartGroupRow && part <= kPartGroupExpand &&
                         TrackGroup_IsInGroup(ctx->project, index);
  // The rate slider is tested first, so it wins even when a track was passed along.
  const int kind = part == kPartNormalRateSlider ? kTrackMenuDefaultSpeed
                   : groupPart                   ? kTrackMenuGroup
                   : track                       ? kTrackMenuHeader
                                                 : kTrackMenuNoTrack;
  HMENU menu = TrackMenus_Build(ctx, kind, track);
  if (!menu) return;
  // With TPM_RETURNCMD the call waits until the menu closes and returns the chosen id, or 0 when
  // it is dismissed or fails.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
  TrackMenus_Destroy(menu);
  // The command gets the track's flags as they are after the menu has closed, or 0 with a null
  // track when the click hit none.
  if (chosen != 0)
    TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], chosen, static_cast<LPARAM>(track ? track->flags : 0),
                             track);
}
