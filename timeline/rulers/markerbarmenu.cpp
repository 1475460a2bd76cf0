#include "timeline/rulers/markerbarmenu.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "kernel/qzlang.h"
#include "kernel/qzuifont.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/rulers/timerulertext.h"
#include "timeline/view/trackviewcursor.h"
#include "timeline/view/trackviewmapping.h"
#include "timeline/view/trackviewpaint.h"
#include "timeline/view/trackviewselection.h"
#include "ui/edittextinplace.h"

namespace {

constexpr int kMenuTextChars = 64;
constexpr int kTimeTextChars = 64;
constexpr int kRenameRightInset = 8;
constexpr int kRenameExtraHeight = 3;
constexpr int kPrerenderedStripShift = 8;
constexpr uint32_t kBandsRulerAndBars = 5;
constexpr UINT kMenuSeparator = 0;
constexpr UINT kMenuSubmenuStart = 1, kMenuSubmenuEnd = 2;

// Each command's text: IDS_MARKER_MENU_FIRST + its index here.
struct MenuText {
  UINT id;
  const wchar_t* fallback;
};
constexpr MenuText kMarkerMenuTexts[] = {
    {kCmdGoToMarker, L"&Go To"},
    {kCmdRenameMarker, L"&Rename"},
    {kCmdDeleteMarker, L"&Delete"},
    {kCmdGoToRegionStart, L"&Go To Start"},
    {kCmdGoToRegionEnd, L"Go To &End"},
    {kCmdSelectRegion, L"&Select Region"},
    {kCmdInsertMarker, L"Insert &Marker"},
    {kCmdInsertRegion, L"Insert &Region"},
    {kCmdDeleteAllMarkers, L"Delete &All"},
    {kCmdDeleteMarkersInSelection, L"Delete All in S&election"},
    {kCmdLoopPlayback, L"&Loop Playback"},
    {kCmdSelectProject, L"Select &Project"},
    {kCmdSelectLoopRegion, L"Select L&oop Region"},
    {kCmdInsertCommandMarker, L"Insert &Command"},
};
constexpr UINT IDS_MARKERS_SUBMENU = IDS_MARKER_MENU_FIRST + 20;

void Text(UINT id, wchar_t* out) {
  for (size_t i = 0; i < std::size(kMarkerMenuTexts); ++i) {
    if (kMarkerMenuTexts[i].id != id) continue;
    if (QzLoadString(nullptr, IDS_MARKER_MENU_FIRST + static_cast<UINT>(i), out, kMenuTextChars) <= 0)
      lstrcpynW(out, kMarkerMenuTexts[i].fallback, kMenuTextChars);
    return;
  }
  out[0] = 0;
}

void Append(HMENU menu, UINT id) {
  wchar_t text[kMenuTextChars];
  Text(id, text);
  AppendMenuW(menu, MF_STRING, id, text);
}

void AppendAll(HMENU menu, std::initializer_list<UINT> ids) {
  for (UINT id : ids) Append(menu, id);
}

bool HasSecondText(const _qzmarker* m) { return m && m->comment && m->comment[0]; }

bool OnRegion(uint32_t part) {
  return part == kBarPartRegionStart || part == kBarPartRegionLabel || part == kBarPartRegionEnd ||
         part == kBarPartRegionBody;
}

void FormatTime(const TrackViewContext* ctx, int64_t t, wchar_t* out, size_t capacity) {
  QzNanoTimeToText(&ctx->timeFormat, t, out, capacity);
}

int ListIndex(const tQZLIST* list, const _qzmarker* marker) {
  for (int i = 0; list && i < list->count; ++i)
    if (*QzList_Item<_qzmarker*>(const_cast<tQZLIST*>(list), i) == marker) return i;
  return -1;
}

}  // namespace

HMENU MarkerBar_BuildMenu(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, const _qzmarker* hovered) {
  const int kind = MarkerBar_PaneKind(ctx, pane);
  if (kind == kBarCd) return nullptr;  // CD layout commands are not part of the program yet
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  UINT defaultItem = 0;
  if (hovered && kind == kBarCommands) {
    AppendAll(menu, {kCmdGoToMarker, kCmdRenameMarker, kCmdDeleteMarker});
  } else if (kind == kBarCommands) {
    AppendAll(menu, {kCmdInsertCommandMarker, kCmdDeleteAllMarkers, kCmdDeleteMarkersInSelection});
  } else if (hovered && (part == kBarPartMarker || part == kBarPartMarkerLabel)) {
    AppendAll(menu, {kCmdGoToMarker, kCmdRenameMarker, kCmdDeleteMarker});
    defaultItem = kCmdGoToMarker;
  } else if (hovered && OnRegion(part) && part != kBarPartRegionEnd) {
    AppendAll(menu, {kCmdGoToRegionStart, kCmdGoToRegionEnd, kCmdSelectRegion, kCmdRenameMarker, kCmdDeleteMarker});
    defaultItem = kCmdSelectRegion;
  } else if (hovered && part == kBarPartRegionEnd) {
    AppendAll(menu, {kCmdGoToRegionEnd, kCmdGoToRegionStart, kCmdSelectRegion, kCmdDeleteMarker});
    defaultItem = kCmdSelectRegion;
  } else if (part & kBarPartLoopBit) {
    AppendAll(menu, {kCmdInsertRegion, kCmdLoopPlayback, kCmdSelectProject, kCmdSelectLoopRegion});
  } else {
    AppendAll(menu, {kCmdLoopPlayback, kCmdSelectProject, kCmdSelectLoopRegion});
    HMENU markers = CreatePopupMenu();
    if (markers) {
      AppendAll(markers, {kCmdInsertMarker, kCmdInsertRegion, kCmdDeleteAllMarkers, kCmdDeleteMarkersInSelection});
      wchar_t caption[kMenuTextChars];
      if (QzLoadString(nullptr, IDS_MARKERS_SUBMENU, caption, kMenuTextChars) <= 0)
        lstrcpynW(caption, L"&Markers/Regions", kMenuTextChars);
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(markers), caption);
      if (!TrackView_HasTimeSelection(ctx)) EnableMenuItem(markers, kCmdDeleteMarkersInSelection, MF_BYCOMMAND | MF_GRAYED);
    }
  }
  CheckMenuItem(menu, kCmdLoopPlayback, MF_BYCOMMAND | (TrackView_IsLoopOn(ctx) ? MF_CHECKED : MF_UNCHECKED));
  if (!TrackView_HasTimeSelection(ctx))
    EnableMenuItem(menu, kCmdDeleteMarkersInSelection, MF_BYCOMMAND | MF_GRAYED);
  // A marker with a second text keeps its name and stays outside the command bar.
  if (kind != kBarCommands && HasSecondText(hovered)) {
    DeleteMenu(menu, kCmdRenameMarker, MF_BYCOMMAND);
    DeleteMenu(menu, kCmdDeleteMarker, MF_BYCOMMAND);
  }
  if (defaultItem) SetMenuDefaultItem(menu, defaultItem, FALSE);
  return menu;
}

void MarkerBar_ShowContextMenu(TrackViewContext* ctx, TrackViewPane* pane, POINT screen) {
  _qzmarker* hovered = MarkerBar_HoveredMarker(ctx);
  const uint32_t part = (ctx->menuHitCode ? ctx->menuHitCode : ctx->hitCode) & 0xFFFF;
  HMENU menu = MarkerBar_BuildMenu(ctx, pane, part, hovered);
  if (!menu) return;
  if (hovered) MarkerBar_FocusMarkerItem(ctx, pane, hovered, kFocusClick);
  const UINT id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                 ctx->window, nullptr);
  DestroyMenu(menu);
  if (!id) return;
  POINT client = screen;
  if (ctx->window) ScreenToClient(ctx->window, &client);
  // The marker may have left its list while the menu was up.
  if (hovered && MarkerBar_IndexOf(ctx, pane, hovered) < 0) hovered = nullptr;
  MarkerBar_RunMenuCommand(ctx, pane, id, client, hovered);
}

void MarkerBar_RunMenuCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id, POINT client, _qzmarker* marker) {
  if (id == kCmdRenameMarker) {
    if (marker) MarkerBar_RenameInPlace(ctx, pane, marker);
    return;
  }
  MarkerBar_OnCommand(ctx, pane, id, &client, marker);
}

bool MarkerBar_TooltipText(TrackViewContext* ctx, TrackViewPane*, uint32_t part, const _qzmarker* marker,
                           wchar_t* text, size_t capacity) {
  if (!text || capacity == 0) return false;
  text[0] = 0;
  if (part & kBarPartLoopBit) {
    wchar_t format[kMenuTextChars], a[kTimeTextChars], b[kTimeTextChars];
    if (QzLoadString(nullptr, IDS_LOOP_REGION_TIP, format, kMenuTextChars) <= 0)
      lstrcpynW(format, L"Loop region: %s to %s", kMenuTextChars);
    FormatTime(ctx, ctx->loopStart, a, kTimeTextChars);
    FormatTime(ctx, ctx->loopStart + ctx->loopLength, b, kTimeTextChars);
    // The text's two "%s" take the start and the end, in that order.
    std::wstring out = format;
    for (const wchar_t* value : {a, b}) {
      const size_t at = out.find(L"%s");
      if (at == std::wstring::npos) break;
      out.replace(at, 2, value);
    }
    lstrcpynW(text, out.c_str(), static_cast<int>(capacity));
    return true;
  }
  if (!marker || (part != kBarPartMarker && part != kBarPartRegionStart && part != kBarPartRegionEnd)) return false;
  if (marker->name && marker->name[0]) {
    lstrcpynW(text, marker->name, static_cast<int>(capacity));
    return true;
  }
  FormatTime(ctx, part == kBarPartRegionEnd ? marker->position + marker->length : marker->position, text, capacity);
  return true;
}

HRESULT MarkerBar_RenameMarker(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker, const wchar_t* name) {
  if (!ctx || !pane || !marker || !name) return E_POINTER;
  const int kind = MarkerBar_PaneKind(ctx, pane);
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (kind == kBarCd || ListIndex(list, marker) < 0) return E_INVALIDARG;
  if (wcscmp(marker->name ? marker->name : L"", name) == 0) return S_FALSE;
  const size_t length = wcslen(name);
  auto* copy = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  wmemcpy(copy, name, length);
  QZPROJECT* project = ctx->project;
  const bool region = (marker->flags & QZMARKER_F_REGION) != 0;
  const int code = kind == kBarCommands ? kUndoCommandRename
                   : kind == kBarKeyframes ? kUndoKeyframeRename
                   : region ? kUndoRegionRename : kUndoMarkerRename;
  const int recordKind = kind == kBarCommands ? kUndoKindCommandMarker
                         : kind == kBarKeyframes ? kUndoKindKeyframeMarker : kUndoKindMarker;
  const bool open = project && SUCCEEDED(UndoBegin(project, code, nullptr));
  if (open) UndoRecordMarker(project, marker, recordKind);
  std::free(marker->name);
  marker->name = copy;
  if (open) {
    UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  if (project) Project_SetChanged(project, kChangeMarkerList);
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
  return S_OK;
}

void MarkerBar_RenameInPlace(TrackViewContext* ctx, TrackViewPane* pane, _qzmarker* marker) {
  if (!ctx || !ctx->window || !marker) return;
  if (!ctx->project && HasSecondText(marker)) return;
  HDC dc = GetDC(ctx->window);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kRulerFontId));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(ctx->window, dc);
  const int flag = (pane->flags & kBarNumberedFlags) ? 2 * tm.tmAveCharWidth + 5 : tm.tmAveCharWidth + 3;
  int top = pane->rect.top + 1;
  if ((pane->flags & kBarPrerenderedStrip) && g_markerBarSettings.showPrerendered) top += kPrerenderedStripShift;
  const RECT box{TrackView_TimeToX(ctx, marker->position) + flag, top,
                 pane->rect.left + pane->width - kRenameRightInset, top + tm.tmHeight + kRenameExtraHeight};
  if (box.right <= box.left) return;
  wchar_t text[kMarkerNameCapacity + 1] = {};
  if (marker->name) lstrcpynW(text, marker->name, kMarkerNameCapacity + 1);
  const bool wasSuspended = (ctx->state & kStateFollowSuspended) != 0;
  ctx->state |= kStateFollowSuspended;
  QZEDITTEXTINPLACE edit{text, static_cast<int>(kMarkerNameCapacity), QzGetUIFont(kRulerFontId), 0, FALSE};
  int reason = 0;
  const HRESULT hr = QzHidingDialog_EditTextInPlace(ctx->window, box, &edit, &reason);
  if (!wasSuspended) ctx->state &= ~kStateFollowSuspended;
  if (hr == S_OK && MarkerBar_IndexOf(ctx, pane, marker) >= 0) MarkerBar_RenameMarker(ctx, pane, marker, text);
}
