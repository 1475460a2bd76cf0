/*
 * Builds and runs a marker bar's context menu, supplies its tooltips and renames its markers. A
 * right click starts in MarkerBar_ShowContextMenu, which reads the hit code and the hovered
 * marker, has MarkerBar_BuildMenu make the menu and passes the picked id to
 * MarkerBar_RunMenuCommand. A menu starts from the full item list for its case; items that don't
 * fit the bar or view are then deleted or grayed, and stray separators go last. Renaming runs from
 * the in-place editor to MarkerBar_RenameMarker, which swaps the name inside an undo step. Since a
 * marker can leave its list while a menu or editor is open, it is looked up again afterwards.
 */
#include "timeline/rulers/markerbarmenu.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "framework/appprefs.h"
#include "model/core/track.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markerbarsegments.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trimmerview.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"
#include "ui/edittextinplace.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

// Counts the closing null, so a text copied with lstrcpynW keeps at most 63 characters.
constexpr int kMenuTextChars = 64;
constexpr int kTimeTextChars = 64;
constexpr int kRenameRightInset = 8;
constexpr int kRenameExtraHeight = 3;
constexpr int kPrerenderedStripShift = 8;
// Works as a mark in the id lists only as long as no real command has the id 0.
constexpr UINT kMenuSeparator = 0;

// Each command's text: its string id and the text used without one.
struct MenuText {
  UINT id;
  UINT stringId;
  // The ampersand marks the access key, so items that share a menu should use different letters.
  const wchar_t* fallback;
};
// A command put into one of the menus below needs a row here, or its item appears without text.
constexpr MenuText kMarkerMenuTexts[] = {
    {kCmdGoToMarker, 46770, L"&Go To"},
    {kCmdRenameMarker, 46771, L"&Rename"},
    {kCmdDeleteMarker, 46772, L"&Delete"},
    {kCmdGoToRegionStart, 46773, L"&Go To Start"},
    {kCmdGoToRegionEnd, 46774, L"Go To &End"},
    {kCmdSelectRegion, 46775, L"&Select Region"},
    {kCmdInsertMarker, 46776, L"Insert &Marker"},
    {kCmdInsertRegion, 46777, L"Insert &Region"},
    {kCmdDeleteAllMarkers, 46778, L"Delete &All"},
    {kCmdDeleteMarkersInSelection, 46779, L"Delete All in S&election"},
    {kCmdLoopPlayback, 46780, L"&Loop Playback"},
    {kCmdSelectProject, 46781, L"Select &Project"},
    {kCmdSelectLoopRegion, 46782, L"Select L&oop Region"},
    {kCmdInsertCommandMarker, 46783, L"Insert &Command"},
    {kCmdEditCommandMarker, 46900, L"&Edit..."},
    {kCmdInsertCdTrack, 46901, L"Insert Audio CD &Track Region"},
    {kCmdInsertCdIndex, 46902, L"Insert Audio CD Track &Index"},
    {kCmdCdLayoutFromEvents, 46903, L"&Create Audio CD Layout from Events"},
    {kCmdZoomSelection, 46904, L"&Zoom Selection"},
    {kCmdSelectView, 46905, L"Set Selection to &View"},
    {kCmdRenderToNewTrack, 46906, L"Render to &New Track..."},
    {kCmdPrerenderVideo, 46907, L"Selectively Prerender Vi&deo..."},
    {kCmdCleanPrerenderedVideo, 46908, L"&Clean Up Prerendered Video..."},
    {kCmdQuantizeToFrames, 46909, L"&Quantize to Frames"},
    {kCmdEnableSnapping, 46910, L"Enable &Snapping"},
    {kCmdSnapToGrid, 46911, L"Snap to &Grid"},
    {kCmdSnapToMarkers, 46912, L"Snap to Mar&kers"},
    {kCmdSnapToAllEvents, 46913, L"Snap to &All Events"},
    {CMD_OPTIONS_SNAP_TO_RULER_MARKS, 46914, L"&Ruler Marks"},
    {CMD_OPTIONS_SNAP_TO_FRAMES, 46915, L"&Frames"},
    {CMD_OPTIONS_SNAP_TO_MILLISECONDS, 46916, L"Milliseconds"},
    {CMD_OPTIONS_SNAP_TO_SECONDS, 46917, L"Seconds"},
    {CMD_OPTIONS_SNAP_TO_MINUTES, 46918, L"Minutes"},
    {CMD_OPTIONS_SNAP_TO_MEASURES, 46933, L"&Measures"},
    {CMD_OPTIONS_SNAP_TO_QUARTER_NOTES, 46934, L"&Quarter Notes"},
    {CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS, 46935, L"Quarter Note Triplets"},
    {CMD_OPTIONS_SNAP_TO_8TH_NOTES, 46936, L"&8th Notes"},
    {CMD_OPTIONS_SNAP_TO_8TH_NOTE_TRIPLETS, 46937, L"8th Note Triplets"},
    {CMD_OPTIONS_SNAP_TO_16TH_NOTES, 46938, L"1&6th Notes"},
    {CMD_OPTIONS_SNAP_TO_16TH_NOTE_TRIPLETS, 46939, L"16th Note Triplets"},
    {CMD_OPTIONS_SNAP_TO_32ND_NOTES, 46940, L"&32nd Notes"},
    {CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS, 46941, L"32nd Note Triplets"},
    {kCmdCreateSubclip, 46947, L"Create Sub&clip"},
    {kCmdSelectAllMedia, 46948, L"Select &All Media"},
};
// Submenu captions belong to no command, so they are loaded by AppendSubmenu and have no row in
// the table above.
constexpr UINT IDS_MARKERS_SUBMENU = IDS_MARKER_MENU_FIRST + 20;
constexpr UINT IDS_GRID_SUBMENU = 46919;

// The grid spacing each grid item sets (the item whose value is the grid
// preference is radio-checked).
struct GridItem {
  // Must lie between kCmdGridFirst and kCmdGridLast, the range in which the radio mark moves.
  UINT id;
  // Positive values are times in 100 ns units: 10000000 is one second and 600000000 is sixty of
  // them. Zero and the negative values are codes, not lengths; a triplet's code is one below that
  // of its plain note, as with -8 and -9.
  int64_t spacing;
};
constexpr GridItem kGridItems[] = {
    {CMD_OPTIONS_SNAP_TO_RULER_MARKS, 0},  {CMD_OPTIONS_SNAP_TO_MINUTES, 600000000}, {CMD_OPTIONS_SNAP_TO_SECONDS, 10000000}, {CMD_OPTIONS_SNAP_TO_MILLISECONDS, 10000}, {CMD_OPTIONS_SNAP_TO_FRAMES, -1},  {CMD_OPTIONS_SNAP_TO_MEASURES, -2},  {CMD_OPTIONS_SNAP_TO_QUARTER_NOTES, -4},
    {CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS, -5}, {CMD_OPTIONS_SNAP_TO_8TH_NOTES, -8},        {CMD_OPTIONS_SNAP_TO_8TH_NOTE_TRIPLETS, -9},       {CMD_OPTIONS_SNAP_TO_16TH_NOTES, -16},   {CMD_OPTIONS_SNAP_TO_16TH_NOTE_TRIPLETS, -17}, {CMD_OPTIONS_SNAP_TO_32ND_NOTES, -32}, {CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS, -33},
};

// Needs room for kMenuTextChars characters in out, since no size is passed.
void Text(UINT id, wchar_t* out) {
  for (const MenuText& t : kMarkerMenuTexts) {
    if (t.id != id) continue;
    if (QzLoadString(nullptr, t.stringId, out, kMenuTextChars) <= 0) lstrcpynW(out, t.fallback, kMenuTextChars);
    return;
  }
  // An id without a row gives an empty string rather than leaving the caller's buffer unset.
  out[0] = 0;
}

void Append(HMENU menu, UINT id) {
  wchar_t text[kMenuTextChars];
  Text(id, text);
  // The menu keeps its own copy of the text, so a local buffer is enough.
  AppendMenuW(menu, MF_STRING, id, text);
}

// kMenuSeparator in the list adds a separator.
void AppendAll(HMENU menu, std::initializer_list<UINT> ids) {
  for (UINT id : ids) {
    if (id == kMenuSeparator) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else Append(menu, id);
  }
}

// The returned handle is only for changing the items: once attached, the submenu is destroyed with
// its parent. Null means that nothing was added to the parent.
HMENU AppendSubmenu(HMENU menu, UINT captionId, const wchar_t* fallback, std::initializer_list<UINT> ids) {
  HMENU sub = CreatePopupMenu();
  if (!sub) return nullptr;
  AppendAll(sub, ids);
  wchar_t caption[kMenuTextChars];
  if (QzLoadString(nullptr, captionId, caption, kMenuTextChars) <= 0) lstrcpynW(caption, fallback, kMenuTextChars);
  if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption)) {
    // A submenu that could not be attached has no parent to destroy it, so it must be freed here.
    DestroyMenu(sub);
    return nullptr;
  }
  return sub;
}

// Looking up by command also searches submenus and does nothing if the id is absent, so
// MarkerBar_BuildMenu can call this and Gray without knowing which list was used.
void Check(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }
void Gray(HMENU menu, UINT id, bool gray) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (gray ? MF_GRAYED : MF_ENABLED));
}

// Separators at the ends and in runs go (the items between them were removed).
void CleanSeparators(HMENU menu) {
  // Starting with true makes a separator at the very top count as a repeat. For separator, A,
  // separator, separator, B, the loop removes the first and the fourth item and leaves A,
  // separator, B.
  bool previousWasSeparator = true;
  // The count is read anew on each pass because deleting shortens the menu.
  for (int i = 0; i < GetMenuItemCount(menu);) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
    GetMenuItemInfoW(menu, i, TRUE, &info);
    // Submenus are cleaned by the same rules, at any depth.
    if (info.hSubMenu) CleanSeparators(info.hSubMenu);
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    if (separator && previousWasSeparator) {
      DeleteMenu(menu, i, MF_BYPOSITION);
      // The next item has moved into position i, so i must not advance after a delete.
      continue;
    }
    previousWasSeparator = separator;
    ++i;
  }
  // Runs are already cut to one, so the loop can leave no more than one separator at the end. An
  // empty menu gives -1 here.
  const int last = GetMenuItemCount(menu) - 1;
  if (last >= 0 && (GetMenuState(menu, last, MF_BYPOSITION) & MF_SEPARATOR)) DeleteMenu(menu, last, MF_BYPOSITION);
}

// A project of zero length counts as having no video, even if it holds a video track.
bool ProjectHasVideo(const QZPROJECT* project) {
  if (!project || !project->tracks || Project_GetLength(project) <= 0) return false;
  for (int i = 0; i < project->tracks->count; ++i)
    if ((*QzList_Item<QZTRACK*>(project->tracks, i))->type == QZTRACK_VIDEO) return true;
  return false;
}

bool HasSecondText(const _qzmarker* m) { return m && m->comment && m->comment[0]; }

// Includes the region's end; the menu code separates the end from the other parts itself.
bool OnRegion(uint32_t part) {
  return part == kBarPartRegionStart || part == kBarPartRegionLabel || part == kBarPartRegionEnd ||
         part == kBarPartRegionBody;
}

void FormatTime(const TrackViewContext* ctx, int64_t t, wchar_t* out, size_t capacity) {
  QzNanoTimeToText(&ctx->timeFormat, t, out, capacity);
}

// Compares pointers only and never reads the marker, so it can be asked about a marker that may no
// longer exist. A null list gives -1.
int ListIndex(const tQZLIST* list, const _qzmarker* marker) {
  for (int i = 0; list && i < list->count; ++i)
    if (*QzList_Item<_qzmarker*>(const_cast<tQZLIST*>(list), i) == marker) return i;
  return -1;
}

}  // namespace

// The caller owns the returned menu and must destroy it; null means it could not be created. The
// tests below run from the special bars to the general cases, so the command and CD branches must
// stay ahead of the plain marker and region ones.
HMENU MarkerBar_BuildMenu(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, const _qzmarker* hovered) {
  const int kind = MarkerBar_PaneKind(ctx, pane);
  // Segment menus are complete as returned and skip all the trimming and shortcut steps below.
  if (MarkerBar_IsSegmentPart(part)) return MarkerBar_BuildSegmentMenu(ctx, part);
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  UINT defaultItem = 0;
  // The part alone is not enough: without a hovered marker, a marker or region part falls through
  // to the menu of the empty bar.
  const bool onMarker = hovered && (part == kBarPartMarker || part == kBarPartMarkerLabel);
  // Body, start and label share one menu; only the end has its own, which puts going to the end
  // first.
  const bool onRegionStart = hovered && OnRegion(part) && part != kBarPartRegionEnd;
  const bool onRegionEnd = hovered && part == kBarPartRegionEnd;
  const bool selection = TrackView_HasTimeSelection(ctx);
  const AppEditingPrefs& prefs = g_appPrefs.editing;
  // On the command bar any hovered marker gets this menu, whichever part was hit.
  if (kind == kBarCommands && hovered) {
    AppendAll(menu, {kCmdEditCommandMarker, kCmdGoToMarker, kCmdRenameMarker, kCmdDeleteMarker});
    defaultItem = kCmdEditCommandMarker;
  } else if (kind == kBarCommands) {
    AppendAll(menu, {kCmdInsertCommandMarker, kMenuSeparator, kCmdDeleteAllMarkers, kCmdDeleteMarkersInSelection});
  } else if (kind == kBarCd && onMarker) {
    AppendAll(menu, {kCmdGoToMarker, kMenuSeparator, kCmdRenameMarker, kCmdDeleteMarker});
  } else if (kind == kBarCd && onRegionStart) {
    AppendAll(menu, {kCmdGoToRegionStart, kCmdGoToRegionEnd, kCmdSelectRegion, kMenuSeparator, kCmdRenameMarker,
                     kCmdDeleteMarker});
  } else if (kind == kBarCd && onRegionEnd) {
    AppendAll(menu, {kCmdGoToRegionEnd, kCmdGoToRegionStart, kCmdSelectRegion, kMenuSeparator, kCmdDeleteMarker});
  } else if (kind == kBarCd) {
    AppendAll(menu, {kCmdInsertCdTrack, kCmdInsertCdIndex, kCmdCdLayoutFromEvents, kMenuSeparator,
                     kCmdDeleteAllMarkers, kCmdDeleteMarkersInSelection});
    // Graying keeps the items visible while the CD layout has no place for a new index or track.
    Gray(menu, kCmdInsertCdIndex, !CDLayout_CanInsertIndex(ctx));
    Gray(menu, kCmdInsertCdTrack, !CDLayout_CanInsertTrack(ctx));
  } else if (onMarker) {
    AppendAll(menu, {kCmdGoToMarker, kMenuSeparator, kCmdRenameMarker, kCmdDeleteMarker});
    defaultItem = kCmdGoToMarker;
  } else if (onRegionStart) {
    AppendAll(menu, {kCmdGoToRegionStart, kCmdGoToRegionEnd, kCmdSelectRegion, kMenuSeparator, kCmdRenameMarker,
                     kCmdCreateSubclip, kCmdDeleteMarker});
    defaultItem = kCmdSelectRegion;
  } else if (onRegionEnd) {
    AppendAll(menu, {kCmdGoToRegionEnd, kCmdGoToRegionStart, kCmdSelectRegion, kMenuSeparator, kCmdCreateSubclip,
                     kCmdDeleteMarker});
    defaultItem = kCmdSelectRegion;
  } else if (part & kBarPartLoopBit) {
    // The bit 0x8 is set in the loop parts 8, 9 and 10 but in none of the marker and region parts,
    // such as 16, 20, 33 or 37, so one test covers the whole strip.
    AppendAll(menu, {kCmdInsertRegion, kMenuSeparator, kCmdLoopPlayback, kCmdZoomSelection, kCmdSelectView,
                     kCmdSelectProject, kCmdSelectLoopRegion, kMenuSeparator, kCmdRenderToNewTrack,
                     kCmdPrerenderVideo});
    Gray(menu, kCmdZoomSelection, !selection);
  } else {
    AppendAll(menu, {kCmdLoopPlayback, kCmdSelectView, kCmdSelectProject, kCmdSelectAllMedia, kCmdSelectLoopRegion,
                     kMenuSeparator});
    HMENU markers = AppendSubmenu(menu, IDS_MARKERS_SUBMENU, L"&Markers/Regions",
                                  {kCmdInsertMarker, kCmdInsertRegion, kMenuSeparator, kCmdDeleteAllMarkers,
                                   kCmdDeleteMarkersInSelection});
    if (markers) Gray(markers, kCmdDeleteMarkersInSelection, !selection);
    AppendAll(menu, {kMenuSeparator, kCmdQuantizeToFrames, kCmdEnableSnapping, kCmdSnapToGrid, kCmdSnapToMarkers,
                     kCmdSnapToAllEvents});
    HMENU grid = AppendSubmenu(menu, IDS_GRID_SUBMENU, L"Gr&id Spacing",
                               {CMD_OPTIONS_SNAP_TO_RULER_MARKS, CMD_OPTIONS_SNAP_TO_MINUTES, CMD_OPTIONS_SNAP_TO_SECONDS, CMD_OPTIONS_SNAP_TO_MILLISECONDS, CMD_OPTIONS_SNAP_TO_FRAMES, kMenuSeparator, CMD_OPTIONS_SNAP_TO_MEASURES, CMD_OPTIONS_SNAP_TO_QUARTER_NOTES, CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS, CMD_OPTIONS_SNAP_TO_8TH_NOTES, CMD_OPTIONS_SNAP_TO_8TH_NOTE_TRIPLETS,
                                CMD_OPTIONS_SNAP_TO_16TH_NOTES, CMD_OPTIONS_SNAP_TO_16TH_NOTE_TRIPLETS, CMD_OPTIONS_SNAP_TO_32ND_NOTES, CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS});
    // The item is found by its value, so the table and the submenu may differ in order. A
    // preference of -8 marks 8th Notes; a value not in the table marks nothing.
    for (const GridItem& g : kGridItems)
      if (grid && g.spacing == prefs.gridSpacing)
        CheckMenuRadioItem(grid, kCmdGridFirst, kCmdGridLast, g.id, MF_BYCOMMAND);
    // Added for every bar here and taken out again below if the bar has no prerendered strip.
    AppendAll(menu, {kMenuSeparator, kCmdPrerenderVideo, kCmdCleanPrerenderedVideo});
    Check(menu, kCmdQuantizeToFrames, prefs.quantizeToFrames != 0);
    Check(menu, kCmdEnableSnapping, prefs.enableSnapping != 0);
    Check(menu, kCmdSnapToGrid, prefs.snapToGrid != 0);
    Check(menu, kCmdSnapToMarkers, prefs.snapToMarkers != 0);
    Check(menu, kCmdSnapToAllEvents, prefs.snapToAllEvents != 0);
    // The three snap targets keep their check marks but can't be changed while snapping as a whole
    // is off.
    for (UINT id : {kCmdSnapToGrid, kCmdSnapToMarkers, kCmdSnapToAllEvents}) Gray(menu, id, !prefs.enableSnapping);
  }
  // From here on the steps apply to all the lists above; ids that the chosen list lacks are simply
  // not found.
  Check(menu, kCmdLoopPlayback, TrackView_IsLoopOn(ctx));
  if (!selection) Gray(menu, kCmdDeleteMarkersInSelection, true);
  if (pane->flags & kBarPrerenderedStrip) {
    // Only prerendering needs a video track; the clean-up item stays enabled without one.
    if (!ProjectHasVideo(ctx->project)) Gray(menu, kCmdPrerenderVideo, true);
  } else {
    DeleteMenu(menu, kCmdPrerenderVideo, MF_BYCOMMAND);
    DeleteMenu(menu, kCmdCleanPrerenderedVideo, MF_BYCOMMAND);
  }
  if (ctx == Trimmer_GetView()) {
    // The trimmer shows one media: no project, snapping or rendering there.
    for (UINT id : {kCmdSelectProject, kCmdEnableSnapping, kCmdSnapToGrid, kCmdSnapToMarkers, kCmdSnapToAllEvents,
                    kCmdQuantizeToFrames, kCmdRenderToNewTrack})
      DeleteMenu(menu, id, MF_BYCOMMAND);
    // The trimmer has its own key lists, so the same command may show another shortcut there than
    // in the main view.
    Menu_AddShortcutTexts(menu, Trimmer_ShortcutKeyLists(), kTrimmerShortcutListCount, TRUE);
  } else {
    // Whole media and sub-clips are the trimmer's.
    DeleteMenu(menu, kCmdSelectAllMedia, MF_BYCOMMAND);
    DeleteMenu(menu, kCmdCreateSubclip, MF_BYCOMMAND);
    Menu_AddShortcutTexts(menu, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount, TRUE);
  }
  // A marker with a second text keeps its name and stays outside the command bar.
  if (kind != kBarCommands && HasSecondText(hovered)) {
    DeleteMenu(menu, kCmdRenameMarker, MF_BYCOMMAND);
    DeleteMenu(menu, kCmdDeleteMarker, MF_BYCOMMAND);
  }
  // Must follow every delete above. On an empty bar without the prerendered strip, for example,
  // the last separator has lost both items below it.
  CleanSeparators(menu);
  // FALSE means that the item is given by command id, not by position. Zero stands for a menu
  // without a default item.
  if (defaultItem) SetMenuDefaultItem(menu, defaultItem, FALSE);
  return menu;
}

void MarkerBar_ShowContextMenu(TrackViewContext* ctx, TrackViewPane* pane, POINT screen) {
  _qzmarker* hovered = MarkerBar_HoveredMarker(ctx);
  // A nonzero menuHitCode takes precedence over the current hit code. The mask drops the upper
  // half: 0x10021 becomes 0x21, which is 33, the start of a region.
  const uint32_t part = (ctx->menuHitCode ? ctx->menuHitCode : ctx->hitCode) & 0xFFFF;
  HMENU menu = MarkerBar_BuildMenu(ctx, pane, part, hovered);
  if (!menu) return;
  if (hovered) MarkerBar_FocusMarkerItem(ctx, pane, hovered, kFocusClick);
  // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending a command
  // message; it returns 0 if the menu is dismissed.
  const UINT id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                 ctx->window, nullptr);
  DestroyMenu(menu);
  if (!id) return;
  // The menu is placed in screen coordinates, but the command handler gets the point relative to
  // the window. Without a window the point stays as it is.
  POINT client = screen;
  if (ctx->window) ScreenToClient(ctx->window, &client);
  // The marker may have left its list while the menu was up.
  if (hovered && MarkerBar_IndexOf(ctx, pane, hovered) < 0) hovered = nullptr;
  // The marker is null here if it has gone from the bar, and a rename then does nothing.
  MarkerBar_RunMenuCommand(ctx, pane, id, client, hovered);
}

// Three handlers are tried in a fixed order: rename, then segment commands, then the general one,
// which sees only what the first two leave.
void MarkerBar_RunMenuCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id, POINT client, _qzmarker* marker) {
  if (id == kCmdRenameMarker) {
    if (marker) MarkerBar_RenameInPlace(ctx, pane, marker);
    // Returns even without a marker, so the rename id never reaches the handlers below.
    return;
  }
  if (MarkerBar_SegmentCommand(ctx, id)) return;
  MarkerBar_OnCommand(ctx, pane, id, &client, marker);
}

// Returns false when there is nothing to show. Unless the buffer is missing or has no room, text
// is set to an empty string first, so it can be read either way.
bool MarkerBar_TooltipText(TrackViewContext* ctx, TrackViewPane*, uint32_t part, const _qzmarker* marker,
                           wchar_t* text, size_t capacity) {
  if (!text || capacity == 0) return false;
  text[0] = 0;
  if (MarkerBar_IsSegmentPart(part)) return MarkerBar_SegmentTooltip(ctx, part, text, capacity);
  // The loop tip depends only on the view's loop, so it comes before the test that requires a
  // marker.
  if (part & kBarPartLoopBit) {
    wchar_t format[kMenuTextChars], a[kTimeTextChars], b[kTimeTextChars];
    if (QzLoadString(nullptr, IDS_LOOP_REGION_TIP, format, kMenuTextChars) <= 0)
      lstrcpynW(format, L"Loop region: %s to %s", kMenuTextChars);
    FormatTime(ctx, ctx->loopStart, a, kTimeTextChars);
    FormatTime(ctx, ctx->loopStart + ctx->loopLength, b, kTimeTextChars);
    // The text's two "%s" take the start and the end, in that order.
    std::wstring out = format;
    // Each pass replaces the first "%s" still left, so the second value lands in the second place.
    // This is plain replacement, not printf formatting: other percent signs in a translated text
    // stay as they are.
    for (const wchar_t* value : {a, b}) {
      const size_t at = out.find(L"%s");
      // A text with fewer than two places just leaves out the remaining value.
      if (at == std::wstring::npos) break;
      out.replace(at, 2, value);
    }
    lstrcpynW(text, out.c_str(), static_cast<int>(capacity));
    return true;
  }
  // Labels and region bodies get no tooltip, only flags and the two region edges.
  if (!marker || (part != kBarPartMarker && part != kBarPartRegionStart && part != kBarPartRegionEnd)) return false;
  if (marker->name && marker->name[0]) {
    lstrcpynW(text, marker->name, static_cast<int>(capacity));
    return true;
  }
  // An unnamed marker shows its time instead. For a region at 100 with length 50, the start shows
  // the time 100 and the end 150.
  FormatTime(ctx, part == kBarPartRegionEnd ? marker->position + marker->length : marker->position, text, capacity);
  return true;
}

// Returns S_FALSE for an unchanged name, without adding an undo step, and E_INVALIDARG if the
// marker is not in this bar's list. The text in name is copied, so the caller keeps its own.
HRESULT MarkerBar_RenameMarker(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker, const wchar_t* name) {
  if (!ctx || !pane || !marker || !name) return E_POINTER;
  const int kind = MarkerBar_PaneKind(ctx, pane);
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  // Must come before the first read of the marker, because the pointer may be out of date.
  if (ListIndex(list, marker) < 0) return E_INVALIDARG;
  // A missing name equals an empty one, so clearing an unnamed marker changes nothing.
  if (wcscmp(marker->name ? marker->name : L"", name) == 0) return S_FALSE;
  const size_t length = wcslen(name);
  // The extra zeroed character ends the string. Allocating before the undo step opens means that a
  // failure leaves both the marker and the undo history untouched.
  auto* copy = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  wmemcpy(copy, name, length);
  QZPROJECT* project = ctx->project;
  const bool region = (marker->flags & QZMARKER_F_REGION) != 0;
  // The code names the whole undo step and tells regions from markers; the record kind below
  // depends only on the bar. The bar's own code replaces this one on the command, keyframe and CD
  // bars.
  int code = region ? kUndoRegionRename : kUndoMarkerRename;
  if (kind == kBarCommands) code = kUndoCommandRename;
  else if (kind == kBarKeyframes) code = kUndoKeyframeRename;
  else if (kind == kBarCd) code = kUndoCdRename;
  const int recordKind = kind == kBarCommands    ? kUndoKindCommandMarker
                         : kind == kBarKeyframes ? kUndoKindKeyframeMarker
                         : kind == kBarCd        ? kUndoKindCdMarker
                                                 : kUndoKindMarker;
  // The rename goes ahead even if there is no project or the undo step can't be opened; it is then
  // just not recorded.
  const bool open = project && SUCCEEDED(UndoBegin(project, code, nullptr));
  // Recorded while the marker still has its old name, so this must stay ahead of the swap.
  if (open) UndoRecordMarker(project, marker, recordKind);
  // The marker owns its name, which must come from the C heap because it is freed here.
  std::free(marker->name);
  marker->name = copy;
  // Only a step that was really opened may be marked and closed.
  if (open) {
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  if (project) Project_SetChanged(project, kChangeMarkerList);
  MarkerBar_NotifyEdited(ctx);
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
  return S_OK;
}

// Blocks until the editor closes, and commits through MarkerBar_RenameMarker.
void MarkerBar_RenameInPlace(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker) {
  if (!ctx || !ctx->window || !marker) return;
  // In a view without a project, a marker with a comment keeps its name.
  if (!ctx->project && HasSecondText(marker)) return;
  HDC dc = GetDC(ctx->window);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kRulerFontId));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The old font goes back before the device context is released; the UI font must not stay
  // selected in it.
  SelectObject(dc, old);
  ReleaseDC(ctx->window, dc);
  // Room for the flag, so that the edit box starts to its right. With an average character width
  // of 6 this is 17 pixels for numbered flags and 9 for plain ones.
  const int flag = (pane->flags & kBarNumberedFlags) ? 2 * tm.tmAveCharWidth + 5 : tm.tmAveCharWidth + 3;
  int top = pane->rect.top + 1;
  // The shift applies only if the bar has the strip and the setting shows it.
  if ((pane->flags & kBarPrerenderedStrip) && g_markerBarSettings.showPrerendered) top += kPrerenderedStripShift;
  // The box runs from the flag to 8 pixels before the bar's right edge. A marker at x 100 with a
  // 17 pixel flag, in a bar from 0 to 400, gives 117 to 392.
  const RECT box{TrackView_TimeToX(ctx, marker->position) + flag, top,
                 pane->rect.left + pane->width - kRenameRightInset, top + tm.tmHeight + kRenameExtraHeight};
  // A marker too close to the right edge, or beyond it, leaves no room, and no editor opens.
  if (box.right <= box.left) return;
  // One character more than the capacity, for the closing null. A marker without a name starts
  // with an empty box.
  wchar_t text[kMarkerNameCapacity + 1] = {};
  if (marker->name) lstrcpynW(text, marker->name, kMarkerNameCapacity + 1);
  // Remembers whether following was already suspended, so that ending the edit doesn't lift a
  // suspension set elsewhere.
  const bool wasSuspended = (ctx->state & kStateFollowSuspended) != 0;
  ctx->state |= kStateFollowSuspended;
  QZEDITTEXTINPLACE edit{text, static_cast<int>(kMarkerNameCapacity), QzGetUIFont(kRulerFontId), 0, FALSE};
  int reason = 0;
  // The editor works on the text buffer directly, so the new name is read from there afterwards.
  const HRESULT hr = QzHidingDialog_EditTextInPlace(ctx->window, box, &edit, &reason);
  if (!wasSuspended) ctx->state &= ~kStateFollowSuspended;
  // Only an exact S_OK commits; any other result, even another success code, leaves the name
  // alone.
  if (hr == S_OK && MarkerBar_IndexOf(ctx, pane, marker) >= 0) MarkerBar_RenameMarker(ctx, pane, marker, text);
}
