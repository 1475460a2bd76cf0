/*
 * Draws a row of entries as a child window and turns mouse input into messages to its parent. Each
 * window owns a Strip, kept in its user data from WM_NCCREATE to WM_NCDESTROY, and StripProc tries
 * the strip's own messages before the system's. Layout turns the entries into rects that painting
 * and hit testing both read, so it has to run after a change of entries, check boxes or size.
 * Press, moves and release form one gesture, held in pressed, dragging and mark, which EndDrag
 * closes.
 */
#include "effectsui/controls/fxviewstrip.h"

#include <windowsx.h>

#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t kClass[] = L"Tavro.FxChainStrip";
constexpr int kPad = 8;
constexpr int kCheck = 13;
constexpr int kGap = 2;
constexpr int kDragSlop = 4;

struct Strip {
  FxStripEntries entries{};
  // In client coordinates and parallel to the entries: rects[i] belongs to entries.entries[i].
  std::vector<RECT> rects;
  int selected = -1;
  // The insertion mark stands before this entry; a value equal to the entry count puts it after
  // the last one, and -1 hides it.
  int mark = -1;
  BOOL checks = FALSE;
  // The entry the button went down on; -1 means that no gesture is running.
  int pressed = -1;
  POINT pressAt{};
  bool dragging = false;
};

Strip* Of(HWND w) { return reinterpret_cast<Strip*>(GetWindowLongPtrW(w, GWLP_USERDATA)); }

HFONT Font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void Layout(HWND w, Strip* s) {
  s->rects.clear();
  RECT client{};
  GetClientRect(w, &client);
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, Font());
  int x = 1;
  for (int i = 0; i < s->entries.count; ++i) {
    SIZE size{};
    const wchar_t* name = s->entries.entries[i].name;
    GetTextExtentPoint32W(dc, name, static_cast<int>(wcslen(name)), &size);
    // A name 40 pixels wide takes 40 + 16 = 56, or 73 with a check box (13 + 4 more). With x at 1
    // the next entry then starts at 59 or 76.
    const int width = size.cx + 2 * kPad + (s->checks ? kCheck + 4 : 0);
    s->rects.push_back(RECT{x, 1, x + width, client.bottom - 1});
    x += width + kGap;
  }
  SelectObject(dc, old);
  ReleaseDC(w, dc);
}

int HitTest(const Strip* s, POINT p) {
  for (size_t i = 0; i < s->rects.size(); ++i)
    if (PtInRect(&s->rects[i], p)) return static_cast<int>(i);
  return -1;
}

bool InCheck(const Strip* s, int i, POINT p) {
  if (!s->checks || i < 0) return false;
  const RECT& r = s->rects[static_cast<size_t>(i)];
  // Paint draws the box from r.left + 4 to r.left + 17; clicks count from + 2 up to + 20, so a
  // near miss still hits it.
  return p.x >= r.left + 2 && p.x < r.left + kPad + kCheck;
}

// The entry a drag dropped at the point goes to: the entry under it, or the last one past the end.
int DropIndex(const Strip* s, POINT p) {
  const int hit = HitTest(s, p);
  if (hit >= 0) return hit;
  if (s->rects.empty()) return -1;
  return p.x < s->rects.front().left ? 0 : static_cast<int>(s->rects.size()) - 1;
}

LRESULT Notify(HWND w, UINT code, int index, int value) {
  FxStripNotify n{};
  n.header.hwndFrom = w;
  n.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(w));
  n.header.code = code;
  n.index = index;
  n.value = value;
  // SendMessageW returns only when the parent has handled the notification, so n can live on the
  // stack.
  return SendMessageW(GetParent(w), WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}

void Paint(HWND w, Strip* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client{};
  GetClientRect(w, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, Font());
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < s->entries.count && i < static_cast<int>(s->rects.size()); ++i) {
    RECT r = s->rects[static_cast<size_t>(i)];
    const FxStripEntry& e = s->entries.entries[i];
    const bool selected = i == s->selected;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_WINDOW : COLOR_3DLIGHT));
    DrawEdge(dc, &r, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT text = r;
    text.left += kPad;
    if (s->checks) {
      RECT box{r.left + kPad - 4, (r.top + r.bottom - kCheck) / 2, r.left + kPad - 4 + kCheck,
               (r.top + r.bottom + kCheck) / 2};
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (e.bypassed ? 0 : DFCS_CHECKED));
      text.left = box.right + 4;
    }
    SetTextColor(dc, GetSysColor(e.bypassed ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextW(dc, e.name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  }
  if (s->mark >= 0) {
    // With three entries a mark of 1 sits just left of the second entry, and a mark of 3 just
    // right of the last.
    const int x = s->mark < static_cast<int>(s->rects.size()) ? s->rects[static_cast<size_t>(s->mark)].left - 1
                  : s->rects.empty()                          ? 1
                                                              : s->rects.back().right + 1;
    RECT bar{x - 1, client.top, x + 2, client.bottom};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

void EndDrag(HWND w, Strip* s) {
  // The gesture is cleared before the capture goes: ReleaseCapture sends WM_CAPTURECHANGED to this
  // window at once, and that handler must find nothing left to end.
  s->pressed = -1;
  s->dragging = false;
  s->mark = -1;
  if (GetCapture() == w) ReleaseCapture();
  InvalidateRect(w, nullptr, TRUE);
}

// The entries (a block of the wrong size clears them; at most the strip's
// capacity kept), the selection held inside them; their count returned.
LRESULT StripSetEntries(HWND w, Strip* s, const FxStripEntries* entries) {
  s->entries = FxStripEntries{};
  if (entries && entries->size == static_cast<int32_t>(sizeof(FxStripEntries))) {
    // The strip keeps its own copy, so the caller's block is not needed after the message returns.
    s->entries = *entries;
    if (s->entries.count > kFxStripMaxEntries) s->entries.count = kFxStripMaxEntries;
  }
  s->entries.size = sizeof(FxStripEntries);
  // A selection of 5 among three new entries becomes 2; with no entries it becomes -1.
  if (s->selected >= s->entries.count) s->selected = s->entries.count - 1;
  Layout(w, s);
  InvalidateRect(w, nullptr, TRUE);
  return s->entries.count;
}

// The strip's own messages (kFxStrip*); false for any other.
bool StripControlMessage(HWND w, Strip* s, UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (message) {
    case kFxStripSetEntries: *result = StripSetEntries(w, s, reinterpret_cast<const FxStripEntries*>(lp)); return true;
    case kFxStripSelect:
      // An index at or past the count clears the selection. Unlike a click, this sends the parent
      // no command.
      s->selected = static_cast<int>(wp) < s->entries.count ? static_cast<int>(wp) : -1;
      InvalidateRect(w, nullptr, TRUE);
      *result = s->selected;
      return true;
    case kFxStripHitTest: *result = lp ? HitTest(s, *reinterpret_cast<const POINT*>(lp)) : -1; return true;
    case kFxStripShowMark:
    case kFxStripHideMark:
      s->mark = message == kFxStripShowMark ? static_cast<int>(wp) : -1;
      InvalidateRect(w, nullptr, TRUE);
      *result = 0;
      return true;
    case kFxStripEnableChecks:
      s->checks = wp ? TRUE : FALSE;
      Layout(w, s);
      InvalidateRect(w, nullptr, TRUE);
      *result = 0;
      return true;
    case kFxStripIsDragging: *result = s->dragging ? 1 : 0; return true;
    case kFxStripEntryRect:
      *result = static_cast<size_t>(wp) < s->rects.size() && lp;
      if (*result) *reinterpret_cast<RECT*>(lp) = s->rects[wp];
      return true;
    default: return false;
  }
}

// A press on an entry's check box toggles its bypass (the parent is told);
// elsewhere on an entry it starts a click or a drag.
void StripPress(HWND w, Strip* s, POINT p) {
  const int i = HitTest(s, p);
  if (i < 0) return;
  if (InCheck(s, i, p)) {
    // A bypassed entry is drawn unchecked, so its new check state is 1. The entry itself is left
    // alone here: the box changes when the parent sends new entries.
    Notify(w, kFxStripChecked, i, s->entries.entries[i].bypassed ? 1 : 0);
    return;
  }
  s->pressed = i;
  s->pressAt = p;
  s->dragging = false;
  // With the capture, moves and the release still arrive when the pointer has left the strip.
  SetCapture(w);
}

// Past the slop a press drags, and the mark shows where the entry would go.
void StripDragTo(HWND w, Strip* s, POINT p) {
  if (s->pressed < 0) return;
  // The distance is the sum of both axes: 2 across and 2 down is still a click, 3 and 2 starts a
  // drag. Once started it stays a drag, even if the pointer returns to where it was pressed.
  if (!s->dragging && abs(p.x - s->pressAt.x) + abs(p.y - s->pressAt.y) > kDragSlop) s->dragging = true;
  if (!s->dragging) return;
  const int to = DropIndex(s, p);
  // Moving right, the entry ends up after its target: dragging entry 1 onto 3 marks before 4.
  // Moving left it goes before: 1 onto 0 marks before 0.
  const int mark = to > s->pressed ? to + 1 : to;
  if (mark != s->mark) {
    s->mark = mark;
    InvalidateRect(w, nullptr, TRUE);
  }
}

// A drag moves the entry (the parent is told where to); a click selects it
// and sends the parent a command of the entry's index.
void StripRelease(HWND w, Strip* s, POINT p) {
  if (s->pressed < 0) return;
  // Both values are copied first, because EndDrag resets them.
  const int from = s->pressed;
  const bool dragged = s->dragging;
  EndDrag(w, s);
  if (dragged) {
    const int to = DropIndex(s, p);
    // The strip does not reorder its entries; it only reports the move.
    if (to >= 0 && to != from) Notify(w, kFxStripDragged, from, to);
  } else {
    s->selected = from;
    SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), from), reinterpret_cast<LPARAM>(w));
  }
}

LRESULT CALLBACK StripProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  Strip* s = Of(w);
  LRESULT result = 0;
  if (s && StripControlMessage(w, s, message, wp, lp, &result)) return result;
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (message) {
    case WM_NCCREATE: SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Strip())); break;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      break;
    case WM_SIZE:
      if (s) Layout(w, s);
      return 0;
    case WM_PAINT: Paint(w, s); return 0;
    // Paint fills the whole client area, so erasing it first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: StripPress(w, s, p); return 0;
    case WM_MOUSEMOVE: StripDragTo(w, s, p); return 0;
    case WM_LBUTTONUP: StripRelease(w, s, p); return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // For WM_CAPTURECHANGED lp is the window gaining the capture; if that is this strip, the
      // gesture goes on.
      if (s && s->pressed >= 0 && (message == WM_CANCELMODE || reinterpret_cast<HWND>(lp) != w)) EndDrag(w, s);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE && s->pressed >= 0) {
        EndDrag(w, s);
        return 0;
      }
      break;
    case WM_RBUTTONUP: {
      const int i = HitTest(s, p);
      if (i >= 0) Notify(w, kFxStripRightClick, i, 0);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

void Register() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = StripProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClass;
  // A failed registration leaves done false, so the next strip created tries again.
  done = RegisterClassW(&wc) != 0;
}

}  // namespace

HWND FxStrip_Create(HWND parent, int id, int x, int y, int width, int height) {
  Register();
  return CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

int FxStrip_PreferredHeight(HWND anyWindow) {
  HDC dc = GetDC(anyWindow);
  HGDIOBJ old = SelectObject(dc, Font());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(anyWindow, dc);
  // A font 13 pixels high gives 21; Layout keeps one pixel of that free above and below the
  // entries.
  return tm.tmHeight + 8;
}
