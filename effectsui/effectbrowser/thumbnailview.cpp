/*
 * Runs the window that shows the current plug-in's presets as a scrolling grid of cells.
 * WM_NCCREATE attaches the state to the window, WM_CREATE builds the samples, the sorted plug-in
 * list and the preset cells, and WM_DESTROY frees them. Scrolling moves the cells' own rectangles,
 * so a change of position, size or cells must go through ThumbnailView_Layout before painting or
 * hit testing. The mouse handlers share one state (idle, hover, left, right, dragging) that
 * decides what a move means and who holds the capture. Paint draws what overlaps the update region
 * and starts a timer for thumbnails that don't exist yet.
 */
#include "effectsui/effectbrowser/thumbnailview.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/effectbrowser/effectbrowserpane.h"
#include "effectsui/plugintree/plugindrag.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/plugintree.h"
#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "media/mediarecord.h"
#include "model/core/videoplugininstance.h"
#include "model/media/generatedmedia.h"
#include "plumeengine/videopluginlist.h"
#include "ui/plugindragformat.h"
#include "ui/skinlook.h"

namespace {

constexpr int kUiFont = 100;
constexpr int64_t kThumbnailViewGeneratedLength = 100000000;  // 10 seconds, as the plug-in explorer makes them
constexpr int kPrimaryLangMask = 0x3FF;
// Colours of painting.
constexpr int kSkinSelectedFocus = 13;
constexpr COLORREF kNoPicture = 0x408080;

// Distance from the top of one row to the top of the next; scroll positions are measured in the
// same pixels.
int RowPitch(const ThumbnailView* v) { return v->cellHeight + kThumbGap; }
int CellCount(const ThumbnailView* v) { return static_cast<int>(v->cells.size()); }

// Space left and right of the thumbnail, wider for some languages to give the preset names room.
// It counts twice, so a German cell is 60 pixels wider than a default one.
int MarginForLanguage() {
  const LCID lcid = QzLang_GetLCID(QzLang_GetCurrent());
  // The low ten bits hold the primary language, so regional variants share a case: 0x0C07
  // (Austrian German) gives 7, LANG_GERMAN.
  switch (lcid & kPrimaryLangMask) {
    case LANG_GERMAN:
    case LANG_SPANISH:
    case LANG_FRENCH: return 34;
    case LANG_JAPANESE: return 19;
    default: return 4;
  }
}

SIZE FontSize() {
  // These values stay when the metrics can't be read, so the cell height doesn't collapse.
  SIZE size{7, 13};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kUiFont));
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc, &tm)) size = SIZE{tm.tmAveCharWidth, tm.tmHeight};
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

void UpdateCellSize(ThumbnailView* v) {
  v->font = FontSize();
  v->cellWidth = v->thumbWidth + 2 * v->margin;
  // The 18 pixels are 4 above the thumbnail, 10 between it and the name for the progress bar, and
  // 4 below the name, which has room for two lines. Layout places the rectangles by the same
  // numbers.
  v->cellHeight = v->thumbHeight + 2 * v->font.cy + 18;
}

// Reads the bar's own style bit. IsWindowVisible would also say no while a parent window is
// hidden, and Layout would then compute the wrong width.
bool ScrollBarShown(const ThumbnailView* v) {
  return v->scrollBar && (GetWindowLongW(v->scrollBar, GWL_STYLE) & WS_VISIBLE);
}

// Moves the scroll box and nothing else: the caller must run ThumbnailView_Layout to move the
// cells. The control limits the position to its range.
void SetScrollPosition(ThumbnailView* v, int position) {
  if (!v->scrollBar) return;
  SCROLLINFO si{sizeof(si), SIF_POS};
  si.nPos = position;
  SetScrollInfo(v->scrollBar, SB_CTL, &si, TRUE);
}

// The cells hold plain pointers to their pictures, so these are freed before the vector drops
// them.
void FreeCells(ThumbnailView* v) {
  for (ThumbnailCell& c : v->cells) {
    ThumbnailView_FreeImage(&c.thumbnail);
    ThumbnailView_FreeImage(&c.spare);
  }
  v->cells.clear();
}

bool CellValid(const ThumbnailView* v, int cell) { return cell >= 0 && cell < CellCount(v); }

// Sort order: names without the legacy prefix first, then by lstrcmpW.
bool PlugInBefore(const ThumbnailPlugIn& a, const ThumbnailPlugIn& b) {
  wchar_t na[kThumbNameChars], nb[kThumbNameChars];
  ThumbnailView_PlugInName(a.descriptor, na, kThumbNameChars);
  ThumbnailView_PlugInName(b.descriptor, nb, kThumbNameChars);
  const wchar_t* pa = na;
  const wchar_t* pb = nb;
  const int legacyA = PlugInName_SkipLegacyPrefix(&pa);
  const int legacyB = PlugInName_SkipLegacyPrefix(&pb);
  if (legacyA != legacyB) return legacyA < legacyB;
  // lstrcmpW compares by the user's locale, not by character code.
  return lstrcmpW(pa, pb) < 0;
}

// Matches a browser kind with plug-in classes: Video FX accepts three of them, the other two kinds
// one. An unknown kind accepts none and ends with an empty list.
bool KindTakes(int kind, int32_t plugInClass) {
  switch (kind) {
    case kBrowserTransitions: return plugInClass == kVideoPlugInKindTransition;
    case kBrowserVideoFx: return plugInClass == 1 || plugInClass == kVideoPlugInKindEffect || plugInClass == 12;
    case kBrowserGenerators: return plugInClass == kVideoPlugInKindGenerator;
    default: return false;
  }
}

// ---- Hit testing and hover ----

void HitTest(ThumbnailView* v, POINT p) {
  // The same point is not tested twice. Layout resets lastHit to a far-off point, because cells
  // may have moved under a resting mouse.
  if (p.x == v->lastHit.x && p.y == v->lastHit.y) return;
  v->hitCell = -1;
  v->hitPart = 0;
  for (const ThumbnailCell& c : v->cells) {
    if (!PtInRect(&c.cell, p)) continue;
    v->hitCell = c.index;
    // The name and thumbnail rectangles lie inside the cell, so they are tested before the cell
    // itself is reported.
    v->hitPart = PtInRect(&c.nameRect, p) ? kThumbHitName : PtInRect(&c.thumbRect, p) ? kThumbHitThumbnail : kThumbHitCell;
    break;
  }
  v->lastHit = p;
}

void InvalidateCell(ThumbnailView* v, int cell) {
  // The check lets callers pass -1 for "no cell".
  if (CellValid(v, cell)) InvalidateRect(v->window, &v->cells[static_cast<size_t>(cell)].cell, FALSE);
}

// Clears the flag and leaves the timer running: the next tick stops it unless the focus animation
// goes on. ReleaseCapture sends WM_CAPTURECHANGED at once, whose handler makes the same state
// changes, so running both does no harm.
void EndHover(ThumbnailView* v) {
  if (GetCapture() == v->window) ReleaseCapture();
  v->mouseState = kThumbMouseIdle;
  v->flags &= ~kThumbHoverAnimation;
  InvalidateRect(v->window, nullptr, FALSE);
}

// Starts, moves or ends the hover by the cell that HitTest stored, so HitTest has to run first.
// With end set, a running hover stops even over a cell.
void TrackHover(ThumbnailView* v, bool end) {
  const int hovered = CellValid(v, v->hitCell) ? v->hitCell : -1;
  if (hovered != v->hovered) {
    InvalidateCell(v, v->hovered);
    v->hovered = hovered;
    // The animation begins anew for the new cell, with its own preset.
    v->flags |= kThumbRestart;
  }
  if (v->mouseState == kThumbMouseHover) {
    if (v->hovered == -1 || end) EndHover(v);
    return;
  }
  if (v->hovered == -1) return;
  v->flags |= kThumbHoverAnimation;
  SetTimer(v->window, kThumbAnimationTimer, v->tickMs, nullptr);
  // The capture brings in moves from outside the view as well; without it the hover would not
  // notice the mouse leaving.
  SetCapture(v->window);
  v->mouseState = kThumbMouseHover;
  // The remembered cell may have been moving because of the focus. The hover now takes the
  // animation over, so that cell is repainted with its still picture.
  if (const ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v)) InvalidateCell(v, entry->rememberedCell);
}

// ---- Drags ----

void RunDrag(ThumbnailView* v, const ThumbnailPlugIn* entry, bool right) {
  // While the state is not idle, a button press that arrives during the drag changes neither the
  // selection nor the capture.
  v->mouseState = kThumbMouseDragging;
  v->flags = right ? v->flags | kThumbRightDrag : v->flags & ~kThumbRightDrag;
  // The press captured the mouse for the view; it is given up before the drag takes over.
  if (GetCapture() == v->window) ReleaseCapture();
  ThumbnailView_BeginDrag(v, entry);
  v->mouseState = kThumbMouseIdle;
  v->flags &= ~kThumbRightDrag;
}

// ---- Keys ----

void MoveBy(ThumbnailView* v, int delta) {
  const ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v);
  if (!entry || v->cells.empty()) return;
  const int target = std::clamp(entry->rememberedCell + delta, 0, CellCount(v) - 1);
  ThumbnailView_SelectPreset(v, v->current, target, 0, TRUE, TRUE);
}

// Like MoveBy, but stays in the row. With 4 cells a row and 10 in all, cell 9 lies in a row from 8
// to 9, so Right stays there instead of running past the last cell.
void MoveInRow(ThumbnailView* v, int delta) {
  const ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v);
  if (!entry || v->cells.empty() || v->cellsPerRow <= 0) return;
  const int cell = std::max(0, entry->rememberedCell);
  const int start = v->cellsPerRow * (cell / v->cellsPerRow);
  const int end = std::min(start + v->cellsPerRow - 1, CellCount(v) - 1);
  ThumbnailView_SelectPreset(v, v->current, std::clamp(cell + delta, start, end), 0, TRUE, TRUE);
}

LRESULT OnKeyDown(ThumbnailView* v, WPARAM key) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const int perRow = std::max(1, v->cellsPerRow);
  switch (key) {
    case VK_TAB:
      // Tab is passed to the pane, which is told of the key as if it had been pressed there.
      if (v->pane && v->pane->window) SendMessageW(v->pane->window, WM_KEYDOWN, key, 0);
      return 0;
    case VK_ESCAPE: SendMessageW(v->window, WM_CANCELMODE, 0, 0); return 0;
    case VK_PRIOR:
    case VK_NEXT: {
      // A page is the rows that fit times the cells in a row: 500 / 120 = 4 rows of 3 cells make
      // 12. With Ctrl the step is the number of cells, which reaches the first or last one.
      int step = ctrl ? CellCount(v) : std::max(1, std::max(1, v->clientHeight / std::max(1, v->cellHeight)) * perRow);
      MoveBy(v, key == VK_PRIOR ? -step : step);
      return 0;
    }
    case VK_END: MoveBy(v, CellCount(v)); return 0;
    case VK_HOME: MoveBy(v, -CellCount(v)); return 0;
    case VK_LEFT: MoveInRow(v, -1); return 0;
    case VK_RIGHT: MoveInRow(v, 1); return 0;
    case VK_UP: MoveBy(v, -perRow); return 0;
    case VK_DOWN: MoveBy(v, perRow); return 0;
    case VK_APPS: return 0;  // the view has no context menu
    default: return 0;
  }
}

// ---- Scrolling ----

int RoundToPitch(int position, int pitch) {
  if (pitch <= 0) return position;
  return ((position + pitch / 2) / pitch) * pitch - (position < 0 && (position % pitch) ? pitch : 0);
}

void OnVScroll(ThumbnailView* v, int code) {
  if (!v->scrollBar) return;
  // SIF_ALL also fetches nTrackPos, the full 32-bit position during a drag of the scroll box; the
  // message itself carries 16 bits.
  SCROLLINFO si{sizeof(si), SIF_ALL};
  GetScrollInfo(v->scrollBar, SB_CTL, &si);
  int position = si.nPos;
  switch (code) {
    case SB_LINEUP:
    case SB_TOP: position -= v->cellHeight; break;
    case SB_LINEDOWN:
    case SB_BOTTOM: position += v->cellHeight; break;
    case SB_PAGEUP: position -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(si.nPage); break;
    case SB_THUMBTRACK: position = si.nTrackPos; break;
    default: break;
  }
  // During tracking the cells follow the mouse freely; other codes snap to a row. Releasing the
  // box falls into the default case with the position unchanged and so snaps too. A line of 120
  // from 0 with a pitch of 130 ends at 130.
  if (code != SB_THUMBTRACK) position = RoundToPitch(std::max(0, position), RowPitch(v));
  if (position == si.nPos) return;
  SetScrollPosition(v, position);
  ThumbnailView_Layout(v);
  InvalidateRect(v->window, nullptr, FALSE);
}

void OnWheel(ThumbnailView* v, int delta, POINT screen) {
  RECT r{};
  GetWindowRect(v->window, &r);
  // The wheel message reports screen coordinates, hence the comparison with the window's screen
  // rectangle.
  if (!PtInRect(&r, screen) || !v->scrollBar || v->cellHeight <= 0) return;
  const int position = ThumbnailView_ScrollPosition(v);
  const int h = v->cellHeight;
  // Rounds to a multiple of the cell height after one cell per notch. At 230 with a height of 100,
  // one notch down gives (230 + 100 + 50) / 100 = 3, so 300.
  const int wanted = h * ((position + h * (-delta / 120) + h / 2) / h);
  if (wanted != position) SetScrollPosition(v, wanted);
  ThumbnailView_Layout(v);
  InvalidateRect(v->window, nullptr, FALSE);
}

// ---- Painting ----

void Paint(ThumbnailView* v) {
  PAINTSTRUCT ps;
  HDC target = BeginPaint(v->window, &ps);
  const RECT& paint = ps.rcPaint;
  // Lowers the origin to a multiple of 8, so 21 becomes 16. The bitmap is enlarged to match.
  const int left = paint.left & ~7, top = paint.top & ~7;
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(target, std::max(1, static_cast<int>(paint.right) - left),
                                               std::max(1, static_cast<int>(paint.bottom) - top))
                      : nullptr;
  HGDIOBJ oldBitmap = nullptr;
  if (dc && bitmap) {
    oldBitmap = SelectObject(dc, bitmap);
    // Shifts the origin so that client coordinates land in the small bitmap, and the painting code
    // needn't know which DC it has.
    SetWindowOrgEx(dc, left, top, nullptr);
  } else {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    // From here a null bitmap means direct drawing, and the copy at the end is skipped.
    dc = target;
    bitmap = nullptr;
  }
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kUiFont));
  RECT client{};
  GetClientRect(v->window, &client);
  // The background has to be filled here, since WM_ERASEBKGND is answered without erasing.
  FillRect(dc, &client, Skin_GetBrush(QZSKINCOLOR_WINDOW));
  SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
  ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v);
  if (entry && !v->cells.empty()) {
    // A click in a gap remembers -1, and a shorter preset list can leave too large an index; both
    // go back to the first cell.
    if (!CellValid(v, entry->rememberedCell)) entry->rememberedCell = 0;
    bool missing = false;
    for (ThumbnailCell& c : v->cells) {
      RECT overlap{};
      if (!IntersectRect(&overlap, &c.cell, &paint)) {
        // The selection frame reaches 4 pixels past the cell, so a cell that the update area
        // misses may still have part of its frame inside it.
        RECT grown = c.cell;
        InflateRect(&grown, 4, 4);
        if (!IntersectRect(&overlap, &grown, &paint)) continue;
      }
      ThumbnailView_PaintCell(v, entry, &c, dc);
      // Tested after painting, because PaintCell renders the selected cell's thumbnail itself.
      if (!c.thumbnail) missing = true;
    }
    if (missing) SetTimer(v->window, kThumbMissingTimer, kThumbMissingMs, nullptr);
  } else if (v->plugIns.empty()) {
    const wchar_t* text = FxText(IDS_THUMB_NO_PLUGINS, L"No plug-ins were found. Reinstall the program to correct this.");
    RECT measure = client;
    // DT_CALCRECT measures without drawing. DrawTextW centres vertically for single lines only, so
    // the top of the wrapped text is computed: a text 40 high in a client of 300 starts at 130.
    DrawTextW(dc, text, -1, &measure, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int height = measure.bottom - measure.top;
    RECT r = client;
    r.top = height < client.bottom ? (client.bottom - height) / 2 : 0;
    SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
  if (bitmap) {
    // Source and target use the same coordinates because of the shifted origin.
    BitBlt(target, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top, dc, paint.left, paint.top,
           SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  EndPaint(v->window, &ps);
}

// ---- Creation and destruction ----

void Initialise(ThumbnailView* v) {
  // Half the system's drag distance, rounded up: 4 gives 2 and 5 gives 3.
  v->dragX = (GetSystemMetrics(SM_CXDRAG) + 1) / 2;
  v->dragY = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
  v->tickMs = kThumbAnimationMs;
  if (v->kind == kBrowserTransitions) {
    // The painters divide by steps, so it must stay above zero. At one step a tick a transition
    // moves for 30 and rests for 15.
    v->steps = 30;
    v->pause = 15;
  } else {
    v->steps = 50;
    v->pause = 5;
  }
  v->margin = MarginForLanguage();
  UpdateCellSize(v);
  v->hovered = -1;
  ThumbnailView_MakeSamples(v);
  ThumbnailView_BuildPlugInList(v);
  if (v->pane) EffectBrowser_FillList(v->pane);
  if (!v->cells.empty() && !v->plugIns.empty()) {
    v->cells[0].flags |= kThumbCellSelected;
    v->plugIns[0].rememberedCell = 0;
    v->flags |= kThumbRestart;
    InvalidateRect(v->window, nullptr, TRUE);
    ThumbnailView_EnsureVisible(v, 0);
  }
}

// Called for WM_DESTROY; the pointer is invalid afterwards. The plug-in descriptors belong to the
// global list and are not freed.
void Destroy(ThumbnailView* v) {
  KillTimer(v->window, kThumbAnimationTimer);
  KillTimer(v->window, kThumbMissingTimer);
  ThumbnailView_StopAnimation(v);
  FreeCells(v);
  ThumbnailView_FreeSamples(v);
  v->plugIns.clear();
  // Messages that follow WM_DESTROY, such as WM_NCDESTROY, then find no state and go to
  // DefWindowProcW instead of to freed memory.
  SetWindowLongPtrW(v->window, GWLP_USERDATA, 0);
  delete v;
}

// ---- Messages ----

// The view's state, made before WM_CREATE, for the pane that creates it.
LRESULT AttachViewState(HWND window, WPARAM wParam, LPARAM lParam) {
  auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
  auto* view = new (std::nothrow) ThumbnailView{};
  // FALSE from WM_NCCREATE makes the creation of the window fail.
  if (!view) return FALSE;
  view->window = window;
  view->pane = static_cast<EffectBrowserPane*>(created->lpCreateParams);
  view->kind = view->pane ? view->pane->kind : 0;
  // The pane learns of its view here, so the window is already known when Initialise calls
  // EffectBrowser_FillList during WM_CREATE.
  if (view->pane) view->pane->view = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  return DefWindowProcW(window, WM_NCCREATE, wParam, lParam);
}

// The hover follows the mouse even before it moves over the client.
LRESULT OnNcHitTest(ThumbnailView* v, WPARAM wParam, LPARAM lParam, POINT screen) {
  const LRESULT hit = DefWindowProcW(v->window, WM_NCHITTEST, wParam, lParam);
  if (hit == HTCLIENT) {
    POINT p = screen;
    // WM_NCHITTEST carries screen coordinates, whereas the cells are in client coordinates.
    ScreenToClient(v->window, &p);
    HitTest(v, p);
  }
  return hit;
}

void OnSetFocus(ThumbnailView* v) {
  v->flags |= kThumbFocus;
  ThumbnailView_Layout(v);
  InvalidateRect(v->window, nullptr, FALSE);
  ThumbnailView_StartFocusAnimation(v);
}

// The timer is not killed here, because a hover may still need it; AnimateTick stops it when
// neither flag is left.
void OnKillFocus(ThumbnailView* v) {
  v->flags &= ~(kThumbFocus | kThumbFocusAnimation);
  InvalidateRect(v->window, nullptr, FALSE);
}

void OnTimer(ThumbnailView* v, WPARAM id) {
  if (id == kThumbAnimationTimer) ThumbnailView_AnimateTick(v);
  else if (id == kThumbMissingTimer) ThumbnailView_RenderNextMissing(v);
}

// A press held past the drag distance (twice it for the right button)
// starts a drag; a hover under capture ends when the mouse leaves the view.
void OnMouseMove(ThumbnailView* v, WPARAM keys, POINT at) {
  HitTest(v, at);
  // Without the capture no button press or hover is under way, so the move can do no more than
  // begin a hover.
  if (GetCapture() != v->window) {
    TrackHover(v, false);
    return;
  }
  if (v->mouseState == kThumbMouseLeft || v->mouseState == kThumbMouseRight) {
    // With a drag distance of 2 the left button needs a move of more than 2 pixels and the right
    // one more than 4.
    const int factor = (keys & MK_RBUTTON) ? 2 : 1;
    if (abs(at.x - v->press.x) > v->dragX * factor || abs(at.y - v->press.y) > v->dragY * factor)
      RunDrag(v, nullptr, v->mouseState == kThumbMouseRight);
  } else if (v->mouseState == kThumbMouseHover) {
    POINT screen = at;
    ClientToScreen(v->window, &screen);
    // Under capture the point may lie outside the view, on its scroll bar or on a window covering
    // it. WindowFromPoint tells these cases from the view's own area.
    if (WindowFromPoint(screen) == v->window) {
      TrackHover(v, false);
    } else {
      v->hitCell = -1;
      TrackHover(v, true);
    }
  }
}

// The left button selects the preset under it and captures for a drag.
void OnLeftDown(ThumbnailView* v, POINT at) {
  // Taking the focus runs OnSetFocus at once, which lays the cells out again, so it comes before
  // the hit test.
  SetFocus(v->window);
  // The hover gives up its capture before the press takes its own. In any other busy state the
  // press is ignored.
  if (v->mouseState == kThumbMouseHover) EndHover(v);
  else if (v->mouseState != kThumbMouseIdle) return;
  HitTest(v, at);
  v->press = at;
  // A press in a gap passes -1 and clears the selection. Scrolling is off so that the cell doesn't
  // move away under the mouse.
  ThumbnailView_SelectPreset(v, v->current, v->hitCell, 0, FALSE, TRUE);
  v->mouseState = kThumbMouseLeft;
  SetCapture(v->window);
}

void OnLeftUp(ThumbnailView* v) {
  v->mouseState = kThumbMouseIdle;
  if (GetCapture() == v->window) ReleaseCapture();
}

// The right button (not while the left is down) captures for a drag and
// selects the cell under it unless that cell is selected already.
void OnRightDown(ThumbnailView* v, WPARAM keys, POINT at) {
  SetFocus(v->window);
  if (v->mouseState == kThumbMouseHover) EndHover(v);
  else if (v->mouseState != kThumbMouseIdle || (keys & MK_LBUTTON)) return;
  HitTest(v, at);
  v->press = at;
  v->mouseState = kThumbMouseRight;
  SetCapture(v->window);
  if (CellValid(v, v->hitCell) && !(v->cells[static_cast<size_t>(v->hitCell)].flags & kThumbCellSelected))
    ThumbnailView_SelectPreset(v, v->current, v->hitCell, 0, FALSE, TRUE);
}

void OnRightUp(ThumbnailView* v, WPARAM keys) {
  if (keys & MK_LBUTTON) return;
  if (GetCapture() == v->window) ReleaseCapture();
  v->mouseState = kThumbMouseIdle;  // a right click asks for a menu the view does not have
}

// Runs when the capture is lost to another window and also inside the view's own ReleaseCapture.
// Only a hover ends here; the state of a press is left to the button handlers.
void OnCaptureChanged(ThumbnailView* v, HWND taker) {
  if (taker != v->window && v->mouseState == kThumbMouseHover) {
    v->mouseState = kThumbMouseIdle;
    v->flags &= ~kThumbHoverAnimation;
  }
}

// Sends each message to its handler. The state doesn't exist before WM_NCCREATE or after
// WM_DESTROY, so messages at those times get the default treatment.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) return AttachViewState(window, wParam, lParam);
  ThumbnailView* v = ThumbnailView_Of(window);
  if (!v) return DefWindowProcW(window, message, wParam, lParam);
  // Client coordinates for the mouse messages, but screen coordinates for WM_NCHITTEST and
  // WM_MOUSEWHEEL; for other messages the value means nothing.
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE: Initialise(v); return 0;
    case WM_DESTROY: Destroy(v); return 0;
    case WM_SIZE: ThumbnailView_Layout(v); InvalidateRect(window, nullptr, FALSE); return 0;
    // Claims the erasing as done, which avoids a flicker before Paint covers the whole update
    // area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(v); return 0;
    case WM_NCHITTEST: return OnNcHitTest(v, wParam, lParam, at);
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 1;
      }
      break;
    case WM_SETFOCUS: OnSetFocus(v); return 0;
    case WM_KILLFOCUS: OnKillFocus(v); return 0;
    case WM_TIMER: OnTimer(v, wParam); return 0;
    case WM_VSCROLL: OnVScroll(v, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: OnWheel(v, GET_WHEEL_DELTA_WPARAM(wParam), at); return 0;
    case WM_MOUSEMOVE: OnMouseMove(v, wParam, at); return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click. It
    // is handled as a press, so a drag can start from it too.
    case WM_LBUTTONDBLCLK: OnLeftDown(v, at); return 0;
    case WM_LBUTTONUP: OnLeftUp(v); return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: OnRightDown(v, wParam, at); return 0;
    case WM_RBUTTONUP: OnRightUp(v, wParam); return 0;
    case WM_CANCELMODE: ThumbnailView_Cancel(v); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(v, reinterpret_cast<HWND>(lParam)); return 0;
    case WM_KEYDOWN: return OnKeyDown(v, wParam);
    case WM_KEYUP: return 0;
    // Asks a dialog-style host to pass arrow keys on to the view instead of using them to move
    // between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_COMMAND: return 0;
    case WM_COPY:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO: return 0;
    default:
      if (message >= WM_USER && message < 0x8000) return 0;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Succeeds as well when the class exists already, so repeated calls are allowed.
BOOL ThumbnailView_RegisterClass(HINSTANCE instance, const wchar_t* className) {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(instance, className, &wc)) return TRUE;
  // Reset because GetClassInfoExW was given the same structure to fill.
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ViewProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Returns null for a foreign window. The class name is checked first, because the user data of
// another class would not be a ThumbnailView pointer.
ThumbnailView* ThumbnailView_Of(HWND window) {
  if (!window) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (wcscmp(name, kThumbnailViewClassName) != 0) return nullptr;
  return reinterpret_cast<ThumbnailView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Leaves a terminated string in any buffer with room: empty without a descriptor, cut short when
// the name is too long.
void ThumbnailView_PlugInName(const VideoPlugInDescriptor* d, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  if (!d) return;
  const wchar_t* name = d->GetName();
  const wchar_t* rest = name;
  PlugInName_StripMaker(name, &rest);
  lstrcpynW(buffer, rest, size);
}

// The pointer goes into the plug-in vector and becomes invalid when ThumbnailView_BuildPlugInList
// refills it.
ThumbnailPlugIn* ThumbnailView_CurrentEntry(ThumbnailView* v) {
  if (!v || v->current < 0 || v->current >= static_cast<int>(v->plugIns.size())) return nullptr;
  return &v->plugIns[static_cast<size_t>(v->current)];
}

// Collects the plug-ins of the view's kind, sorts them and makes the first one current with its
// preset cells. Entries borrow their descriptors from the global list.
void ThumbnailView_BuildPlugInList(ThumbnailView* v) {
  if (!v) return;
  // The running animation holds an instance of a plug-in from the old list, so it ends before the
  // entries go.
  ThumbnailView_StopAnimation(v);
  v->plugIns.clear();
  if (const VideoPlugInList* list = VideoPlugInList_Get()) {
    for (int i = 0; i < list->Count(); ++i) {
      const VideoPlugInDescriptor* d = list->At(i);
      if (!d || !KindTakes(v->kind, d->GetKind())) continue;
      ThumbnailPlugIn entry;
      entry.descriptor = d;
      v->plugIns.push_back(entry);
    }
  }
  // The stable sort keeps plug-ins that compare equal in the order of the global list.
  std::stable_sort(v->plugIns.begin(), v->plugIns.end(), PlugInBefore);
  v->current = 0;
  if (!v->plugIns.empty()) v->plugIns[0].flags |= 1;
  ThumbnailView_BuildPresetCells(v);
  if (v->window) {
    ThumbnailView_Layout(v);
    InvalidateRect(v->window, nullptr, TRUE);
  }
}

// Replaces the cells by the presets of the current plug-in, whose names are read from a temporary
// instance. Rectangles and selection are not set here: ThumbnailView_Layout and
// ThumbnailView_SelectPreset must follow.
HRESULT ThumbnailView_BuildPresetCells(ThumbnailView* v) {
  if (!v) return E_POINTER;
  FreeCells(v);
  // The old index would point into the new cells.
  v->hovered = -1;
  if (v->plugIns.empty()) return S_OK;
  if (v->current < 0 || v->current >= static_cast<int>(v->plugIns.size())) v->current = 0;
  ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v);
  if (!entry) return E_FAIL;
  entry->rememberedCell = std::max(0, entry->rememberedCell);
  int used = 0;
  if (CVideoPluginInstance* instance = ThumbnailView_CreateInstance(entry->descriptor, entry->rememberedCell, &used)) {
    const int count = instance->GetPresetCount();
    for (int i = 0; i < count; ++i) {
      ThumbnailCell cell;
      // A preset without a readable name is left out, so a cell's index and its presetIndex can
      // differ: if preset 1 of 0 to 2 fails, cell 1 stands for preset 2.
      if (FAILED(instance->GetPresetName(i, cell.name, kThumbNameChars))) continue;
      cell.presetIndex = i;
      v->cells.push_back(cell);
    }
    delete instance;
  }
  // A plug-in without presets, or one that can't be created, still gets one cell, so it can be
  // selected and dragged.
  if (v->cells.empty()) {
    ThumbnailCell cell;
    lstrcpynW(cell.name, FxText(IDS_THUMB_DEFAULT_PRESET, L"(Default)"), kThumbNameChars);
    v->cells.push_back(cell);
  }
  for (size_t i = 0; i < v->cells.size(); ++i) v->cells[i].index = static_cast<int32_t>(i);
  return S_OK;
}

int ThumbnailView_ScrollPosition(const ThumbnailView* v) {
  if (!v || !v->scrollBar) return 0;
  SCROLLINFO si{sizeof(si), SIF_POS};
  GetScrollInfo(v->scrollBar, SB_CTL, &si);
  return si.nPos;
}

// Decides whether the scroll bar is needed, sets its range and then places the cells for the
// current position. It doesn't repaint; callers invalidate the window themselves.
void ThumbnailView_Layout(ThumbnailView* v) {
  if (!v || !v->window) return;
  GetClientRect(v->window, &v->client);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  // The bar is created hidden on the first layout and from then on just moved, shown or hidden.
  if (!v->scrollBar) {
    v->scrollBar = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"Scrollbar", L"", WS_CHILD | SBS_VERT, 0, 0, barWidth,
                                   v->client.bottom, v->window, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  if (v->scrollBar)
    MoveWindow(v->scrollBar, v->client.right - barWidth, 0, barWidth, v->client.bottom, TRUE);
  bool shown = ScrollBarShown(v);
  v->clientWidth = v->client.right - (shown ? barWidth : 0);
  v->clientHeight = v->client.bottom;
  UpdateCellSize(v);
  const int cells = CellCount(v);
  if (cells > 0) {
    const int pitchX = v->cellWidth + kThumbGap;
    const int pitchY = v->cellHeight + kThumbGap;
    // The need for a bar is judged at full width, as if there were none, so the answer doesn't
    // depend on whether it is showing now.
    const int perRowTest = std::max(1, (v->clientWidth + (shown ? barWidth : 0) - kThumbGap) / pitchX);
    const int visibleRows = (v->clientHeight - kThumbGap) / pitchY;
    // Rounds up: 11 cells at 5 a row need 3 rows.
    const int neededRows = (cells + perRowTest - 1) / perRowTest;
    if (visibleRows < neededRows) {
      const int perRow = std::max(1, (v->clientWidth - (shown ? 0 : barWidth) - kThumbGap) / pitchX);
      const int rows = (cells + perRow - 1) / perRow;
      const int page = visibleRows > 0 ? pitchY * visibleRows : pitchY;
      // The range is rounded up to whole pages: 7 rows of 100 with 3 visible make pages of 300 and
      // a range of 900, so a page step lands on a row start.
      const int range = visibleRows > 0 ? page * ((rows + visibleRows - 1) / visibleRows) : rows * pitchY;
      SCROLLINFO si{sizeof(si), SIF_PAGE | SIF_RANGE};
      si.nMin = 0;
      si.nMax = range;
      si.nPage = static_cast<UINT>(page);
      v->page = page;
      if (v->scrollBar) {
        SetScrollInfo(v->scrollBar, SB_CTL, &si, TRUE);
        if (!shown) {
          ShowWindow(v->scrollBar, SW_SHOWNA);
          v->clientWidth = v->client.right - barWidth;
          shown = true;
        }
      }
    } else if (shown) {
      // The zeroed structure includes SIF_POS, so the position goes back to 0; otherwise the cells
      // would stay shifted with no bar to bring them back.
      SCROLLINFO si{sizeof(si), SIF_PAGE | SIF_RANGE | SIF_POS};
      SetScrollInfo(v->scrollBar, SB_CTL, &si, TRUE);
      ShowWindow(v->scrollBar, SW_HIDE);
      v->clientWidth = v->client.right;
      v->page = 0;
      shown = false;
    }
  } else if (shown) {
    ShowWindow(v->scrollBar, SW_HIDE);
    v->clientWidth = v->client.right;
  }
  const int position = ThumbnailView_ScrollPosition(v);
  // The scroll position is subtracted here, so cells above the view get negative coordinates.
  int x = kThumbGap, y = kThumbGap - position;
  v->cellsPerRow = 0;
  v->rows = cells > 0 ? 1 : 0;
  bool firstRow = true;
  for (ThumbnailCell& c : v->cells) {
    c.cell = RECT{x, y, x + v->cellWidth, y + v->cellHeight};
    c.thumbRect = RECT{x + v->margin, y + 4, x + v->margin + v->thumbWidth, y + 4 + v->thumbHeight};
    c.spareRect = RECT{c.thumbRect.right, c.thumbRect.top, c.thumbRect.right + v->thumbWidth, c.thumbRect.bottom};
    c.nameRect = RECT{x + 4, y + v->cellHeight - 2 * v->font.cy - 4, x + v->cellWidth - 4, y + v->cellHeight - 4};
    // Counted while placing, so the key and scroll code uses the number of cells that the first
    // row really has.
    if (firstRow) ++v->cellsPerRow;
    // Tests whether one more cell would fit to the right. With cells of 112, a gap of 8 and a
    // width of 360, x = 128 gives exactly 360 and goes on, x = 248 wraps. The test follows the
    // placing, so a very narrow view still has one cell a row.
    if (v->clientWidth < x + 2 * v->cellWidth + kThumbGap) {
      x = kThumbGap;
      y += v->cellHeight + kThumbGap;
      if (&c != &v->cells.back()) ++v->rows;
      firstRow = false;
    } else {
      x += v->cellWidth + kThumbGap;
    }
  }
  // An impossible point makes the next HitTest look again, because the cells under the mouse may
  // have changed.
  v->lastHit = POINT{-100000, -100000};
}

// Scrolls as far as needed to show the cell's row. It relies on cellsPerRow and rows, so a layout
// must have run.
void ThumbnailView_EnsureVisible(ThumbnailView* v, int cell) {
  if (!v || v->cellsPerRow <= 0 || v->rows <= 0 || !v->scrollBar) return;
  const int row = cell / v->cellsPerRow;
  const int position = ThumbnailView_ScrollPosition(v);
  int target = row > 0 ? row * RowPitch(v) + 6 : 0;
  // The row starts below the top of the view: it is left alone if it fits completely and otherwise
  // brought to the lower edge. A row above is scrolled to the top.
  if (position < target) {
    if (position + v->clientHeight >= target + v->cellHeight + kThumbGap) return;
    const int step = v->cellHeight + 18;
    // Puts the row in the last whole step of the view: at a height of 500 and a step of 140, a row
    // at 600 gives 600 + 80 + 140 - 500 = 320, which is 280 below the top.
    target = target + (v->clientHeight % step) + step - v->clientHeight;
    if (target < position) return;
  }
  if (target == position) return;
  SetScrollPosition(v, target);
  ThumbnailView_Layout(v);
  InvalidateRect(v->window, nullptr, FALSE);
}

// The one place that moves the selected flag after creation, so no two cells carry it at once. A
// cell of -1 selects nothing. The choice is remembered in the plug-in's entry, and a change there
// restarts the animation and repaints even when invalidate is off.
void ThumbnailView_SelectPreset(ThumbnailView* v, int plugIn, int cell, int mode, BOOL scroll, BOOL invalidate) {
  if (!v || v->cells.empty()) return;
  cell = std::clamp(cell, -1, CellCount(v) - 1);
  for (ThumbnailCell& c : v->cells) c.flags = c.index == cell ? c.flags | kThumbCellSelected : c.flags & ~kThumbCellSelected;
  if (mode == 0 && invalidate && v->window) InvalidateRect(v->window, nullptr, FALSE);
  if (plugIn >= 0 && plugIn < static_cast<int>(v->plugIns.size())) {
    ThumbnailPlugIn& entry = v->plugIns[static_cast<size_t>(plugIn)];
    if (entry.rememberedCell != cell) {
      entry.rememberedCell = cell;
      v->flags |= kThumbRestart;
      if (v->window) InvalidateRect(v->window, nullptr, FALSE);
    }
  }
  if (scroll) ThumbnailView_EnsureVisible(v, std::max(0, cell));
}

void ThumbnailView_SelectRemembered(ThumbnailView* v) {
  if (!v || v->cells.empty()) return;
  const ThumbnailPlugIn* entry = ThumbnailView_CurrentEntry(v);
  // The remembered index may be past the end after presets were deleted: 5 with 3 cells left
  // becomes 2.
  const int cell = entry ? std::clamp(entry->rememberedCell, 0, CellCount(v) - 1) : 0;
  ThumbnailView_SelectPreset(v, v->current, cell, 0, TRUE, TRUE);
}

// Fills the drag with one item for the plug-in and its selected preset. FALSE means that there is
// nothing to drag.
BOOL ThumbnailView_BuildDrag(ThumbnailView* v, const ThumbnailPlugIn* entry, PlugInDrag* drag) {
  if (!v || !drag) return FALSE;
  if (!entry) entry = ThumbnailView_CurrentEntry(v);
  if (!entry || !entry->descriptor) return FALSE;
  int preset = 0;
  // The cells belong to the current plug-in, so another entry is dragged with preset 0. The item
  // carries presetIndex, not the cell's position in the grid.
  if (entry == ThumbnailView_CurrentEntry(v) && CellValid(v, entry->rememberedCell))
    preset = v->cells[static_cast<size_t>(entry->rememberedCell)].presetIndex;
  const PlugInNodeDesc d = PlugInTree_DescribeVideo(entry->descriptor);
  drag->items.clear();
  drag->header.sourceProcess = GetCurrentProcessId();
  drag->header.sourceWindow = reinterpret_cast<uint64_t>(v->window);
  PlugInDragItem item{};
  PlugInDragRecord& r = item.record;
  r.kind = kPlugInDragPlugIn;
  r.flags = kPlugInDragVideo;
  r.memberOf = -1;
  r.plugInClass = d.plugInClass;
  r.presetIndex = preset;
  lstrcpynW(r.idString, d.idString, kPlugInDragTextChars);
  ThumbnailView_PlugInName(entry->descriptor, r.name, kPlugInDragTextChars);
  if (d.plugInClass == kVideoPlugInKindGenerator) {
    // A media generator travels as a new generated medium of it at the preset.
    QZMEDIA* media = nullptr;
    // Without an open project, or when the medium can't be made, the item stays an ordinary
    // plug-in record.
    if (App_CurrentProject &&
        SUCCEEDED(Project_CreateGeneratedMedia(App_CurrentProject, d.idString, kThumbnailViewGeneratedLength, &media, preset)) &&
        media) {
      r.kind = kPlugInDragMedia;
      lstrcpynW(r.path, media->path, kPlugInDragTextChars);
    }
  }
  drag->items.push_back(std::move(item));
  return TRUE;
}

// TRUE says that a drag was run, not that something was dropped.
BOOL ThumbnailView_BeginDrag(ThumbnailView* v, const ThumbnailPlugIn* entry) {
  PlugInDrag drag;
  if (!ThumbnailView_BuildDrag(v, entry, &drag)) return FALSE;
  v->dragging = true;
  PlugInDrag_Run(drag);
  v->dragging = false;
  return TRUE;
}

// Ends a hover or a press and gives the capture back; Escape arrives here through WM_CANCELMODE.
// UpdateWindow repaints at once instead of waiting for the queue to empty.
void ThumbnailView_Cancel(ThumbnailView* v) {
  if (!v) return;
  if (v->mouseState == kThumbMouseHover) EndHover(v);
  v->mouseState = kThumbMouseIdle;
  if (GetCapture() == v->window) ReleaseCapture();
  UpdateWindow(v->window);
}

int ThumbnailView_GetNameColumnWidth(const ThumbnailView* v) {
  return v && v->pane ? v->pane->columnWidth : 0;
}
