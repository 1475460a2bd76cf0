/*
 * Builds, prepares and runs the context menu of the timeline's event area. The window's entry
 * point hit-tests the menu point, has the menu assembled for an event or a bare track, shows it
 * and passes the chosen id to the event command dispatcher. Static tables give the fixed items,
 * while helpers insert what depends on the click, such as fade curves and transitions. A preparing
 * pass then sets grayed and checked states and fills in takes and streams. That pass finds items
 * by command id and some popups by their first item's id, so it must follow assembly, and
 * separators are cleaned up last.
 */
#include "timeline/edit/eventcontextmenu.h"

#include "timeline/edit/openers/eventopeners.h"

#include <algorithm>

#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/edit/eventsettings.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/eventmenuextras.h"
#include "timeline/edit/effectdrop.h"
#include "timeline/edit/fadecurvemenu.h"
#include "timeline/edit/eventops.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/openers/takechooser.h"
#include "timeline/edit/transitionsatcuts.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kEventContextMenuTextChars = 300;
constexpr UINT kCmdStabilize = CMD_EVENT_STABILIZE;
constexpr UINT IDS_ACTIVE_TAKE_ITEM = 16459;
constexpr UINT kCmdActiveTakeItem = 16459;  // the item names the active take; choosing it changes nothing

// The items of the submenus; id 0 is a separator, a popup's items follow it
// up to the next entry with popupEnd set.
struct MenuItem {
  // Zero marks a separator, whose text is not read and stays null. Zero is also what
  // TrackPopupMenu returns for a cancelled menu, so a real command cannot use it.
  UINT id;
  const wchar_t* text;
};
constexpr UINT kCmdPaste = CMD_EDIT_PASTE;
constexpr UINT kCmdPasteAttributes = CMD_EDIT_PASTE_EVENT_ATTRIBUTES;
constexpr UINT kCmdSelectInMediaPool = CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL;
constexpr UINT kCmdOpenInTrimmer = CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER;
constexpr UINT kCmdOpenParentInTrimmer = CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER;
constexpr UINT kCmdProperties = CMD_EVENT_PROPERTIES;
constexpr UINT kCmdReduceFlicker = CMD_EDIT_EVENT_REDUCE_INTERLACE_FLICKER;
// Bits of an event's video.switches, read when the check marks are set. With neither resample bit
// set, the menu shows resampling as disabled.
constexpr uint32_t kVideoKeepsAspect = 0x1, kVideoForceResample = 0x80, kVideoReducesFlicker = 0x100,
                   kVideoSmartResample = 0x200;
constexpr UINT IDS_FADE_TYPE_MENU = 16715;

constexpr MenuItem kEditItems[] = {
    {CMD_EDIT_CUT, L"Cu&t"}, {CMD_EDIT_COPY, L"&Copy"}, {kCmdPaste, L"&Paste"}, {kCmdPasteAttributes, L"Paste Event &Attributes"},
    {CMD_EDIT_DELETE, L"&Delete"}, {0, nullptr},
    {CMD_EDIT_SPLIT_AT_CURSOR, L"&Split"}, {CMD_EDIT_SELECT_EVENT_TO_END, L"Select Event to &End"}, {0, nullptr},
    {CMD_EDIT_EVENT_MUTE, L"&Mute"}, {CMD_EDIT_EVENT_LOOP, L"&Loop"}, {CMD_EDIT_EVENT_LOCK, L"Loc&k"}, {0, nullptr},
};
constexpr MenuItem kGroupItems[] = {
    {kCmdSelectGroup, L"&Select All"}, {kCmdNewGroup, L"Create &New"}, {kCmdRemoveFromGroup, L"&Remove From"},
    {kCmdDissolveGroup, L"&Clear"},
};
constexpr MenuItem kMediaItems[] = {
    {kCmdSelectInMediaPool, L"Select in Pro&ject Media"}, {kCmdOpenInTrimmer, L"&Open in Trimmer"},
    {kCmdOpenParentInTrimmer, L"Open Parent Media in Trimmer"}, {0, nullptr},
};
constexpr MenuItem kAudioSwitchItems[] = {{kCmdNormalize, L"Normalize"}, {kCmdInvertPhase, L"&Invert Phase"}};
constexpr MenuItem kVideoSwitchItems[] = {
    {kCmdVideoMaintainAspect, L"Maintain Aspect Ratio"}, {kCmdReduceFlicker, L"Reduce Interlace &Flicker"}};
constexpr MenuItem kResampleItems[] = {
    {kCmdVideoSmartResample, L"&Smart Resample"}, {kCmdVideoForceResample, L"&Force Resample"},
    {kCmdVideoDisableResample, L"&Disable Resample"}};
constexpr MenuItem kPropertiesItems[] = {{0, nullptr}, {kCmdProperties, L"P&roperties..."}};
constexpr MenuItem kTakeItems[] = {
    {CMD_EDIT_TAKE_CHOOSE_ACTIVE, L"C&hoose Active Take..."}, {CMD_EDIT_TAKE_NEXT_TAKE, L"Ne&xt Take"}, {CMD_EDIT_TAKE_PREVIOUS_TAKE, L"Previo&us Take"},
    {CMD_EDIT_TAKE_DELETE_ACTIVE, L"Delete Active Take"}, {CMD_EDIT_TAKE_DELETE, L"Delete Takes..."}, {0, nullptr},
    {CMD_EVENT_RENAME, L"Re&name"}, {CMD_EDIT_TAKE_RENAME_ACTIVE, L"Rename Active Take"}, {0, nullptr},
    {CMD_EVENT_CREATE_SUBCLIP, L"Create Su&bclip"}, {CMD_EVENT_REVERSE, L"Re&verse"},
    {CMD_EVENT_SYNC_BY_MOVING, L"Synchronize with Grouped Events by Moving"}, {CMD_EVENT_SYNC_BY_SLIPPING, L"Synchronize with Grouped Events by Slipping"},
};
// TrackView_PrepareEventMenu recognizes this popup by comparing the id of its first item with
// kCmdPitchFirst, so the order of the entries matters.
constexpr MenuItem kPitchItems[] = {
    {CMD_TRACK_VIEW_EVENT_PITCH_CENT_UP, L"+1 Cent"}, {CMD_TRACK_VIEW_EVENT_PITCH_CENT_DOWN, L"-1 Cent"}, {CMD_TRACK_VIEW_EVENT_PITCH_SEMI_UP, L"+1 Semitone"}, {CMD_TRACK_VIEW_EVENT_PITCH_SEMI_DOWN, L"-1 Semitone"},
    {CMD_TRACK_VIEW_EVENT_PITCH_THIRD_UP, L"+4 Semitones"}, {CMD_TRACK_VIEW_EVENT_PITCH_THIRD_DOWN, L"-4 Semitones"}, {CMD_TRACK_VIEW_EVENT_PITCH_OCTAVE_UP, L"+1 Octave"}, {CMD_TRACK_VIEW_EVENT_PITCH_OCTAVE_DOWN, L"-1 Octave"},
    {CMD_TRACK_VIEW_EVENT_PITCH_RESET, L"Reset"},
};
constexpr MenuItem kVideoItems[] = {
    {CMD_EVENT_COLOUR_FIRST, L"Event Colour &1..."}, {CMD_EVENT_COLOUR_FIRST + 1, L"Event Colour &2..."}, {CMD_EVENT_COLOUR_LAST, L"Event Colour &3..."},
    {kCmdStabilize, L"Stabilize Media..."},
};
// The whole fixed menu of a click on a track that hits no event.
constexpr MenuItem kTrackItems[] = {
    {CMD_EDIT_PASTE, L"&Paste"}, {0, nullptr}, {CMD_INSERT_AUDIO_TRACK, L"Insert &Audio Track"}, {CMD_INSERT_VIDEO_TRACK, L"Insert &Video Track"}};
constexpr UINT IDS_STREAM_ITEM = 18358;  // "Stream %s"
// The stream popup is created with one dummy item of this id, by which FillStreams finds it again.
// The first real stream item uses the same id, so the dummy has to go before the streams are
// listed.
constexpr UINT kCmdStreamPlaceholder = kCmdStreamFirst;

// The array reference lets the compiler deduce N, so a table can grow without a count to keep in
// step.
template <size_t N>
void Append(HMENU menu, const MenuItem (&items)[N]) {
  for (const MenuItem& item : items) {
    if (item.id == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else AppendMenuW(menu, MF_STRING, item.id, item.text);
  }
}

template <size_t N>
void AppendPopup(HMENU menu, const MenuItem (&items)[N], const wchar_t* title) {
  // Once appended, the popup belongs to the menu and is destroyed with it. If the popup cannot be
  // created, its entry is simply left out.
  if (HMENU popup = CreatePopupMenu()) {
    Append(popup, items);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
  }
}

// Searching by command also reaches items inside popups, such as the group commands. An id the
// menu does not hold is ignored by Windows, so the same preparing pass can run over event menus
// and track menus.
void Enable(HMENU menu, UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }
void Check(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

// Online needs an active take, its media, and the offline flag clear. Callers rely on this to
// dereference activeTake->media without testing again.
bool EventContextMenuOnline(const QZEVENT* e) {
  return e->activeTake && e->activeTake->media && !(e->activeTake->media->flags & QZMEDIA_F_OFFLINE);
}

// Under the choose item: the names of the last ten takes, the active one checked.
void AddTakeList(HMENU menu, const QZEVENT* event) {
  const int count = Event_GetTakeCount(event);
  if (count == 0) return;
  // Only the tail of the list is shown. With 13 takes and ten menu slots, first is 3: take 3 gets
  // kCmdTakeMenuFirst and take 12 gets kCmdTakeMenuFirst + 9.
  const int first = std::max(0, count - kTakeMenuItems);
  int position = -1;
  // Popups report an id of -1 here and so cannot match. A menu without the choose item ends with
  // position -1 and gets no take list.
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (GetMenuItemID(menu, i) == kCmdChooseTake) position = i;
  if (position < 0) return;
  // From here position names the item inserted last, and each ++position places the next one
  // directly below it, which keeps the takes in index order.
  InsertMenuW(menu, ++position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  const int active = Event_GetActiveTakeIndex(event);
  wchar_t text[kEventContextMenuTextChars];
  for (int i = first; i < count; ++i) {
    TakeChooser_EntryText(event, TRUE, i, text, kEventContextMenuTextChars);
    const UINT flags = MF_BYPOSITION | MF_STRING | (i == active ? MF_CHECKED : 0);
    // The command carries the offset from the first listed take, not the take's own index, so
    // whoever handles it must derive the same starting take again.
    InsertMenuW(menu, ++position, flags, kCmdTakeMenuFirst + (i - first), text);
  }
  // An active take before the listed ones is named in an extra checked item.
  if (active >= 0 && active < first) {
    TakeChooser_EntryText(event, TRUE, active, text, kEventContextMenuTextChars);
    const wchar_t* label = QzGetString(nullptr, IDS_ACTIVE_TAKE_ITEM);
    wchar_t item[kEventContextMenuTextChars];
    wsprintfW(item, L"%s: %s", label && *label ? label : L"Active Take", text);
    InsertMenuW(menu, ++position, MF_BYPOSITION | MF_STRING | MF_CHECKED, kCmdActiveTakeItem, item);
  }
  // This may land beside a separator that is already there; CleanSeparators removes the double at
  // the end of preparing.
  InsertMenuW(menu, ++position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

// The stream submenu: one item per stream of the selection's media (the
// smallest count among them), the common stream checked; disabled without streams.
void FillStreams(TrackViewContext* ctx, HMENU menu) {
  HMENU streams = nullptr;
  int position = -1;
  // A popup has no command id of its own to search for, so it is found by the placeholder in its
  // first place. Its position is kept because graying the entry later also needs it.
  for (int i = 0; i < GetMenuItemCount(menu) && !streams; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (sub && GetMenuItemID(sub, 0) == kCmdStreamPlaceholder) streams = sub, position = i;
  }
  if (!streams) return;
  // For smallest, -1 means no event seen yet. For common, -2 means no event seen yet and -1 means
  // the events differ or have no active take; once it is -1 it stays there, so no item is checked.
  int smallest = -1, common = -2;
  for (int i = 0, n = TrackView_GetSelectedEventCount(ctx); i < n; ++i) {
    const QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    const int count = Event_TakeStreamCount(e);
    // Only streams that exist in each selected event are offered. Events with 3 and 2 streams that
    // both use index 1 give smallest 2 and common 1, so two items appear and the second is
    // checked.
    smallest = smallest < 0 ? count : std::min(smallest, count);
    const int index = e->activeTake ? e->activeTake->streamIndex : -1;
    common = common == -2 || common == index ? index : -1;
  }
  // Covers an empty selection, where smallest is still -1, as well as an event without streams.
  // The placeholder stays inside the grayed popup.
  if (smallest <= 0) {
    EnableMenuItem(menu, position, MF_BYPOSITION | MF_GRAYED);
    return;
  }
  DeleteMenu(streams, 0, MF_BYPOSITION);
  const wchar_t* format = QzGetString(nullptr, IDS_STREAM_ITEM);
  // The second bound keeps the ids within the range reserved for streams, so a medium with very
  // many streams cannot run into other commands.
  for (int i = 0; i < smallest && i < kCmdStreamLast - kCmdStreamFirst + 1; ++i) {
    wchar_t number[16], text[64];
    // The first nine get their digit as access key. From 10 on there is none, since "&10" would
    // claim the key 1 a second time.
    wsprintfW(number, i < 9 ? L"&%d" : L"%d", i + 1);
    wsprintfW(text, format && *format ? format : L"Stream %s", number);
    AppendMenuW(streams, MF_STRING | (i == common ? MF_CHECKED : 0), kCmdStreamFirst + i, text);
  }
}

// Over a fade of the clicked event (the menu point's time inside the fade-in
// or the fade-out), that fade's curves as the first submenu.
void AddFadeTypeMenu(TrackViewContext* ctx, HMENU menu, QZEVENT* event) {
  // Time is taken relative to the event's start, the same base as the fade lengths it is compared
  // with.
  const int64_t t = TrackView_XToTime(ctx, ctx->menuPoint.x) - event->start;
  int part = kFadePartNone;
  // For a length of 100, a fade-in of 10 and a fade-out of 20, t from 0 to 10 picks the fade-in
  // and 80 to 100 the fade-out. Where the two overlap the fade-in wins. The tests for a length
  // above 0 keep a click exactly on an edge from matching a fade that is not there.
  if (t >= 0 && t <= event->fade.fadeIn && event->fade.fadeIn > 0) part = kFadePartInEdge;
  else if (t >= event->length - event->fade.fadeOut && t <= event->length && event->fade.fadeOut > 0)
    part = kFadePartOutEdge;
  if (part == kFadePartNone) return;
  HMENU curves = TrackView_BuildFadeCurveMenu(ctx, event, t, part, nullptr, nullptr);
  if (!curves) return;
  const wchar_t* title = QzGetString(nullptr, IDS_FADE_TYPE_MENU);
  // Placed at the very top, followed by its own separator. AddTransitionMenu counts on the popup
  // being at position 0 when it chooses its own place.
  InsertMenuW(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(curves),
              title && *title ? title : L"Fade T&ype");
  InsertMenuW(menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

constexpr UINT kCmdConvertToCut = CMD_EDIT_CONVERT_TRANSITION_TO_CUT;
// Transition commands are numbered from here: slot n of the transition list is command
// kCmdFirstTransitionSlot + n.
constexpr UINT kCmdFirstTransitionSlot = CMD_INSERT_TRANSITION_1;
constexpr int kItemChars = 460;
enum : UINT {
  IDS_TRANSITION_MENU = 1992,         // "Trans&ition"
  IDS_TRANSITION_PROPERTIES = 1993,   // "Transition Proper&ties..."
  IDS_INSERT = 17419,                 // "Insert %s" (a standard transition)
  IDS_INSERT_RECENT = 17420,          // the same for a recent one
  IDS_INSERT_OTHER = 17421,           // "Insert &Other..."
  IDS_CHANGE_TO = 17422,              // "Change to %s"
  IDS_CHANGE_TO_RECENT = 17423,
  IDS_CHANGE_TO_OTHER = 17424,        // "Change to &Other..."
  IDS_CONVERT_TO_CUT = 17429,         // "Convert to &Cut"
};
constexpr UINT kCmdOtherTransition = CMD_EVENT_OTHER_TRANSITION;
constexpr UINT kCmdTransitionInProperties = CMD_EVENT_TRANSITION_IN;
constexpr UINT kCmdTransitionOutProperties = CMD_EVENT_TRANSITION_OUT;

void CleanSeparators(HMENU menu);

// Falls back when the language table has no string or an empty one, so an item never shows up
// blank for want of a translation.
const wchar_t* EventContextMenuText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// A transition slot's item: the format with the slot's transition name; no
// item when the slot names no installed transition.
void AppendTransitionItem(HMENU popup, const wchar_t* format, int slot) {
  wchar_t name[kItemChars - 60] = {};
  // An unused slot is skipped without closing the gap in the ids, so the remaining items still map
  // to their own slots.
  if (!TrackView_TransitionSlotName(slot, name, kItemChars - 60)) return;
  wchar_t text[1024] = {};  // wsprintfW writes at most 1,024 characters
  wsprintfW(text, format, name);
  // Cuts a long text to 459 characters plus the terminator.
  text[kItemChars - 1] = 0;
  AppendMenuW(popup, MF_STRING, kCmdFirstTransitionSlot + static_cast<UINT>(slot), text);
}

// Over an overlap of the clicked video event's track, or a cut between two
// of its touching events (and no audio event selected): the transition
// submenu with the standard and recently used transitions, then the
// properties of the transition at that edge.
void AddTransitionMenu(TrackViewContext* ctx, HMENU menu, const QZEVENT* event, bool fadeMenuFirst) {
  // Unlike the fade menu, this works with absolute timeline time, because the search covers the
  // track and not just the clicked event.
  const int64_t t = TrackView_XToTime(ctx, ctx->menuPoint.x);
  TransitionHit hit{};
  const int place = TrackView_FindTransitionAt(ctx, event->track, t, &hit);
  if (place == kTransitionEdgeNone) return;
  const bool hasTransition = hit.hasTransition != FALSE;
  HMENU popup = CreatePopupMenu();
  if (!popup) return;
  // Any overlap converts to a cut, with or without a transition plug-in.
  const bool overlap = hit.edgeKind == 1 || hit.edgeKind == 2;
  if (overlap) AppendMenuW(popup, MF_STRING, kCmdConvertToCut, EventContextMenuText(IDS_CONVERT_TO_CUT, L"Convert to &Cut"));
  // The wording depends on whether the edge already has a transition; the commands behind the
  // items are the same either way.
  const wchar_t* insert = hasTransition ? EventContextMenuText(IDS_CHANGE_TO, L"Change to \"%s\"") : EventContextMenuText(IDS_INSERT, L"Insert \"%s\"");
  const wchar_t* more = hasTransition ? EventContextMenuText(IDS_CHANGE_TO_RECENT, L"Change to \"%s\"") : EventContextMenuText(IDS_INSERT_RECENT, L"Insert \"%s\"");
  for (int slot = 0; slot < kTransitionStandardCount; ++slot) AppendTransitionItem(popup, insert, slot);
  AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  // The slots after the standard ones hold the recently used transitions. If none is set, two
  // separators meet here and the cleanup below merges them.
  for (int slot = kTransitionStandardCount; slot < kTransitionSlotCount; ++slot) AppendTransitionItem(popup, more, slot);
  AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(popup, MF_STRING, kCmdOtherTransition,
              hasTransition ? EventContextMenuText(IDS_CHANGE_TO_OTHER, L"Change to &Other...") : EventContextMenuText(IDS_INSERT_OTHER, L"Insert &Other..."));
  CleanSeparators(popup);
  // With a fade popup at 0, these items go in at 1, before the separator that follows it. The
  // separator added at the end then sits next to that older one, and the final cleanup drops one
  // of them.
  UINT at = fadeMenuFirst ? 1 : 0;
  InsertMenuW(menu, at++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), EventContextMenuText(IDS_TRANSITION_MENU, L"Trans&ition"));
  InsertMenuW(menu, at++, MF_BYPOSITION | MF_STRING,
              place == kTransitionEdgeOut ? kCmdTransitionOutProperties : kCmdTransitionInProperties,
              EventContextMenuText(IDS_TRANSITION_PROPERTIES, L"Transition Proper&ties..."));
  InsertMenuW(menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

// Drops doubled, leading and trailing separators.
void CleanSeparators(HMENU menu) {
  // Starting as if a separator came before the first item makes leading ones count as doubled, so
  // one test handles both cases.
  bool lastWasSeparator = true;
  for (int i = 0; i < GetMenuItemCount(menu);) {
    MENUITEMINFOW info{sizeof(info), MIIM_FTYPE};
    GetMenuItemInfoW(menu, i, TRUE, &info);
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    if (separator && lastWasSeparator) {
      // The next item moves into the freed position, so i must not advance here or that item would
      // be skipped.
      DeleteMenu(menu, i, MF_BYPOSITION);
      continue;
    }
    lastWasSeparator = separator;
    ++i;
  }
  const int n = GetMenuItemCount(menu);
  // Doubles are already gone, so at most one separator can be left at the end. Popups are not
  // entered; only the menu passed in is cleaned.
  if (n > 0 && lastWasSeparator) DeleteMenu(menu, n - 1, MF_BYPOSITION);
}

}  // namespace

void TrackView_PrepareEventMenu(TrackViewContext* ctx, HMENU menu, int kind, QZEVENT* clicked) {
  const int count = TrackView_GetSelectedEventCount(ctx);
  // Gathers the flags two ways: any holds a bit that at least one event has, all only bits shared
  // by the whole selection. With nothing selected all starts at 0, so that no switch appears
  // checked.
  uint32_t any = 0, all = count ? ~0u : 0;
  int online = 0, maxTakes = 0, withTakes = 0, syncs = 0;
  bool allReversed = count > 0, anyAudio = false;
  for (int i = 0; i < count; ++i) {
    const QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    any |= e->flags | e->flags2;
    all &= e->flags;
    if (EventContextMenuOnline(e)) ++online;
    const int takes = Event_GetTakeCount(e);
    maxTakes = std::max(maxTakes, takes);
    if (takes > 0) ++withTakes;
    if (clicked && Event_CanSyncWithGroup(e, ctx, clicked->type)) ++syncs;
    // An event without an active take or without media counts as not reversed, so one such event
    // clears the check mark for the selection.
    if (!e->activeTake || !e->activeTake->media || !e->activeTake->media->sourceReversed) allReversed = false;
    if (e->type == QZTRACK_AUDIO) anyAudio = true;
  }
  bool anyVideo = false, anyGrouped = false, allNormalized = count > 0, allInverted = count > 0;
  // Starts with all bits set so the first video event's switches pass through the AND unchanged.
  // The value is read only when events are selected and none is audio.
  uint32_t videoAll = ~0u;
  // Ends up as the media of the last online event, which is unambiguous because it is used only
  // when exactly one event is selected.
  QZMEDIA* onlineMedia = nullptr;
  for (int i = 0; i < count; ++i) {
    QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (e->type == QZTRACK_VIDEO) anyVideo = true, videoAll &= e->video.switches;
    if (!(e->flags & QZEVENT_F_NORMALIZE)) allNormalized = false;
    // Read for video events too, but the result counts only when the selection holds no video.
    if (!(e->audio.stretch & QZSTRETCH_F_PHASE_INVERT)) allInverted = false;
    int position = 0;
    if (ctx->project && Project_FindGroupOfEvent(ctx->project, &position, e)) anyGrouped = true;
    if (EventContextMenuOnline(e)) onlineMedia = e->activeTake->media;
  }
  int position = 0;
  // The clicked event is looked up separately, since it need not be part of the selection.
  if (clicked && ctx->project && Project_FindGroupOfEvent(ctx->project, &position, clicked)) anyGrouped = true;
  // Groups.
  Enable(menu, kCmdNewGroup, count >= 2);
  for (UINT id : {kCmdRemoveFromGroup, kCmdDissolveGroup, kCmdSelectGroup}) Enable(menu, id, anyGrouped);
  // Pastes: something on the program's clipboard or the system's.
  const tQZLIST* clip = EventClipboard_List();
  const bool clipHolds = (clip && clip->count > 0) || IsClipboardFormatAvailable(EventClipboard_DataFormat());
  Enable(menu, kCmdPaste, clipHolds);
  Enable(menu, kCmdPasteAttributes, clipHolds && count > 0);
  // The audio editor: the clicked event online, only audio selected, no project file for the editor itself.
  {
    const bool audioOnly = count > 0 && !anyVideo;
    const bool clickedOnline = clicked && EventContextMenuOnline(clicked);
    ITrackViewExternalEditors* editors = TrackView_ExternalEditors();
    // The order of the tests matters: clickedOnline proves that the take and its media exist
    // before the path is read.
    const bool project = clickedOnline && editors && editors->IsProjectFile(clicked->activeTake->media->path);
    Enable(menu, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, clickedOnline && audioOnly && !project);
    Enable(menu, CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR, clickedOnline && audioOnly);
  }
  // Media windows: one online event whose media is not busy; a parent for a sub-clip.
  const bool oneOnline = count == 1 && online == 1 && onlineMedia && !(onlineMedia->flags & QZMEDIA_F_BUSY);
  Enable(menu, kCmdOpenInTrimmer, oneOnline);
  // The flags are read only after oneOnline holds, which includes the test that onlineMedia is not
  // null.
  Enable(menu, kCmdOpenParentInTrimmer, oneOnline && (onlineMedia->flags & QZMEDIA_F_SUBCLIP));
  // Needs only a medium, not an online one, so an offline file can still be located in the pool.
  Enable(menu, kCmdSelectInMediaPool, clicked && clicked->activeTake && clicked->activeTake->media);
  Enable(menu, kCmdProperties, count == 1);
  // Audio switches need a selection without video, video switches one without audio.
  Enable(menu, kCmdNormalize, count > 0 && !anyVideo);
  Enable(menu, kCmdInvertPhase, count > 0 && !anyVideo);
  Check(menu, kCmdNormalize, !anyVideo && allNormalized);
  Check(menu, kCmdInvertPhase, !anyVideo && allInverted);
  // The braces turn the enum constants into UINT. The list mixes them with a UINT constant, and a
  // braced list in a range-based for must have a single element type.
  for (UINT id : {UINT{kCmdVideoMaintainAspect}, kCmdReduceFlicker, UINT{kCmdVideoSmartResample}, UINT{kCmdVideoForceResample},
                  UINT{kCmdVideoDisableResample}})
    Enable(menu, id, count > 0 && !anyAudio);
  if (count > 0 && !anyAudio) {
    Check(menu, kCmdVideoMaintainAspect, (videoAll & kVideoKeepsAspect) != 0);
    Check(menu, kCmdReduceFlicker, (videoAll & kVideoReducesFlicker) != 0);
    // The common resample mode of the first selected event.
    const QZEVENT* first = TrackView_SelectedEventAt(ctx, 0);
    const uint32_t sw = first->video.switches;
    // Smart takes precedence over force: switches of 0x280 have both bits set and show Smart
    // Resample, 0x80 alone shows Force, and neither bit shows Disable.
    const UINT mode = (sw & kVideoSmartResample) ? kCmdVideoSmartResample
                      : (sw & kVideoForceResample) ? kCmdVideoForceResample
                                                   : kCmdVideoDisableResample;
    CheckMenuRadioItem(menu, kCmdVideoSmartResample, kCmdVideoDisableResample, mode, MF_BYCOMMAND);
  }
  // Switches.
  Check(menu, CMD_EDIT_EVENT_LOOP, (all & QZEVENT_F_LOOP) != 0);
  Check(menu, CMD_EDIT_EVENT_MUTE, (all & QZEVENT_F_MUTE) != 0);
  Check(menu, CMD_EDIT_EVENT_LOCK, (any & QZEVENT_F_LOCKED) != 0);
  for (UINT id : {32346u, 32349u, 32328u}) Enable(menu, id, count > 0);
  const bool cutCopy = TrackView_CanCutCopy(ctx) != 0;
  for (UINT id : {32166u, 32162u, 32163u}) Enable(menu, id, cutCopy);
  // Sub-clips and reversing need online media with time to cut or run
  // backwards: not one still image alone. A stabilized medium is kept whole
  // (a sub-clip or a reversed copy of it would lose its stabilization).
  const bool oneStill = count == 1 && EventMenu_ShowsStill(TrackView_SelectedEventAt(ctx, 0));
  const bool clickedStabilized = clicked && clicked->type == QZTRACK_VIDEO && EventContextMenuOnline(clicked) &&
                                 clicked->activeTake->media->HasStabilization();
  // One online event is enough; offline events in the same selection do not gray these commands.
  const bool clipsMedia = online > 0 && !oneStill;
  Enable(menu, CMD_EVENT_CREATE_SUBCLIP, clipsMedia && !clickedStabilized);
  Enable(menu, CMD_EVENT_REVERSE, clipsMedia && !clickedStabilized);
  Check(menu, CMD_EVENT_REVERSE, clipsMedia && allReversed);
  Enable(menu, CMD_EVENT_SYNC_BY_MOVING, syncs > 0);
  Enable(menu, CMD_EVENT_SYNC_BY_SLIPPING, syncs > 0);
  // Takes.
  Enable(menu, CMD_EDIT_TAKE_CHOOSE_ACTIVE, clicked && Event_GetTakeCount(clicked) > 0);
  Enable(menu, CMD_EDIT_TAKE_DELETE, count == 1 && withTakes == 1);
  Enable(menu, CMD_EDIT_TAKE_DELETE_ACTIVE, withTakes > 0);
  // One event with two takes enables stepping for the whole selection.
  Enable(menu, CMD_EDIT_TAKE_NEXT_TAKE, maxTakes >= 2);
  Enable(menu, CMD_EDIT_TAKE_PREVIOUS_TAKE, maxTakes >= 2);
  if (clicked) AddTakeList(menu, clicked);
  const int oneWithTake = count == 1 && withTakes == 1;
  Enable(menu, CMD_EVENT_RENAME, clicked != nullptr);
  Enable(menu, CMD_EDIT_TAKE_RENAME_ACTIVE, clicked && oneWithTake);
  // Must run while the placeholder is still the popup's first item, and only once per menu,
  // because it removes that item.
  FillStreams(ctx, menu);
  // Pitch shifts are for audio events, colours and stabilizing for one video event.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    HMENU sub = GetSubMenu(menu, i);
    // Grayed by position, since the popup itself has no command id. Positions are read afresh
    // here, after the take list has shifted the items below it.
    if (sub && GetMenuItemID(sub, 0) == kCmdPitchFirst)
      EnableMenuItem(menu, i, MF_BYPOSITION | (anyAudio ? MF_ENABLED : MF_GRAYED));
  }
  if (kind == kEventMenuVideoEvent) {
    const bool one = count == 1 && !anyAudio;
    // Also enabled with nothing selected, as long as an event was clicked; Stabilize below insists
    // on one selected event.
    for (UINT id : {32332u, 32333u, 32334u}) Enable(menu, id, one || (!count && clicked));
    Enable(menu, kCmdStabilize, one && clicked && EventContextMenuOnline(clicked) && !EventMenu_ShowsStill(clicked));
  }
  EventMenu_PrepareEventItems(ctx, menu, clicked);
  EventMenu_AddShortcutTexts(menu);
  // Has to be the last step, because the take list and the items inserted at the top bring
  // separators of their own.
  CleanSeparators(menu);
}

namespace {

// The external editors' items: for an audio event the audio editor's two
// (named by the configured editor's kind), for a video event the image
// editor's when one is configured and one event is selected.
enum : UINT {
  IDS_AUDIO_EDITOR_KIND1 = 16518, IDS_AUDIO_EDITOR_KIND2 = 16519, IDS_AUDIO_EDITOR = 16520,
  IDS_AUDIO_EDITOR_COPY_KIND1 = 17516, IDS_AUDIO_EDITOR_COPY_KIND2 = 17517, IDS_AUDIO_EDITOR_COPY = 17518,
};
// The two audio items are added even when no editors are installed, with the general wording; the
// preparing pass decides whether they are enabled. The image editor's item is left out entirely
// unless it can be used.
void AddEditorItems(TrackViewContext* ctx, HMENU menu, bool video) {
  ITrackViewExternalEditors* editors = TrackView_ExternalEditors();
  if (video) {
    if (editors && editors->HasImageEditor() && TrackView_GetSelectedEventCount(ctx) == 1)
      AppendMenuW(menu, MF_STRING, CMD_EDIT_OPEN_IN_IMAGE_EDITOR, L"Open in Image Editor");
    return;
  }
  const int kind = editors ? editors->AudioEditorKind() : -1;
  const wchar_t* open = kind == 1   ? EventContextMenuText(IDS_AUDIO_EDITOR_KIND1, L"Open in Audio Editor")
                        : kind == 2 ? EventContextMenuText(IDS_AUDIO_EDITOR_KIND2, L"Open in Audio Editor")
                                    : EventContextMenuText(IDS_AUDIO_EDITOR, L"Open in Audio Editor");
  const wchar_t* copy = kind == 1   ? EventContextMenuText(IDS_AUDIO_EDITOR_COPY_KIND1, L"Open Copy in Audio Editor")
                        : kind == 2 ? EventContextMenuText(IDS_AUDIO_EDITOR_COPY_KIND2, L"Open Copy in Audio Editor")
                                    : EventContextMenuText(IDS_AUDIO_EDITOR_COPY, L"Open Copy in Audio Editor");
  AppendMenuW(menu, MF_STRING, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, open);
  AppendMenuW(menu, MF_STRING, CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR, copy);
}

}  // namespace

// The caller owns the returned menu and must destroy it, which also destroys the attached popups.
// Null means that no track was hit or the menu could not be created.
HMENU TrackView_BuildEventMenu(TrackViewContext* ctx, const EventHitRecord& hit) {
  if (!hit.track) return nullptr;
  const bool video = hit.track->type == QZTRACK_VIDEO;
  int kind = video ? kEventMenuVideoTrack : kEventMenuAudioTrack;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (hit.event) {
    kind = video ? kEventMenuVideoEvent : kEventMenuAudioEvent;
    Append(menu, kEditItems);
    AppendPopup(menu, kGroupItems, L"&Group");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    Append(menu, kMediaItems);
    AddEditorItems(ctx, menu, video);
    Append(menu, kTakeItems);
    if (HMENU streams = CreatePopupMenu()) {
      // Gives FillStreams something to find; an empty popup could not be told apart by its first
      // item.
      AppendMenuW(streams, MF_STRING, kCmdStreamPlaceholder, L"Stream");
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(streams), L"Streams");
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    if (video) {
      Append(menu, kVideoItems);
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      Append(menu, kVideoSwitchItems);
      AppendPopup(menu, kResampleItems, L"Resample");
    } else {
      AppendPopup(menu, kPitchItems, L"Pitch Shi&ft");
      Append(menu, kAudioSwitchItems);
    }
    EventMenu_AddEventItems(ctx, menu, hit.event);
    Append(menu, kPropertiesItems);
    // AddFadeTypeMenu returns nothing, so a changed item count is how the transition menu learns
    // that a fade popup now stands at the top.
    const int before = GetMenuItemCount(menu);
    AddFadeTypeMenu(ctx, menu, hit.event);
    bool audioSelected = false;
    for (int i = 0, n = TrackView_GetSelectedEventCount(ctx); i < n; ++i)
      if (TrackView_SelectedEventAt(ctx, i)->type == QZTRACK_AUDIO) audioSelected = true;
    if (video && !audioSelected) AddTransitionMenu(ctx, menu, hit.event, GetMenuItemCount(menu) != before);
  } else {
    Append(menu, kTrackItems);
  }
  EventMenu_AddSelectionItems(ctx, menu);
  // Runs after everything has been added, since it can only gray or check items that are already
  // in the menu.
  TrackView_PrepareEventMenu(ctx, menu, kind, hit.event);
  return menu;
}

LRESULT TrackView_EventAreaContextMenu(TrackViewContext* ctx, TrackViewPane* pane) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->window) return 0;
  TrackView_HitTest(ctx, ctx->menuPoint.x, ctx->menuPoint.y);
  // A copy, because showing the menu runs a message loop that may change the timeline's current
  // hit. The command then applies to what was under the pointer when the menu opened.
  const EventHitRecord hit = timeline->hit;
  HMENU menu = TrackView_BuildEventMenu(ctx, hit);
  if (!menu) return 0;
  POINT at = ctx->menuPoint;
  ClientToScreen(ctx->window, &at);
  // With TPM_RETURNCMD the id comes back as the result and no WM_COMMAND is posted, so the command
  // runs once, through the call below. Zero means that nothing was chosen or the menu could not be
  // shown.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  if (!chosen) return 0;
  // Passes the clicked track and event along explicitly, so that the dispatcher can act on the
  // click as well as on the selection.
  const TrackViewCommandTarget target{static_cast<uint32_t>(hit.trackIndex), hit.track, 0, hit.event};
  TrackView_OnEventCommand(ctx, pane, chosen, &target);
  return 0;
}
