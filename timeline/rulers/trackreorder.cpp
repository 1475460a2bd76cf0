// Reordering tracks by dragging their headers, and renaming a track in place.
#include <commctrl.h>

#include <algorithm>
#include <new>

#include "model/core/track.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/trackcommands.h"
#include "timeline/rulers/trackgroup.h"
#include "timeline/rulers/tracklist.h"
#include "timeline/view/trackrowlayout.h"
#include "timeline/view/trackviewpaint.h"
#include "kernel/qzuifont.h"

namespace {

constexpr int kDropLineHeight = 2;
constexpr int kDropLineMargin = 20;

RECT DropLineRect(TrackViewContext* ctx, const TrackListState* state, int index) {
  const int count = TrackView_TrackCount(ctx);
  TrackRowLayout row{};
  int y = state->rows.top;
  if (index < count && TrackView_LayoutTrackRow(ctx, index, &row)) y = row.row.top;
  else if (count > 0 && TrackView_LayoutTrackRow(ctx, count - 1, &row)) y = row.row.bottom;
  return RECT{state->rows.left, y - kDropLineHeight / 2, state->rows.right - 2, y + kDropLineHeight / 2};
}

void InvalidateLine(TrackViewContext* ctx, TrackListState* state) {
  if (state->dropIndex < 0 || !ctx->window) return;
  RECT r = DropLineRect(ctx, state, state->dropIndex);
  InflateRect(&r, 0, 2);
  InvalidateRect(ctx->window, &r, FALSE);
}

}  // namespace

int TrackList_DropIndexAt(TrackViewContext* ctx, int y) {
  const int count = TrackView_TrackCount(ctx);
  for (int i = 0; i < count; ++i) {
    TrackRowLayout row{};
    if (!TrackView_LayoutTrackRow(ctx, i, &row)) continue;
    if (y < (row.row.top + row.row.bottom) / 2) return i;
  }
  return count;
}

void TrackList_BeginTrackDrag(TrackViewContext* ctx, int, int y) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  state->dropIndex = TrackList_DropIndexAt(ctx, y);
  InvalidateLine(ctx, state);
}

void TrackList_TrackDragMove(TrackViewContext* ctx, int, int y) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  const bool outside = y < state->rows.top - kDropLineMargin || y > state->rows.bottom + kDropLineMargin;
  const int index = outside ? -1 : TrackList_DropIndexAt(ctx, y);
  if (index == state->dropIndex) return;
  InvalidateLine(ctx, state);
  state->dropIndex = index;
  InvalidateLine(ctx, state);
}

void TrackList_EndTrackDrag(TrackViewContext* ctx, int, int y, BOOL commit) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return;
  InvalidateLine(ctx, state);
  state->dropIndex = -1;
  if (!commit) return;
  const int clamped = std::clamp(y, static_cast<int>(state->rows.top), static_cast<int>(state->rows.bottom));
  TrackList_MoveSelectedTracks(ctx, TrackList_DropIndexAt(ctx, clamped));
}

void TrackList_PaintDropLine(TrackViewContext* ctx, HDC dc) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (!state || state->dropIndex < 0) return;
  const RECT r = DropLineRect(ctx, state, state->dropIndex);
  SetBkColor(dc, RGB(255, 255, 255));
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

namespace {

constexpr UINT_PTR kRenameSubclassId = 0x7E41;
constexpr int kNameMaxChars = QZTRACK_NAME_MAX;

struct RenameEdit {
  TrackViewContext* ctx;
  QZTRACK* track;
  bool done;
  bool group = false;  // renames the track's group
};

void FinishRename(HWND edit, RenameEdit* state, bool apply) {
  if (state->done) return;
  state->done = true;
  if (apply) {
    wchar_t text[kNameMaxChars + 1];
    GetWindowTextW(edit, text, kNameMaxChars + 1);
    const wchar_t* old = state->group ? Track_GetGroupName(state->track) : Track_GetName(state->track);
    if (lstrcmpW(old ? old : L"", text) != 0) {
      if (state->group) TrackGroup_Rename(state->ctx->project, state->track, text);
      else Track_SetNameUndoable(state->ctx->project, state->track, text);
      if (TrackListState* list = TrackList_GetState(state->ctx)) list->flags |= kListRelayout;
      TrackView_InvalidateAll(state->ctx, 0);
    }
  }
  PostMessageW(edit, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK RenameProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* state = reinterpret_cast<RenameEdit*>(data);
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DefSubclassProc(edit, message, wparam, lparam);
    case WM_KEYDOWN:
      if (wparam == VK_RETURN || wparam == VK_ESCAPE) {
        FinishRename(edit, state, wparam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wparam == L'\r' || wparam == 27) return 0;
      break;
    case WM_KILLFOCUS: FinishRename(edit, state, true); break;
    case WM_CLOSE: DestroyWindow(edit); return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, RenameProc, kRenameSubclassId);
      delete state;
      break;
    default: break;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

}  // namespace

LRESULT TrackList_RenameInPlace(TrackViewContext* ctx, QZTRACK* track, const RECT* rect, BOOL group) {
  if (!ctx || !ctx->window || !track || !rect) return E_POINTER;
  // A track hidden in a collapsed group is not renamed.
  if (!group && (track->flags & QZTRACK_F_GROUP_HIDDEN) &&
      TrackGroup_IsCollapsedMember(ctx->project, Project_FindTrackIndex(ctx->project, track)))
    return 1;
  auto* state = new (std::nothrow) RenameEdit{ctx, track, false};
  if (!state) return E_OUTOFMEMORY;
  state->group = group != FALSE;
  const wchar_t* name = group ? Track_GetGroupName(track) : Track_GetName(track);
  HWND edit = CreateWindowExW(0, L"EDIT", name ? name : L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                              rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, ctx->window,
                              nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ctx->window, GWLP_HINSTANCE)),
                              nullptr);
  if (!edit) {
    delete state;
    return HRESULT_FROM_WIN32(GetLastError());
  }
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(100)), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, kNameMaxChars, 0);
  SetWindowSubclass(edit, RenameProc, kRenameSubclassId, reinterpret_cast<DWORD_PTR>(state));
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return 0;
}
