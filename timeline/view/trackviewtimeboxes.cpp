/*
 * Lays out, draws and edits the boxes for the selection's start, end and length, both in their own
 * pane and in the toolbar. Layout fills a rectangle for each box and icon, and an empty rectangle
 * means not shown: drawing, hit testing and editing all go by that. Boxes are numbered from 1
 * while the arrays start at 0. A box is edited through a child edit control, one at a time, whose
 * text is read back, applied to the selection and followed by a redraw of both sets.
 */
#include "timeline/view/trackviewtimeboxes.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "timeline/view/layout/timeboxtext.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewtoolbar.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/keymap/shortcuttext.h"
#include "timeline/view/paint/drawhelpers.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

constexpr int kUiFont = 100;
constexpr int kMinTextChars = 10;
constexpr int kIconGap = 2;
constexpr int kBoxPad = 6;
constexpr int kGroupExtra = kTimeBoxIconWidth + kIconGap + kBoxPad;  // t + 24
constexpr int kSpreadGap = 40;
constexpr int kPackedGap = 10;
constexpr int kFitAllowance = 34 - kGroupExtra;  // a group fits in t + 34 pixels with its share of gap
constexpr int kEditorChars = 80;
constexpr int kEditorInset = 2;
constexpr int kTextChars = 64;
constexpr UINT_PTR kEditorSubclassId = 0x7b0c;
constexpr uint32_t kSelectFlagsOfEdit = kSelectJumpPlayback | kSelectJumpUnlessSuspended;
constexpr int kScrollLeadDivisor = 10;
constexpr UINT kIdsSelectionStart = 16786, kIdsCursorPosition = 16787, kIdsPlayPosition = 16788,
               kIdsSelectionEnd = 16789;  // 16790 the length
// The pane's tooltips name the keys of three of the trimmer's key lists.
constexpr int kPaneTipKeyLists = 3;
// The icons' images among the program's toolbar images.
constexpr int kImageCursorIcon = 194, kImageSelectionStartIcon = 195, kImageSelectionEndIcon = 196,
              kImageSelectionLengthIcon = 197;

HFONT Font(const TrackViewContext* ctx) {
  HFONT f = QzGetUIFont(kUiFont);
  return f ? f : ctx->font;
}

SIZE TextSize(const TrackViewContext* ctx, const wchar_t* text) {
  // The preset size is what remains if the measuring fails.
  SIZE size{8, 13};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font(ctx));
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

// The boxes show times in the strip's format, the lengths without its ruler offset.
QZTIMESETTINGS LengthFormat(const TrackViewContext* ctx) {
  QZTIMESETTINGS format = ctx->timeFormat;
  format.rulerOffset = 0;
  return format;
}

void FormatPosition(const TrackViewContext* ctx, int64_t time, wchar_t* out, size_t capacity) {
  TrackView_FormatPosition(ctx, time, out, capacity);
}

void FormatLength(const TrackViewContext* ctx, int64_t time, wchar_t* out, size_t capacity) {
  const QZTIMESETTINGS format = LengthFormat(ctx);
  QzNanoTimeToText(&format, time, out, capacity);
}

// While this holds, the start box shows the running play position instead of the selection start.
bool Following(const TrackViewContext* ctx) {
  return (ctx->state & kStatePlaying) && !(ctx->state & kStateFollowSuspended);
}

// The value a box holds: the selection start (or cursor), its end, its length.
int64_t BoxValue(const TrackViewContext* ctx, int box) {
  int64_t start, length;
  TrackView_GetSelection(ctx, &start, &length);
  switch (box) {
    case kTimeBoxStart: return start;
    case kTimeBoxEnd: return start + length;
    default: return length;
  }
}

bool TrackViewTimeBoxesEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Answers the box number, or 0 for none; the icon counts as part of its box. Empty rectangles
// contain no point, so boxes that were not laid out are not hit.
int BoxAt(const RECT boxes[3], const RECT icons[3], int x, int y) {
  const POINT p = {x, y};
  for (int i = 0; i < kTimeBoxCount; ++i)
    if (PtInRect(&boxes[i], p) || PtInRect(&icons[i], p)) return i + 1;
  return 0;
}

LRESULT CALLBACK EditorProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* ctx = reinterpret_cast<TrackViewContext*>(data);
  switch (message) {
    case WM_GETDLGCODE:
      // Without this, dialog-style key handling could take Enter, Escape or Tab before the editor
      // sees them.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wparam == VK_RETURN || wparam == VK_ESCAPE) {
        // This destroys the edit control, so the message must not be passed on to it afterwards.
        TrackView_CloseTimeBoxEditor(ctx, wparam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters of Enter and Escape are swallowed, since a single-line edit control beeps
      // at them.
      if (wparam == L'\r' || wparam == 27) return 0;
      break;
    case WM_KILLFOCUS:
      // Losing the focus discards the text. The close is posted because destroying the window in
      // the middle of a focus change is troublesome. When TrackView_CloseTimeBoxEditor is what
      // takes the focus away, the field is already null and nothing is posted.
      if (ctx->timeBoxEditor == edit) PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, EditorProc, kEditorSubclassId);
      // Covers an editor destroyed along with its parent, so the context keeps no dead handle.
      if (ctx->timeBoxEditor == edit) {
        ctx->timeBoxEditor = nullptr;
        ctx->editingBox = 0;
      }
      break;
    default:
      break;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

// Time-box pane (pane 16).
void PaneLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  if (pane->flags & kPaneFlagNoHitTest) return;
  // Takes twice the digit height plus 2 from the bottom of the free area: 28 pixels for digits 13
  // high, or whatever is left if that is less.
  const int h = std::min<int>(2 * TextSize(ctx, L"0").cy + 2, std::max<int>(free->bottom - free->top, 0));
  pane->rect = {free->left, free->bottom - h, free->right, free->bottom};
  pane->width = free->right - free->left;
  pane->height = h;
  // The panes laid out after this one share what remains.
  free->bottom -= h;
  TrackView_LayoutTimeBoxes(ctx, pane->flags, &pane->rect, ctx->paneBoxes, ctx->paneBoxIcons);
}

uint32_t PaneHitTest(TrackViewContext* ctx, TrackViewPane*, int x, int y) {
  const int box = BoxAt(ctx->paneBoxes, ctx->paneBoxIcons, x, y);
  // Hit testing also sets the tooltip, as its text depends on the box and on whether playback is
  // being followed.
  if (box)
    TrackView_SetTimeBoxTooltip(ctx, box, kCommandEditPaneBoxFirst, Trimmer_ShortcutKeyLists(),
                                std::min(kPaneTipKeyLists, kTrimmerShortcutListCount));
  return static_cast<uint32_t>(box);
}

LRESULT PaneMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool held = GetCapture() == ctx->window;
  switch (message) {
    case WM_LBUTTONDBLCLK: {
      const int box = static_cast<int>(ctx->hitCode & 0xffff);
      if (box >= kTimeBoxStart && box <= kTimeBoxLength) TrackView_EditTimeBox(ctx, ctx->paneBoxes, box);
      return 0;
    }
    case WM_COMMAND:
      TrackView_TimeBoxPaneCommand(ctx, pane, LOWORD(wparam));
      return 0;
    // The right button is held until it is let go over the strip, then the
    // strip offers the menu of what was under it.
    case WM_RBUTTONDOWN:
      if (ctx->dragMode != 0 || (wparam & MK_LBUTTON)) return 0;
      SetCapture(ctx->window);
      return 0;
    case WM_RBUTTONUP:
      if (!held || (wparam & MK_LBUTTON)) return 0;
      // The capture is released before the menu comes up, since the menu needs the mouse for
      // itself.
      ReleaseCapture();
      TrackView_ShowContextMenu(ctx, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), ctx->hitCode, 1);
      return 0;
    case WM_CONTEXTMENU: {
      // A box offers its edit item and the time formats, for the mouse only;
      // the band between the boxes offers nothing.
      const int box = static_cast<int>(ctx->menuHitCode & 0xffff);
      const TimeBoxMenuHandler menu = ctx->timeBoxMenu;
      if (!menu || !ctx->menuFlags || box < kTimeBoxStart || box > kTimeBoxLength) return 0;
      menu(ctx, pane, box, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, Trimmer_ShortcutKeyLists(),
           kTrimmerShortcutListCount);
      return 0;
    }
    case WM_CANCELMODE:
      if (held) ReleaseCapture();
      return 0;
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

void PanePaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT*) {
  if (pane->width <= 0 || pane->height <= 0) return;
  FillRect(dc, &pane->rect, GetSysColorBrush(COLOR_BTNFACE));
  // The edges come before the texts: the text fill reaches over the inner line of the edge, and
  // drawing in the other order would bring that line back.
  for (RECT r : ctx->paneBoxes)
    if (!TrackViewTimeBoxesEmpty(r)) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  TrackView_DrawTimeBoxTexts(ctx, dc, ctx->paneBoxes);
  TrackView_DrawTimeBoxIcons(ctx, dc, ctx->paneBoxIcons);
}

int PaneInit(TrackViewContext*, TrackViewPane*, int) { return 1; }
LPCWSTR PaneCursor(TrackViewContext*, TrackViewPane*, uint32_t) { return IDC_ARROW; }
LRESULT PaneHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return 1; }

// Filled by position, so the two null entries have to stay for PaneHelp to land in its place.
const TrackViewPaneHandlers kPaneHandlers = {PaneInit, PaneLayout, PaneHitTest, PaneMessage, PanePaint,
                                             PaneCursor, nullptr,   nullptr,     PaneHelp};

}  // namespace

const TrackViewPaneHandlers* TrackView_TimeBoxPaneHandlers() { return &kPaneHandlers; }

void TrackView_SetTimeBoxTooltip(TrackViewContext* ctx, int box, int firstCommand, const tQZLIST* const* keyLists,
                                 int listCount) {
  // The end and length strings follow each other, so the box number picks one: the end gives
  // 16789, the length 16790.
  UINT id = kIdsSelectionEnd + static_cast<UINT>(box - kTimeBoxEnd);
  if (box == kTimeBoxStart)
    id = Following(ctx) ? kIdsPlayPosition : ctx->selectionLength != 0 ? kIdsSelectionStart : kIdsCursorPosition;
  wchar_t text[kTooltipTextChars] = {};
  if (const wchar_t* tip = QzGetString(nullptr, id)) lstrcpynW(text, tip, kTooltipTextChars);
  // The edit commands run in box order from `firstCommand`. A missing string leaves the text
  // empty, and no shortcut is added to it.
  if (listCount > 0 && text[0])
    Text_AppendShortcut(text, kTooltipTextChars, static_cast<UINT>(firstCommand + box - kTimeBoxStart), keyLists,
                        listCount);
  TrackView_SetHitTooltipText(ctx, text);
}

int TrackView_TimeBoxPaneCommand(TrackViewContext* ctx, TrackViewPane*, int command) {
  // The reverse of the command numbering used for the tooltips; commands outside the three boxes
  // answer 0.
  const int box = command - kCommandEditPaneBoxFirst + 1;
  if (!ctx || box < kTimeBoxStart || box > kTimeBoxLength) return 0;
  TrackView_EditTimeBox(ctx, ctx->paneBoxes, box);
  return 1;
}

// Returns the left edge of the first group, or the band's right edge when nothing is placed, so a
// caller can tell how much room is left beside the boxes.
int32_t TrackView_LayoutTimeBoxes(TrackViewContext* ctx, uint32_t flags, const RECT* band, RECT boxes[3],
                                  RECT icons[3]) {
  const int bandHeight = band->bottom - band->top;
  if (bandHeight <= 0) {
    for (int i = 0; i < kTimeBoxCount; ++i) boxes[i] = icons[i] = RECT{};
    return band->right;
  }
  int n = 0;
  for (uint32_t bit : {kTimeBoxFlagNoStart, kTimeBoxFlagNoEnd, kTimeBoxFlagNoLength}) n += (flags & bit) ? 0 : 1;
  if (n == 0) return band->right;
  wchar_t longest[kTextChars];
  // Measured with twice the timeline length, which leaves room for times beyond the current end.
  FormatLength(ctx, ctx->panes[kPaneHorizontalBar]->data.horizontal.timelineLength * 2, longest, kTextChars);
  const SIZE digit = TextSize(ctx, L"0");
  const int t = std::max<int>(kMinTextChars * digit.cx, TextSize(ctx, longest).cx);
  const int width = band->right - band->left;
  // With t at 70 a group takes 94 pixels and its share of gap 10. A band of 302 gives 312 / 104 =
  // 3 boxes, just the 3 x 94 + 2 x 10 they need; 300 gives 2.
  const int count = std::min(n, (width + kPackedGap) / (t + kGroupExtra + kFitAllowance));
  // Cleared first, so that boxes beyond `count` stay empty and count as not shown.
  for (int i = 0; i < kTimeBoxCount; ++i) boxes[i] = icons[i] = RECT{};
  if (count <= 0) return band->right;
  const int group = t + kGroupExtra;
  const int E = count * group;
  const int F = E + kSpreadGap * (count - 1);
  int x, gap;
  if (flags & kTimeBoxFlagSpread) {
    // Three groups of 94 want 282 + 80 = 362 pixels. In a band of 400 they are centred, 19 from
    // the left; in one of 320 they start at the left and the gaps shrink to 38 / 2 = 19.
    if (F <= width) {
      x = band->left + (width - F) / 2;
      gap = kSpreadGap;
    } else {
      x = band->left;
      // A single box has no gap, and the test also avoids dividing by zero.
      gap = count > 1 ? (width - E) / (count - 1) : 0;
    }
  } else {
    gap = kPackedGap;
    // Packed boxes stand at the right end, half a digit away from the edge.
    x = band->right - digit.cx / 2 - (E + gap * (count - 1));
  }
  const int h = digit.cy + 4;
  // Centres the boxes in the band: digits 13 high in a band of 28 give boxes 17 high, 5 pixels
  // above the bottom.
  const int bottom = band->bottom - (bandHeight - digit.cy - 4) / 2;
  const int first = x;
  // Filled from the start box on, so when room is short the length box is the first to go.
  for (int i = 0; i < count; ++i) {
    icons[i] = {x, bottom - h, x + kTimeBoxIconWidth, bottom};
    boxes[i] = {x + kTimeBoxIconWidth + kIconGap, bottom - h, x + group, bottom};
    x += group + gap;
  }
  return first;
}

// False means that the box stays blank; `out` is then an empty string, provided the arguments were
// valid.
bool TrackView_GetTimeBoxText(const TrackViewContext* ctx, int box, wchar_t* out, size_t capacity, bool* grey) {
  if (grey) *grey = false;
  if (!ctx || !out || capacity == 0) return false;
  out[0] = 0;
  int64_t start, length;
  TrackView_GetSelection(ctx, &start, &length);
  switch (box) {
    case kTimeBoxStart:
      FormatPosition(ctx, Following(ctx) ? ctx->playPosition : start, out, capacity);
      return true;
    case kTimeBoxEnd:
      // Without a selection there is no end to show, as it would only repeat the start.
      if (length == 0) return false;
      FormatPosition(ctx, start + length, out, capacity);
      return true;
    case kTimeBoxLength:
      if (length != 0) {
        FormatLength(ctx, length, out, capacity);
        return true;
      }
      // With no selection the loop length stands in, and grey tells the drawing code that it is
      // not a selection.
      if (ctx->loopLength != 0) {
        if (grey) *grey = true;
        FormatLength(ctx, ctx->loopLength, out, capacity);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void TrackView_DrawTimeBoxTexts(TrackViewContext* ctx, HDC dcIn, const RECT boxes[3]) {
  if (!ctx || !boxes) return;
  // Without a DC the boxes are drawn at once on the window; only a DC fetched here is released at
  // the end.
  HDC dc = dcIn ? dcIn : (ctx->window ? GetDC(ctx->window) : nullptr);
  if (!dc) return;
  HGDIOBJ oldFont = SelectObject(dc, Font(ctx));
  const int oldMode = SetBkMode(dc, OPAQUE);
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  const COLORREF oldText = GetTextColor(dc);
  for (int i = 0; i < kTimeBoxCount; ++i) {
    RECT r = boxes[i];
    if (TrackViewTimeBoxesEmpty(r)) continue;
    // One pixel in, so the outer line of the box's edge stays.
    InflateRect(&r, -1, -1);
    // Filled even if there is no text to draw, or the previous text would stay on the screen.
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    wchar_t text[kTextChars];
    bool grey = false;
    if (!TrackView_GetTimeBoxText(ctx, i + 1, text, kTextChars, &grey)) continue;
    SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextW(dc, text, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The DC may belong to a paint in progress, so its colours, mode and font are put back.
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  if (!dcIn) ReleaseDC(ctx->window, dc);
}

// Serves both sets whichever is in use, since boxes that are not laid out are skipped.
void TrackView_DrawAllTimeBoxTexts(TrackViewContext* ctx, HDC dc) {
  if (!ctx) return;
  TrackView_DrawTimeBoxTexts(ctx, dc, ctx->toolbarBoxes);
  TrackView_DrawTimeBoxTexts(ctx, dc, ctx->paneBoxes);
  // The start box's icon follows the selection.
  TrackView_DrawTimeBoxIcons(ctx, dc, ctx->toolbarBoxIcons);
  TrackView_DrawTimeBoxIcons(ctx, dc, ctx->paneBoxIcons);
}

int TrackView_TimeBoxIconImage(const TrackViewContext* ctx, int box) {
  switch (box) {
    case kTimeBoxStart: {
      int64_t start = 0, length = 0;
      if (ctx) TrackView_GetSelection(ctx, &start, &length);
      // The cursor icon also stands for the play position, so it is shown while following even if
      // there is a selection.
      return length != 0 && !(ctx && Following(ctx)) ? kImageSelectionStartIcon : kImageCursorIcon;
    }
    case kTimeBoxEnd: return kImageSelectionEndIcon;
    case kTimeBoxLength: return kImageSelectionLengthIcon;
    default: return -1;
  }
}

void TrackView_DrawTimeBoxIcons(TrackViewContext* ctx, HDC dcIn, const RECT icons[3]) {
  if (!ctx || !icons) return;
  HIMAGELIST list = ctx->toolbar.images[0] ? ctx->toolbar.images[0] : Toolbar_GetSharedImageList();
  int width = 0, height = 0;
  if (!list || !ImageList_GetIconSize(list, &width, &height)) return;
  HDC dc = dcIn ? dcIn : (ctx->window ? GetDC(ctx->window) : nullptr);
  if (!dc) return;
  const ToolButtonImages images{list, list, list};
  ToolButtonState state{};
  state.enabled = true;
  for (int i = 0; i < kTimeBoxCount; ++i) {
    const RECT& r = icons[i];
    if (TrackViewTimeBoxesEmpty(r)) continue;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // Offsets inside the icon's rectangle, not window coordinates.
    const int x = (r.right - r.left - width) / 2, y = (r.bottom - r.top - height) / 2;
    DrawToolButton(dc, &r, x, y, TrackView_TimeBoxIconImage(ctx, i + 1), images, state);
  }
  if (!dcIn) ReleaseDC(ctx->window, dc);
}

// S_OK means that the selection was set; S_FALSE means that the text was empty, unreadable or gave
// the value already there.
HRESULT TrackView_ApplyTimeBoxText(TrackViewContext* ctx, int box, const wchar_t* text) {
  if (!ctx || !text || box < kTimeBoxStart || box > kTimeBoxLength) return E_INVALIDARG;
  while (iswspace(*text)) ++text;
  int sign = 0;
  // A leading sign makes the text an amount relative to the box's present value: with a start of
  // 10 s, "+2" gives 12 s.
  if (*text == L'+' || *text == L'-') sign = *text++ == L'+' ? 1 : -1;
  // Read in the strip's format: a length for the length box and for an
  // amount added or taken off. Text that format does not read is taken as a
  // clock time ("h:mm:ss.fff" or seconds) when it is one; other text changes
  // nothing.
  const QZTIMESETTINGS format = sign != 0 || box == kTimeBoxLength ? LengthFormat(ctx) : ctx->timeFormat;
  int64_t read = 0;
  if (*text == 0) return S_FALSE;
  if (FAILED(QzTextToNanoTime(&format, text, &read))) {
    const wchar_t* stop = nullptr;
    read = TimeBoxText_Parse(text, &stop);
    while (iswspace(*stop)) ++stop;
    // The text must be read to its end apart from trailing spaces, so "12abc" is refused and not
    // taken as 12.
    if (stop == text || *stop != 0) return S_FALSE;
  }
  const int64_t old = BoxValue(ctx, box);
  // Results below 0 become 0: taking 20 s off a start of 10 s gives 0.
  const int64_t value = std::max<int64_t>(sign == 0 ? read : old + sign * read, 0);
  if (value == old) return S_FALSE;
  int64_t start, length;
  TrackView_GetSelection(ctx, &start, &length);
  const bool moves = g_appPrefs.moveSelectionOnEdit != 0;
  switch (box) {
    case kTimeBoxStart:
      // Unless edits move the selection, its end stays put. For 10 to 15, a start of 12 leaves a
      // length of 3, while a start of 20 would give -5 and leaves only a cursor at 20. With moving
      // on, 12 gives 12 to 17.
      if (!moves && length != 0) length = std::max<int64_t>(start + length - value, 0);
      start = value;
      break;
    case kTimeBoxEnd:
      if (!moves || length == 0) {
        // An end before the start selects back to it.
        if (value < start) {
          // The length is worked out before `start` is overwritten. With a start of 10, an end of
          // 7 selects 7 to 10.
          length = start - value;
          start = value;
        } else {
          length = value - start;
        }
      } else if (value == start) {
        // An end typed equal to the start closes the selection instead of moving it back by its
        // length.
        length = 0;
      } else if (value >= length) {
        // The length is kept: 10 to 15 with an end of 20 becomes 15 to 20. An end of 3 is less
        // than the length of 5 and gives 0 to 3 below.
        start = value - length;
      } else {
        // The moved selection would start before 0: it starts at 0 and ends
        // at the value.
        start = 0;
        length = value;
      }
      break;
    default:
      length = value;
      break;
  }
  TrackView_SetCursorAndSelection(ctx, start, length, kSelectFlagsOfEdit);
  // The cursor is read after the selection was set. If it is out of view it is placed a tenth of
  // the way in: cursor 5000 with 1000 visible starts the view at 4900.
  if (ctx->cursor < ctx->visibleStart || ctx->cursor >= ctx->visibleStart + ctx->visibleDuration)
    TrackView_SetVisibleRange(ctx, std::max<int64_t>(ctx->cursor - ctx->visibleDuration / kScrollLeadDivisor, 0),
                              ctx->visibleDuration, kRangeKeepFollowing);
  return S_OK;
}

HRESULT TrackView_EditTimeBox(TrackViewContext* ctx, const RECT boxes[3], int box) {
  if (!ctx || !boxes || box < kTimeBoxStart || box > kTimeBoxLength) return E_INVALIDARG;
  if (!ctx->window || TrackViewTimeBoxesEmpty(boxes[box - 1])) return E_FAIL;
  // An editor still open is closed without applying its text, so there is one at most.
  TrackView_CloseTimeBoxEditor(ctx, false);
  RECT r = boxes[box - 1];
  InflateRect(&r, kEditorInset, 0);
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, ctx->window, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ctx->window, GWLP_HINSTANCE)), nullptr);
  if (!edit) return HRESULT_FROM_WIN32(GetLastError());
  if (!SetWindowSubclass(edit, EditorProc, kEditorSubclassId, reinterpret_cast<DWORD_PTR>(ctx))) {
    // Without the subclass no key could close the editor, so it is not kept.
    DestroyWindow(edit);
    return E_FAIL;
  }
  // Set before the editor gets the focus, because EditorProc recognises the live editor by this
  // field.
  ctx->timeBoxEditor = edit;
  ctx->editingBox = box;
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font(ctx)), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, kEditorChars, 0);
  wchar_t text[kTextChars];
  if (box == kTimeBoxLength) FormatLength(ctx, BoxValue(ctx, box), text, kTextChars);
  else QzNanoTimeToText(&ctx->timeFormat, BoxValue(ctx, box), text, kTextChars);  // the text the box reads back
  SetWindowTextW(edit, text);
  // Everything is selected, so typing replaces the old value.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return S_OK;
}

void TrackView_CloseTimeBoxEditor(TrackViewContext* ctx, bool apply) {
  if (!ctx || !ctx->timeBoxEditor) return;
  HWND edit = ctx->timeBoxEditor;
  const int box = ctx->editingBox;
  wchar_t text[kEditorChars + 1] = {};
  // The text has to be read before the window is destroyed; the buffer holds the editor's limit of
  // 80 characters and the terminator.
  GetWindowTextW(edit, text, kEditorChars + 1);
  // Cleared before the focus changes and the window goes. Both send messages to EditorProc, which
  // would otherwise take this for a lost focus and post another close.
  ctx->timeBoxEditor = nullptr;
  ctx->editingBox = 0;
  // The strip takes the focus only from the editor itself, so a focus that has already moved
  // elsewhere stays there.
  if (GetFocus() == edit && ctx->window) SetFocus(ctx->window);
  DestroyWindow(edit);
  if (apply) TrackView_ApplyTimeBoxText(ctx, box, text);
  // The boxes are redrawn even when nothing was applied.
  TrackView_DrawAllTimeBoxTexts(ctx, nullptr);
}
