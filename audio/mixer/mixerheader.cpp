// The mixer's header row: the caption, the project's recording format and a
// toolbar of five mixer commands whose labels drop, one at a time, when the
// mixer is too narrow for them; still too narrow without labels, the buttons
// go on in further rows of a taller header.
#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "kernel/text/qzprintf.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "framework/engineprefs.h"
#include "kernel/ui/qztoolbarwrap.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "ui/skinlook.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace {

constexpr UINT kHeaderToolbarId = 32700;  // not a command: the toolbar wrapper's control id
constexpr int kHeaderPadding = 4;
constexpr int kCaptionRoom = 60;  // what the caption keeps beside the toolbar

struct HeaderButton {
  UINT command;
  UINT label;             // 0 for none
  const wchar_t* glyph;   // what the button shows without its label (stands in for the skin's image)
  int image;              // the common controls' standard image, or I_IMAGENONE
};
// In the order the toolbar shows them; labels drop from dim, then insert FX, then insert bus.
constexpr HeaderButton kButtons[] = {
    {CMD_MIXER_CONFIGURE, 0, L"", STD_PROPERTIES},
    {CMD_MIXER_DOWNMIX, 0, L"Downmix", I_IMAGENONE},
    {CMD_MIXER_DIM, IDS_MIXER_DIM_LABEL, L"-20", I_IMAGENONE},
    {CMD_MIXER_ADD_FX, IDS_MIXER_INSERT_FX_LABEL, L"FX+", I_IMAGENONE},
    {CMD_INSERT_AUDIO_BUS, IDS_MIXER_INSERT_BUS_LABEL, L"Bus+", I_IMAGENONE},
};
const wchar_t* GlyphOf(UINT command) {
  for (const HeaderButton& b : kButtons)
    if (b.command == command) return b.glyph;
  return L"";
}
constexpr UINT kLabelDropOrder[] = {CMD_MIXER_DIM, CMD_MIXER_ADD_FX, CMD_INSERT_AUDIO_BUS};

HWND Toolbar(HWND wrapper) { return wrapper ? ToolbarWrapper_GetToolbar(wrapper) : nullptr; }

// The button is found by command id, not by position, because the mask lacks TBIF_BYINDEX. The
// cast only satisfies the structure; setting the text does not write to it.
void SetLabel(HWND bar, UINT command, const wchar_t* text) {
  TBBUTTONINFOW info{sizeof(info)};
  info.dwMask = TBIF_TEXT;
  info.pszText = const_cast<wchar_t*>(text);
  SendMessageW(bar, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
}

// The toolbar must recalculate first, or the size could still be that of the earlier labels.
SIZE ToolbarSize(HWND bar) {
  SIZE size{};
  SendMessageW(bar, TB_AUTOSIZE, 0, 0);
  SendMessageW(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
  return size;
}

}  // namespace

// A teardown leaves the pressed part as it is.
BOOL OutMixTop::Init(TrackMixer*, BOOL teardown) {
  if (!teardown) pressedPart = 0;
  return TRUE;
}

void OutMixTop::OnCreate(TrackMixer* pane) {
  TBBUTTON buttons[ARRAYSIZE(kButtons)] = {};
  for (size_t i = 0; i < ARRAYSIZE(kButtons); ++i) {
    buttons[i].iBitmap = kButtons[i].image;
    buttons[i].idCommand = static_cast<int>(kButtons[i].command);
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_AUTOSIZE | BTNS_BUTTON | BTNS_SHOWTEXT;
    // No text yet; Layout sets a label or glyph on every button before it measures.
    buttons[i].iString = -1;
  }
  toolbar = ToolbarWrapper_Create(pane->window, kHeaderToolbarId, buttons, ARRAYSIZE(buttons), &toolbarTooltip);
  if (HWND bar = Toolbar(toolbar)) {
    SendMessageW(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    // Makes the STD_ image indexes in kButtons valid for this toolbar.
    SendMessageW(bar, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
  }
  labelsShown = 3;
  UpdateButtons();
}

void OutMixTop::OnDestroy(TrackMixer*) {
  if (toolbar) DestroyWindow(toolbar);
  // With the handles cleared, Toolbar() answers null and UpdateButtons and Layout pass over the
  // toolbar.
  toolbar = toolbarTooltip = nullptr;
}

void OutMixTop::OnWindowChanged(TrackMixer* pane, BOOL) {
  if (toolbar && pane->window && GetParent(toolbar) != pane->window) ToolbarWrapper_SetParent(&toolbar, &toolbarTooltip, pane->window);
}

// The check marks are read afresh from the preference and the mixer window; the header keeps no
// copy that could go stale.
void OutMixTop::UpdateButtons() {
  HWND bar = Toolbar(toolbar);
  if (!bar) return;
  SendMessageW(bar, TB_ENABLEBUTTON, CMD_INSERT_AUDIO_BUS, TRUE);
  SendMessageW(bar, TB_ENABLEBUTTON, CMD_MIXER_ADD_FX, TRUE);
  SendMessageW(bar, TB_CHECKBUTTON, CMD_MIXER_DIM, g_enginePrefs.dimMixerOutput ? TRUE : FALSE);
  SendMessageW(bar, TB_CHECKBUTTON, CMD_MIXER_DOWNMIX, MixerWindow_IsDownmixOn() ? TRUE : FALSE);
}

void OutMixTop_UpdateButtons(OutMix* pane) {
  if (pane) pane->header.UpdateButtons();
}

// Takes the header's band off the top of the remaining rectangle. The toolbar is measured first,
// because its rows can raise the height; then the band is set, the toolbar goes to the right and
// the caption gets what is left.
void OutMixTop::Layout(TrackMixer* pane, RECT* remaining) {
  HWND bar = Toolbar(toolbar);
  const int fontHeight = QzGetUIFontTextHeight(100, L"Ag");
  int height = fontHeight + 2 * kHeaderPadding + 2;
  SIZE barSize{};
  if (bar) {
    UpdateButtons();
    // Hidden while labels and rows change. The SetWindowPos at the end shows it again, but not
    // when the height came out as 0.
    ShowWindow(toolbar, SW_HIDE);
    // All labels come back before each measurement, so widening the mixer restores those dropped
    // earlier.
    for (const HeaderButton& b : kButtons)
      SetLabel(bar, b.command, b.label ? Mixer_Text(b.label) : b.glyph);
    const int available = remaining->right - remaining->left - 2 * kHeaderPadding;
    QzToolbar_WrapTo(bar, INT_MAX);  // one row to measure
    barSize = ToolbarSize(bar);
    labelsShown = 3;
    // Stops at the first width that fits. With 400 available the limit is 340: a 390 wide toolbar
    // that shrinks to 350 without the dim label loses the insert FX label too, and keeps insert
    // bus if it then fits.
    for (UINT command : kLabelDropOrder) {
      if (barSize.cx <= available - kCaptionRoom || labelsShown == 0) break;
      SetLabel(bar, command, GlyphOf(command));
      --labelsShown;
      barSize = ToolbarSize(bar);
    }
    if (barSize.cx > available - kCaptionRoom) {
      // Rows beside the caption's room; a column too narrow for that gives
      // the toolbar the whole width.
      const int beside = available - kCaptionRoom;
      // The switch comes at 120 available: 130 leaves 70 beside the caption and wraps to 70, while
      // 100 would leave only 40 and wraps to the full 100.
      const QzToolbarRows rows = QzToolbar_WrapTo(bar, beside >= kCaptionRoom ? beside : available);
      barSize = SIZE{std::min(rows.width, std::max(0, available)), rows.height};
    }
    height = std::max<int>(height, barSize.cy + 2 * kHeaderPadding);
  }
  // Never taller than the space left, so the top handed on does not pass the bottom.
  height = std::min<int>(height, std::max<int>(0, remaining->bottom - remaining->top));
  SetBand(remaining->left, remaining->top, remaining->right - remaining->left, height);
  // Needs SetBand first, as do the rectangles below, which are computed from the band's edges.
  remaining->top = bottom;
  // Right-aligned and centred vertically: in a band from 0 to 400, a toolbar 150 wide spans 246 to
  // 396 and the caption ends at 242. Without a toolbar the size is 0 and the caption gets nearly
  // the whole width.
  toolbarRect = RECT{std::max<LONG>(left, right - kHeaderPadding - barSize.cx), top + (height - barSize.cy) / 2,
                     right - kHeaderPadding, top + (height - barSize.cy) / 2 + barSize.cy};
  caption = RECT{left + kHeaderPadding, top, toolbarRect.left - kHeaderPadding, bottom};
  if (toolbar && height > 0) {
    SetWindowPos(toolbar, nullptr, toolbarRect.left, toolbarRect.top, toolbarRect.right - toolbarRect.left,
                 toolbarRect.bottom - toolbarRect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  (void)pane;
}

// Forgets the strip hit before, so that none stays marked while the pointer is on the header.
uint32_t OutMixTop::HitTest(TrackMixer* pane, int, int) {
  static_cast<OutMix*>(pane)->hitStrip = -1;
  return 0;
}

LRESULT OutMixTop::OnDrop(TrackMixer* pane, const MixerDropItems* items, int x, int y, int phase) {
  // A drop on the header makes a new assignable effect, as one on the empty pane.
  auto* mixer = static_cast<OutMix*>(pane);
  mixer->hitStrip = -1;
  // The real x is replaced by one just past the content's right edge, where no strip lies. The
  // qualified name calls OutMix's own version directly, without virtual dispatch.
  return mixer->OutMix::OnDrop(pane, items, mixer->content.right + 1, y, phase) + 0 * x;
}

LRESULT OutMixTop::OnMouse(TrackMixer* pane, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_RBUTTONDOWN:
      rightPressed = TRUE;
      // Capture brings the release here even when the pointer has left the window.
      SetCapture(pane->window);
      return 0;
    case WM_RBUTTONUP:
      // A release without a press on the header opens no menu.
      if (rightPressed) {
        rightPressed = FALSE;
        // Let go before the menu opens, since the menu needs the mouse itself.
        if (GetCapture() == pane->window) ReleaseCapture();
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(pane->window, &at);
        pane->ShowContextMenu(at.x, at.y, kRowContent, FALSE);
      }
      return 0;
    case WM_CONTEXTMENU:
      static_cast<OutMix*>(pane)->ShowPaneMenu();
      return 0;
    case WM_LBUTTONDOWN:
      pane->mouseState = 1;
      return 0;
    case WM_LBUTTONUP:
      pane->mouseState = 0;
      return 0;
    // Drops every press in progress, so a later button release can't act on one that was
    // cancelled.
    case WM_CANCELMODE:
      pressedPart = 0;
      rightPressed = FALSE;
      pane->mouseState = 0;
      if (GetCapture() == pane->window) ReleaseCapture();
      InvalidateRect(pane->window, nullptr, FALSE);
      return 0;
    default:
      return 0;
  }
}

void OutMixTop::Paint(TrackMixer* pane, HDC dc, const RECT* rect) {
  RECT band = Rect(), meet{};
  if (!IntersectRect(&meet, &band, rect)) return;
  FillRect(dc, &band, Skin_GetBrush(QZSKINCOLOR_FACE));
  RECT line = {band.left, band.bottom - 1, band.right, band.bottom};
  FillRect(dc, &line, Skin_GetBrush(QZSKINCOLOR_SHADOW));
  const int mode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(104));
  wchar_t title[96];
  QzPrintF(title, L"%s: ", Mixer_Text(IDS_MIXER_CAPTION));
  RECT r = caption;
  SIZE titleSize{};
  GetTextExtentPoint32W(dc, title, lstrlenW(title), &titleSize);
  // The title is drawn whole or not at all; without it the format starts at the caption's left
  // edge.
  if (titleSize.cx <= r.right - r.left) {
    DrawTextW(dc, title, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    r.left += titleSize.cx;
  }
  // The font must be selected before measuring, as the extent depends on it.
  SelectObject(dc, QzGetUIFont(100));
  SIZE formatSize{};
  GetTextExtentPoint32W(dc, format, lstrlenW(format), &formatSize);
  // With 140 left after the title, a format 150 wide gives way to the short one, which ends in an
  // ellipsis if it is too wide as well.
  const wchar_t* text = formatSize.cx <= r.right - r.left ? format : shortFormat;
  DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  SetBkMode(dc, mode);
  (void)pane;
}
