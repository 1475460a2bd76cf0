/*
 * Implements a colour control whose swatch opens the system colour dialog and whose arrow opens a
 * drop-down picker. Mouse and key messages arrive in WindowProc, which updates the pressed and hot
 * states and then starts one of the two. While the drop-down is open, RunDropDown stays in a
 * nested message loop and DropFilter decides on each message whether it ends, recording the
 * outcome in dropEndChoice_: −1 while open, 0 dismissed, 1 chosen. The picker changes colour_
 * live, so a dismissal puts back the colour saved at opening. The parent hears of changes by
 * WM_COMMAND if the control's style asks for it.
 */
#include "ui/controls/colorctl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/application.h"
#include "ui/controls/choosecolordlg.h"
#include "ui/controls/colorpick.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/placement.h"
#include "ui/toolkitclassuse.h"

namespace {
constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPopupStyle = WS_POPUP | WS_BORDER;
constexpr DWORD kPickerStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kStyleBits = 0xFFFF;
constexpr int kWellInset = 2;
constexpr float kVisibleAlpha = 0.0040215687f;
constexpr COLORREF kHatchBack = RGB(128, 128, 128);

int ArrowBorder() { return GetSystemMetrics(SM_CXBORDER); }
int ArrowWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
int BorderMetric() { return GetSystemMetrics(SM_CXBORDER); }

BYTE ToByte(double value) { return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

// Non-client presses count too, so a press on a title bar or scroll bar also ends the drop-down.
bool IsButtonDown(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// The drop-down's places around the control, tried in order: below it,
// above it, left of it and right of it, each aligned with the control's start,
// centred on it and aligned with its end.
constexpr DWORD kDropPlacements[] = {
    QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_START), QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_CENTRE),
    QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_END),   QzPlacement(QZPLACE_ABOVE, QZPLACE_ALIGN_START),
    QzPlacement(QZPLACE_ABOVE, QZPLACE_ALIGN_CENTRE), QzPlacement(QZPLACE_ABOVE, QZPLACE_ALIGN_END),
    QzPlacement(QZPLACE_LEFT, QZPLACE_ALIGN_START),  QzPlacement(QZPLACE_LEFT, QZPLACE_ALIGN_CENTRE),
    QzPlacement(QZPLACE_LEFT, QZPLACE_ALIGN_END),    QzPlacement(QZPLACE_RIGHT, QZPLACE_ALIGN_START),
    QzPlacement(QZPLACE_RIGHT, QZPLACE_ALIGN_CENTRE), QzPlacement(QZPLACE_RIGHT, QZPLACE_ALIGN_END),
};
}  // namespace

CQzColorCtl* CQzColorCtl::FromControl(HWND window) {
  wchar_t name[64] = {};
  // The class name is checked before the cast because FromWindow alone does not prove which
  // control it found. The comparison ignores case, as Windows does with class names.
  if (!window || !GetClassNameW(window, name, 64) || lstrcmpiW(name, kQzColorCtlClass) != 0) return nullptr;
  return static_cast<CQzColorCtl*>(CQzWnd::FromWindow(window));
}

CQzColorCtl::CQzColorCtl() : CQzPaintHandler(QZPAINT_DOUBLEBUFFER) {}

CQzColorCtl::~CQzColorCtl() {
  // The window is destroyed first: a window class cannot be unregistered while a window of it
  // exists.
  if (window_) DestroyWindow(window_);
  if (classAcquired_) ToolkitClass_Release(kQzColorCtlClass);
}

HRESULT CQzColorCtl::Create(HWND parent, int id, DWORD style, DWORD exStyle) {
  if (!parent || window_) return E_INVALIDARG;
  HRESULT hr = QzColorPickInitialize(Toolkit_Instance(), kQzDropColorPickerClass);
  if (FAILED(hr)) return hr;
  // The flag limits this object to one acquisition, matched by the one release in the destructor,
  // even when window creation fails and is tried again.
  if (!classAcquired_) {
    hr = ToolkitClass_Acquire(kQzColorCtlClass, CS_DBLCLKS, nullptr);
    if (FAILED(hr)) return hr;
    classAcquired_ = true;
  }
  // The caller supplies just the low 16 style bits, which Windows leaves to each window class; the
  // general styles are fixed here. The control starts with no size and waits for its parent to
  // place it.
  return CQzWnd::Create(exStyle, kQzColorCtlClass, L"", kControlStyle | (style & kStyleBits), 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

// Read from the window each time, so a style changed later applies at the next use without a
// cached copy to update.
DWORD CQzColorCtl::Style() const { return window_ ? static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)) : 0; }

// Sends no notification and leaves mixed_ alone: a mixed control keeps its hatch until
// SetMixed(false) or a choice by the user.
void CQzColorCtl::SetColor(const tQZDIBPIXEL& colour) {
  colour_ = colour;
  InvalidateWell();
}

void CQzColorCtl::GetColor(tQZDIBPIXEL* colour) const {
  if (colour) *colour = colour_;
}

void CQzColorCtl::SetMixed(bool mixed) {
  if (mixed_ == mixed) return;
  mixed_ = mixed;
  InvalidateWell();
}

void CQzColorCtl::InvalidateWell() {
  if (!window_) return;
  const RECT well = WellRect();
  InvalidateRect(window_, &well, FALSE);
}

void CQzColorCtl::Repaint() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

RECT CQzColorCtl::SwatchRect() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  LONG split = client.right;
  // With a border of 1 and a scroll bar width of 17 the arrow takes 19, so a client 100 wide
  // splits at 81. In a client narrower than the arrow the swatch becomes empty instead of
  // negative.
  if (Style() & QZCOLORCTL_ARROW) split = std::max<LONG>(client.left, client.right - (2 * ArrowBorder() + ArrowWidth()));
  return {client.left, client.top, split, client.bottom};
}

RECT CQzColorCtl::ArrowRect() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  // Without the arrow style the split is the client's right edge, so this rectangle is empty and
  // HitTest cannot return 2.
  return {SwatchRect().right, client.top, client.right, client.bottom};
}

RECT CQzColorCtl::WellRect() const {
  const RECT swatch = SwatchRect();
  // Pressing adds one pixel to the inset, so the well shrinks on every side. With a border of 1, a
  // swatch from 0 to 81 has its well from 3 to 79, and from 4 to 78 while pressed. A change of the
  // pressed state therefore needs Repaint, not just InvalidateWell.
  const int inset = ((swatchState_ & kPressed) ? kWellInset + 1 : kWellInset) + BorderMetric();
  RECT well{swatch.left + inset, swatch.top + inset, swatch.right - (inset - 1), swatch.bottom - (inset - 1)};
  if (well.right < well.left) well.right = well.left;
  if (well.bottom < well.top) well.bottom = well.top;
  return well;
}

RECT CQzColorCtl::WellContentRect() const {
  RECT content = WellRect();
  InflateRect(&content, -1, -1);
  if (content.right < content.left) content.right = content.left;
  if (content.bottom < content.top) content.bottom = content.top;
  return content;
}

// The result, 1 for the swatch, 2 for the arrow and 0 for neither, is also the value kept in
// pressedPart_.
int CQzColorCtl::HitTest(POINT point) const {
  const RECT swatch = SwatchRect(), arrow = ArrowRect();
  if (PtInRect(&swatch, point)) return 1;
  if (PtInRect(&arrow, point)) return 2;
  return 0;
}

void CQzColorCtl::CheckColours(const tQZDIBPIXEL& c, COLORREF* overGrey, COLORREF* overWhite) {
  const double a = c.alpha;
  // A channel of 1.0 at alpha 0.5 gives 0.75 over grey, stored as 191, and 1.0 over white, stored
  // as 255. At alpha 1 both results are equal and the check disappears.
  auto over = [a](double channel, double back) { return ToByte((channel - back) * a + back); };
  *overGrey = RGB(over(c.red, 0.5), over(c.green, 0.5), over(c.blue, 0.5));
  *overWhite = RGB(over(c.red, 1.0), over(c.green, 1.0), over(c.blue, 1.0));
}

void CQzColorCtl::OnPaint(CQzWSkynPaintHandler& context) {
  HDC dc = context.Dc();
  const DWORD style = Style();
  const RECT swatch = SwatchRect(), arrow = ArrowRect(), well = WellRect(), content = WellContentRect();
  // The swatch frame around the well: sunken while pressed, lit when hot or focused.
  const int frameState = (swatchState_ & kPressed) ? 3 : ((swatchState_ & kHot) || focused_ || (style & QZCOLORCTL_HOT)) ? 2 : 1;
  const int saved = SaveDC(dc);
  // The well is cut out of the clip region so that the frame's fill leaves it alone. RestoreDC has
  // to come before the well is drawn, or its drawing would be clipped away too.
  ExcludeClipRect(dc, well.left, well.top, well.right, well.bottom);
  FillRect(dc, &swatch, GetSysColorBrush(frameState == 2 ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
  RECT edge = swatch;
  DrawEdge(dc, &edge, frameState == 3 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (frameState == 2) FrameRect(dc, &swatch, GetSysColorBrush(COLOR_HOTLIGHT));
  RestoreDC(dc, saved);
  FrameRect(dc, &well, GetSysColorBrush(COLOR_BTNSHADOW));
  // The check: the colour over white and over mid grey in 5-pixel squares.
  HBRUSH brushes[2] = {};
  if (mixed_) {
    // Both entries share one brush, so the loop below paints an even hatch; the clean-up compares
    // them to avoid deleting it twice.
    brushes[0] = brushes[1] = CreateHatchBrush(HS_BDIAGONAL, RGB(255, 255, 255));
    // In opaque mode the gaps between the hatch lines take the background colour.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kHatchBack);
  } else {
    COLORREF overGrey, overWhite;
    CheckColours(colour_, &overGrey, &overWhite);
    brushes[0] = CreateSolidBrush(overWhite);
    brushes[1] = CreateSolidBrush(overGrey);
  }
  const int height = content.bottom - content.top;
  // Neighbouring rows with the same CheckBand value are filled as one strip. The colour alternates
  // with band plus square, so squares that touch along an edge differ. The last square is cut off
  // at the content's right edge.
  for (int row = 0; row < height;) {
    const int band = CheckBand(row);
    int end = row + 1;
    while (end < height && CheckBand(end) == band) ++end;
    for (LONG x = content.left, square = 0; x < content.right; x += kCheckSquare, ++square) {
      const RECT cell{x, content.top + row, std::min<LONG>(x + kCheckSquare, content.right), content.top + end};
      FillRect(dc, &cell, brushes[(band + square) % 2]);
    }
    row = end;
  }
  DeleteObject(brushes[0]);
  if (brushes[1] != brushes[0]) DeleteObject(brushes[1]);
  if (style & QZCOLORCTL_ARROW) {
    UINT state = DFCS_SCROLLCOMBOBOX;
    // Pressed wins over hot when both apply.
    if (arrowState_ & kPressed) state |= DFCS_PUSHED;
    else if ((arrowState_ & kHot) || (style & QZCOLORCTL_HOT)) state |= DFCS_HOT;
    RECT arrowRect = arrow;
    DrawFrameControl(dc, &arrowRect, DFC_SCROLL, state);
  }
}

void CQzColorCtl::Notify(WORD code) {
  if (!window_ || !(Style() & QZCOLORCTL_NOTIFY)) return;
  HWND parent = GetParent(window_);
  if (!parent) return;
  // Sent, not posted: the parent's handler runs before this returns, and it may call back into the
  // control.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), code), reinterpret_cast<LPARAM>(window_));
}

void CQzColorCtl::OnButtonDown(POINT point) {
  if (GetFocus() != window_) SetFocus(window_);
  const int part = HitTest(point);
  if (!part || (part == 2 && !(Style() & QZCOLORCTL_ARROW))) return;
  pressedPart_ = part;
  (part == 1 ? swatchState_ : arrowState_) |= kPressed;
  // Capture brings the moves and the release here even when the pointer has left the control.
  SetCapture(window_);
  Repaint();
}

void CQzColorCtl::OnMouseMove(POINT point) {
  const int part = HitTest(point);
  // During a press the pressed look follows the pointer: it goes when the pointer leaves the part
  // and returns with it. OnButtonUp reads that same bit, and hot states stay as they were until
  // the release.
  if (pressedPart_) {
    int& state = pressedPart_ == 1 ? swatchState_ : arrowState_;
    const int before = state;
    state = part == pressedPart_ ? (state | kPressed) : (state & ~kPressed);
    if (state != before) Repaint();
    return;
  }
  const int swatchBefore = swatchState_, arrowBefore = arrowState_;
  swatchState_ = part == 1 ? (swatchState_ | kHot) : (swatchState_ & ~kHot);
  arrowState_ = part == 2 ? (arrowState_ | kHot) : (arrowState_ & ~kHot);
  if (!tracking_) {
    // A leave request serves for one WM_MOUSELEAVE, which clears tracking_ so that the next move
    // asks again. If the request fails, the next move retries.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (swatchState_ != swatchBefore || arrowState_ != arrowBefore) Repaint();
}

void CQzColorCtl::OnButtonUp(POINT point) {
  (void)point;
  const int part = pressedPart_;
  if (!part) return;
  // Taken before the bits are cleared. A release away from the pressed part cancels the click.
  const bool onPart = ((part == 1 ? swatchState_ : arrowState_) & kPressed) != 0;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; with the part still set, that
  // handler would treat this release as a cancelled drag.
  pressedPart_ = 0;
  if (GetCapture() == window_) ReleaseCapture();
  swatchState_ &= ~kPressed;
  arrowState_ &= ~kPressed;
  Repaint();
  if (!onPart) return;
  if (part == 1)
    RunSystemDialog();
  else
    RunDropDown();
}

void CQzColorCtl::RunSystemDialog() {
  HWND top = GetAncestor(window_, GA_ROOT);
  // The earlier state is remembered so that a top-level window that was already disabled is not
  // enabled afterwards.
  const BOOL wasEnabled = top ? IsWindowEnabled(top) : FALSE;
  if (top) EnableWindow(top, FALSE);
  CQzChooseColorDlg dialog(colour_, settings_);
  const int result = dialog.Run(top);
  if (top) EnableWindow(top, wasEnabled);
  if (result == kQzChooseColorChosen && window_) {
    tQZDIBPIXEL chosen = dialog.Colour();
    // The dialog returns an opaque colour. The old alpha is carried over unless it was practically
    // zero, where keeping it would make the new choice invisible.
    if ((Style() & QZCOLORCTL_KEEPALPHA) && colour_.alpha > kVisibleAlpha) chosen.alpha = colour_.alpha;
    // The new state is in place before the notifications, so a parent that asks for the colour in
    // its handler gets the new one.
    colour_ = chosen;
    mixed_ = false;
    Notify(QZCOLORCTLN_CHANGED);
    Notify(QZCOLORCTLN_CHOSEN);
  }
  Repaint();
}

bool CQzColorCtl::IsDropWindow(HWND window) const {
  return window && dropPopup_ && (window == dropPopup_ || IsChild(dropPopup_, window));
}

INT_PTR CALLBACK CQzColorCtl::DropProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Messages that arrive before this one find no pointer and are left unhandled. Returning FALSE
    // keeps the dialog manager from setting the focus to the picker.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return FALSE;
  }
  auto* self = reinterpret_cast<CQzColorCtl*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self || message != WM_COMMAND || LOWORD(wParam) != kQzColorCtlPickerId) return FALSE;
  HWND picker = reinterpret_cast<HWND>(lParam);
  if (HIWORD(wParam) == QZCOLORPICK_CHANGED) {
    // The control's colour follows the picker while it is still open; RunDropDown restores the
    // saved one if there is no choice.
    SendMessageW(picker, QZCPM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&self->colour_));
    self->mixed_ = false;
    self->InvalidateWell();
    self->Notify(QZCOLORCTLN_CHANGED);
  } else if (HIWORD(wParam) == QZCOLORPICK_RELEASED && GetFocus() != picker) {
    // Posted so that it passes through the message queue, where DropFilter sees it and closes the
    // drop-down without a choice.
    PostMessageW(picker, WM_COMMAND, MAKEWPARAM(kQzColorCtlPickerId, QZCOLORCTLN_PICKERCLOSED), lParam);
  }
  return TRUE;
}

// Returns 1 to go on and 0 to leave the loop. A null message comes from the idle phase and just
// checks whether the drop-down has already ended.
int CQzColorCtl::DropFilter(MSG* msg, int phase, void* data) {
  auto* self = static_cast<CQzColorCtl*>(data);
  // An end may have been recorded by WindowProc, from a message sent directly past the queue, or
  // one of the windows may be gone.
  if (self->dropEndChoice_ >= 0 || !self->window_ || !IsWindow(self->dropPopup_)) return 0;
  if (!msg) return 1;
  if (phase == QZMODAL_DISPATCH || phase == QZMODAL_DIALOGMESSAGE) {
    // The other arrows, typed on the control, steer the picker.
    if (msg->message == WM_KEYDOWN && msg->hwnd == self->window_ &&
        (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT || msg->wParam == VK_DOWN))
      msg->hwnd = self->dropPicker_;
    return 1;
  }
  if (phase != QZMODAL_PEEK) return 1;
  int end = -1;     // 0 without a choice, 1 with one
  bool take = true;  // the message that ends the drop-down is removed
  switch (msg->message) {
    case WM_QUIT:
      end = 0;
      take = false;  // left for the loop outside
      break;
    case WM_CANCELMODE:
      end = 0;
      break;
    case WM_KEYDOWN:
      if (msg->wParam == VK_ESCAPE) end = 0;
      // Return accepts the colour from any window, Up just when typed on the control itself.
      if (msg->wParam == VK_RETURN || (msg->wParam == VK_UP && msg->hwnd == self->window_)) end = 1;
      break;
    // This is the posted form; a sent one goes to WindowProc. Both accept the colour and leave the
    // focus where it is.
    case QZCCM_ENDDROPDOWN:
      if (msg->hwnd == self->window_ && LOWORD(msg->wParam) == 0) {
        end = 1;
        self->restoreFocus_ = false;
      }
      break;
    case WM_COMMAND:
      if (msg->hwnd == self->dropPicker_ && HIWORD(msg->wParam) == QZCOLORCTLN_PICKERCLOSED) {
        self->Notify(QZCOLORCTLN_PICKERCLOSED);
        end = 0;
      }
      break;
    default:
      if (IsButtonDown(msg->message)) {
        if (msg->hwnd == self->window_) {
          end = 0;  // a press on the control only closes the drop-down
        } else if (!self->IsDropWindow(msg->hwnd)) {
          end = 0;
          take = false;  // the press goes on to its window
        }
      }
      break;
  }
  if (end < 0) return 1;
  if (take) {
    MSG taken;
    // The message was only peeked at, so it is removed here. Otherwise a press on the control
    // would be dispatched after closing and could open the drop-down again.
    PeekMessageW(&taken, msg->hwnd, msg->message, msg->message, PM_REMOVE);
  }
  // The notification above may have let the parent end the drop-down already; an outcome recorded
  // that way is kept.
  if (self->dropEndChoice_ < 0) self->dropEndChoice_ = end;
  return 0;
}

void CQzColorCtl::RunOwnDropLoop() {
  MSG msg;
  for (;;) {
    // Peeking without removal lets the filter judge a message while it is still in the queue, so
    // one it leaves there reaches the outer loop.
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!DropFilter(&msg, QZMODAL_PEEK, this)) return;
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        // GetMessageW has consumed WM_QUIT, so it is posted again for the loop outside.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (!DropFilter(&msg, QZMODAL_DISPATCH, this)) return;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      // Checked before sleeping: a sent message handled inside PeekMessageW may have ended the
      // drop-down without leaving anything in the queue.
      if (!DropFilter(nullptr, QZMODAL_IDLE, this)) return;
      WaitMessage();
    }
  }
}

void CQzColorCtl::RunDropDown() {
  // The nested loop dispatches messages to this same control, so a second opening has to be
  // refused while one runs.
  if (dropOpen_ || !window_) return;
  // Saved before the picker exists, since DropProc overwrites colour_ and mixed_ with every
  // change.
  const tQZDIBPIXEL opened = colour_;
  const bool openedMixed = mixed_;
  RECT anchor;
  GetWindowRect(window_, &anchor);
  MONITORINFO monitor{sizeof monitor};
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  // The work area of the control's own monitor bounds the popup, which keeps it off the taskbar.
  RECT place{};
  if (FAILED(PlacePopupNearRect(&monitor.rcWork, &anchor, kQzColorCtlDropWidth, kQzColorCtlDropHeight, &place,
                                kDropPlacements, static_cast<int>(std::size(kDropPlacements)))))
    return;
  DialogTemplateBuilder builder(kPopupStyle, WS_EX_TOOLWINDOW);
  builder.AddItem(kQzDropColorPickerClass, kQzColorCtlPickerId, kPickerStyle | (Style() & QZCOLORCTL_PICKERBITS));
  const DLGTEMPLATE* dialogTemplate = builder.Template();
  if (!dialogTemplate) return;
  // The dialog is modeless, owned by the control's top-level window; its last argument brings this
  // object to DropProc in WM_INITDIALOG.
  dropPopup_ = CreateDialogIndirectParamW(Toolkit_Instance(), dialogTemplate, GetAncestor(window_, GA_ROOT), DropProc,
                                          reinterpret_cast<LPARAM>(this));
  if (!dropPopup_) return;
  dropOpen_ = true;
  dropPicker_ = GetDlgItem(dropPopup_, kQzColorCtlPickerId);
  SetWindowPos(dropPopup_, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOACTIVATE);
  RECT client;
  GetClientRect(dropPopup_, &client);
  if (dropPicker_) {
    MoveWindow(dropPicker_, 0, 0, client.right, client.bottom, FALSE);
    SendMessageW(dropPicker_, QZCPM_SETCOLOR, 0, reinterpret_cast<LPARAM>(&colour_));
  }
  // Shown without activation, as in the SetWindowPos call above, so the keyboard focus stays on
  // the control.
  ShowWindow(dropPopup_, SW_SHOWNA);
  restoreFocus_ = true;
  // Reset before the notification: a parent that answers it by sending QZCCM_ENDDROPDOWN sets an
  // outcome that must not be overwritten.
  dropEndChoice_ = -1;
  Notify(QZCOLORCTLN_DROPPED);

  // The cast gives null without an application object, or with one of another type, and the
  // control then runs its own loop.
  if (CQzApp* application = dynamic_cast<CQzApp*>(g_pQzApp))
    application->RunModalLoop(FALSE, &CQzColorCtl::DropFilter, this, 0);
  else
    RunOwnDropLoop();
  const bool choice = dropEndChoice_ > 0;
  if (choice && dropPicker_ && IsWindow(dropPicker_)) {
    // The final colour is read from the picker once more, so an accepted drop-down does not depend
    // on an earlier change notification.
    SendMessageW(dropPicker_, QZCPM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&colour_));
    mixed_ = false;
  } else {
    colour_ = opened;
    mixed_ = openedMixed;
  }
  dropEndChoice_ = -1;
  swatchState_ &= ~kPressed;
  arrowState_ &= ~kPressed;
  // The control itself may have been destroyed while the loop ran.
  if (IsWindow(window_)) {
    // The focus moves and the parent is told while the popup still exists. dropOpen_ is still set
    // too, so a handler cannot start another drop-down from here.
    if (restoreFocus_) SetFocus(window_);
    Notify(choice ? QZCOLORCTLN_CHOSEN : QZCOLORCTLN_DISMISSED);
  }
  if (IsWindow(dropPopup_)) DestroyWindow(dropPopup_);
  dropPopup_ = dropPicker_ = nullptr;
  dropOpen_ = false;
  Repaint();
}

LRESULT CQzColorCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (CQzPaintHandler_HandleMessage(this, window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case QZCCM_SETCOLOR:
      if (lParam) SetColor(*reinterpret_cast<const tQZDIBPIXEL*>(lParam));
      return 0;
    case QZCCM_GETCOLOR:
      if (!lParam) return 0;
      GetColor(reinterpret_cast<tQZDIBPIXEL*>(lParam));
      return 1;
    case QZCCM_ENDDROPDOWN:
      if (dropOpen_ && LOWORD(wParam) == 0) {
        restoreFocus_ = false;
        // Recording the outcome is enough here: the loop leaves at its next call of DropFilter,
        // and RunDropDown does the rest.
        dropEndChoice_ = 1;
      }
      return 0;
    case WM_CANCELMODE:
      if (dropOpen_) dropEndChoice_ = 0;
      // pressedPart_ is left set on purpose for WM_CAPTURECHANGED, which then clears the pressed
      // look.
      if (pressedPart_ && GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_GETDLGCODE: {
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      // Claims Return and Down in a dialog, where Return would otherwise press the default button
      // and Down move the focus. The message pointer is null in a general query.
      if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_DOWN))
        return DLGC_WANTMESSAGE;
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_DOWN) {
        // The swatch looks pressed for as long as RunDropDown runs. The bit is cleared again
        // afterwards because an early return there would leave it set.
        swatchState_ |= kPressed;
        Repaint();
        RunDropDown();
        swatchState_ &= ~kPressed;
        Repaint();
        return 0;
      }
      if (wParam == VK_RETURN) {
        RunSystemDialog();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    // The class asks for double-clicks, so the second of two quick presses arrives under this
    // message and must act as a press.
    case WM_LBUTTONDBLCLK:
      // The coordinates are signed: under capture, a point 5 pixels left of the control arrives as
      // 0xFFFB and has to become −5, not 65531.
      OnButtonDown({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_CAPTURECHANGED:
      if (pressedPart_) {  // the drag was cancelled
        pressedPart_ = 0;
        swatchState_ &= ~kPressed;
        arrowState_ &= ~kPressed;
        Repaint();
      }
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      swatchState_ &= ~kHot;
      arrowState_ &= ~kHot;
      Repaint();
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      Repaint();
      return 0;
    case WM_KILLFOCUS:
      // Focus that moves into the drop-down still counts as the control's own, so the frame stays
      // lit while the picker is used.
      focused_ = IsDropWindow(reinterpret_cast<HWND>(wParam));
      Repaint();
      return 0;
    case WM_SIZE:
      splitX_ = SwatchRect().right;
      Repaint();
      return 0;
    case WM_CONTEXTMENU:
      // Answered here because the default handling would pass the request on to the parent.
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      // TRUE tells Windows that the cursor is set, so the arrow is not replaced.
      return TRUE;
    default:
      break;
  }
  return CQzWnd::WindowProc(window, message, wParam, lParam);
}
