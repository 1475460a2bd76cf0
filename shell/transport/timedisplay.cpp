#include "shell/transport/timedisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

#include "audio/transportview.h"
#include "framework/application.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzmetric.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzuifont.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docksnap.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/jobs/helptopic.h"
#include "shell/jobs/statusbar.h"
#include "skins/skinbitmaps.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/headers/tracklisttimedisplay.h"
#include "ui/controls/colorpicker.h"
#include "ui/skinlook.h"

namespace {

constexpr COLORREF kWrongFormatBackground = RGB(255, 0, 0);
constexpr COLORREF kWrongFormatText = RGB(0, 0, 0);
constexpr int kMargin = 8;                  // left of the text (and the vertical text's end)
constexpr int kWideGlyphWidth = 20;         // wider characters than this are wide glyphs
constexpr int kLabelFontTall = 100, kLabelFontShort = 110;
constexpr int kTallPane = 100;              // pixels: a pane this high labels in the normal UI font
constexpr int kCompactFonts[] = {129, 104, 110};
constexpr LONG kTurnedText = -900;          // tenths of a degree: the vertical layout's text
constexpr RECT kDefaultFloat = {200, 200, 520, 300};
constexpr int kSkinIndexMask = 0xFFFF;

constexpr wchar_t kSettingsKey[] = L"TimeDisplay";

TimeDisplayPane* g_pane = nullptr;
HQZMETRIC g_settings = nullptr;
// Where the window stood when it last closed: docked into a column, attached
// to the frame or floating (no rectangle: never opened).
DockPlacementRecord g_placement = {};
// A window set's opening that came before the start step (at the frame's
// creation): the start step opens the window there.
DockPlacementRecord g_pending = {};
bool g_pendingOpen = false;
DockWindow* g_tool = nullptr;  // the pane's tool window while it is open
bool g_started = false;

bool Placed(const DockPlacementRecord& r) { return r.right > r.left && r.bottom > r.top; }

BYTE ToByte(float v) { return BYTE(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Without an installed chooser the program's colour picker asks the user,
// telling the pane of each colour tried.
struct PickerPreview {
  ITimeDisplayColorChooser::Preview preview;
  void* context;
};

COLORREF ToColorRef(const tQZDIBPIXEL& c) { return RGB(ToByte(c.red), ToByte(c.green), ToByte(c.blue)); }

void OnPickerChange(void* context, tQZDIBPIXEL colour) {
  auto* p = static_cast<PickerPreview*>(context);
  if (p->preview) p->preview(p->context, ToColorRef(colour));
}

class ProgramColorChooser final : public ITimeDisplayColorChooser {
 public:
  bool Choose(HWND owner, UINT title, COLORREF* colour, Preview preview, void* context) override {
    tQZDIBPIXEL pixel = {GetBValue(*colour) / 255.0f, GetGValue(*colour) / 255.0f, GetRValue(*colour) / 255.0f, 1.0f};
    PickerPreview live{preview, context};
    if (ColorPicker_DoModal(owner, &pixel, &live, &OnPickerChange, title, QZCOLORPICKER_NOALPHA) != 0) return false;
    *colour = ToColorRef(pixel);
    return true;
  }
};
QzService<ITimeDisplayColorChooser, ProgramColorChooser> g_chooser;

void FreeGdi(TimeDisplayPane* pane) {
  if (pane->memoryDc) {
    if (pane->savedBitmap) SelectObject(pane->memoryDc, pane->savedBitmap);
    DeleteDC(pane->memoryDc);
  }
  if (pane->memoryBitmap) DeleteObject(pane->memoryBitmap);
  if (pane->bigFont) DeleteObject(pane->bigFont);
  pane->memoryDc = nullptr;
  pane->memoryBitmap = nullptr;
  pane->savedBitmap = nullptr;
  pane->bigFont = nullptr;
}

// Status and time text made afresh into the pane.
void UpdateTexts(TimeDisplayPane* pane) {
  TimeDisplay_FormatStatus(pane);
  TimeDisplay_FormatTime(pane, pane->timeText, kTimeDisplayTextChars);
  pane->textLength = int32_t(wcslen(pane->timeText));
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The main timeline's strip, whose track list draws the pane while it has no window.
TrackViewContext* MainView() {
  FrameContext* frame = Frame_GetContext();
  return frame && frame->timeline ? frame->timeline->ctx : nullptr;
}

void InvalidateTimeline() {
  if (TrackViewContext* view = MainView())
    if (view->window) InvalidateRect(view->window, nullptr, FALSE);
}

// The label line: the label and the status after it, the rest of the line
// filled; returns the line's height.
int PaintLabel(TimeDisplayPane* pane, HDC dc, const RECT& rect, COLORREF background) {
  if (!pane->label[0]) return 0;
  const int height = rect.bottom - rect.top;
  SelectObject(dc, QzGetUIFont(height >= kTallPane ? kLabelFontTall : kLabelFontShort));
  wchar_t line[kTimeDisplayLabelChars + kTimeDisplayTextChars + 2];
  swprintf(line, std::size(line), L"%ls %ls", pane->label, pane->statusText);
  SIZE size{};
  const int n = int(wcslen(line));
  GetTextExtentPoint32W(dc, line, n, &size);
  const RECT lineRect = {rect.left, rect.top, rect.right, std::min<LONG>(rect.top + size.cy, rect.bottom)};
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetBkColor(dc, background);
  ExtTextOutW(dc, rect.left, rect.top, ETO_OPAQUE | ETO_CLIPPED, &lineRect, line, UINT(n), nullptr);
  return lineRect.bottom - lineRect.top;
}

// The time in the first UI font it fits, right-aligned one average character
// from the right edge; only the background when it fits none.
void PaintCompactTime(TimeDisplayPane* pane, HDC dc, const RECT& area) {
  for (int id : kCompactFonts) {
    SelectObject(dc, QzGetUIFont(id));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE size{};
    GetTextExtentPoint32W(dc, pane->timeText, pane->textLength, &size);
    if (size.cx + 2 * metrics.tmAveCharWidth > area.right - area.left) continue;
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    const int y = area.top + (area.bottom - area.top + size.cy) / 2;
    ExtTextOutW(dc, area.right - metrics.tmAveCharWidth, y, ETO_OPAQUE | ETO_CLIPPED, &area, pane->timeText,
                UINT(pane->textLength), nullptr);
    return;
  }
  Fill(dc, area, GetBkColor(dc));
}

void PaintBigTime(TimeDisplayPane* pane, HDC dc, const RECT& area) {
  SelectObject(dc, pane->bigFont);
  SetTextAlign(dc, pane->vertical ? (TA_BOTTOM | TA_RIGHT) : (TA_BOTTOM | TA_LEFT));
  ExtTextOutW(dc, pane->origin.x, pane->origin.y, ETO_OPAQUE | ETO_CLIPPED, &area, pane->timeText,
              UINT(pane->textLength), nullptr);
}

void PaintWindow(TimeDisplayPane* pane, HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  TimeDisplay_Layout(pane, client);
  const bool offscreen = g_timeDisplayPrefs.paintOffscreen != 0;
  // Objects made for this paint alone are freed again after it.
  const bool madeHere = offscreen && !pane->memoryDc;
  if (madeHere) {
    pane->memoryDc = CreateCompatibleDC(dc);
    pane->memoryBitmap = pane->memoryDc ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
    pane->savedBitmap = pane->memoryBitmap ? SelectObject(pane->memoryDc, pane->memoryBitmap) : nullptr;
  }
  if (offscreen && pane->memoryDc && pane->memoryBitmap) {
    TimeDisplay_Paint(pane, pane->memoryDc, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, pane->memoryDc, 0, 0, SRCCOPY);
  } else {
    TimeDisplay_Paint(pane, dc, client);
  }
  if (madeHere) {
    if (pane->savedBitmap) SelectObject(pane->memoryDc, pane->savedBitmap);
    if (pane->memoryDc) DeleteDC(pane->memoryDc);
    if (pane->memoryBitmap) DeleteObject(pane->memoryBitmap);
    pane->memoryDc = nullptr;
    pane->memoryBitmap = nullptr;
    pane->savedBitmap = nullptr;
  }
  EndPaint(window, &ps);
}

LRESULT ClientHandler(DockWindow* tool, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pane = static_cast<TimeDisplayPane*>(tool->clientData);
  if (!pane) return DefWindowProcW(client, message, wParam, lParam);
  return TimeDisplay_WndProc(pane, client, message, wParam, lParam);
}

// The track list's docked display: the pane while it has no window.
class DockedDisplay final : public ITrackListTimeDisplay {
 public:
  BOOL IsDocked() override { return g_pane && !g_pane->window ? TRUE : FALSE; }
  void Paint(HDC dc, const RECT* rect) override {
    if (g_pane && dc && rect) TimeDisplay_Paint(g_pane, dc, *rect);
  }
  // Dragged out by its grip: the window follows the pointer from the strip.
  void Undock(const RECT* screen, POINT grabbed) override { TimeDisplay_Float(screen, &grabbed); }
  void ContextMenu(HWND owner, POINT screen) override {
    if (g_pane) TimeDisplay_ContextMenu(g_pane, owner, screen);
  }
};
DockedDisplay g_dockedDisplay;

void OnRefreshMasks(void*, const RefreshMasks&) {
  if (g_pane) TimeDisplay_OnChangeMasks(g_pane);
}

// The transport keeps the pane up to date while the display's step has run.
class TransportRefresh final : public ITransportTimeDisplay {
 public:
  void Refresh(BOOL force) override {
    if (g_started) TimeDisplay_Refresh(force);
  }
};
TransportRefresh g_transportRefresh;

// The pane's window inside a new floating tool window at the screen rectangle.
bool OpenWindow(const RECT& screen) {
  FrameContext* frame = Frame_GetContext();
  if (!frame || !frame->docks || !g_pane) return false;
  const wchar_t* title = QzGetString(nullptr, kStringTimeDisplayTitle);
  DockWindow* tool = DockWindow_CreateWithFlags(frame->docks, kDockKindTimeDisplay, title && *title ? title : L"Time",
                                                screen, DOCKF_ALLOWED | DOCKF_CLIENT_CHILD);
  if (!tool || !tool->client) {
    if (tool && tool->window) DestroyWindow(tool->window);
    return false;
  }
  g_tool = tool;
  tool->clientData = g_pane;
  tool->clientHandler = &ClientHandler;
  g_pane->window = tool->client;
  g_pane->layout = RECT{};
  g_pane->textCurrent = false;
  InvalidateRect(tool->client, nullptr, FALSE);
  InvalidateTimeline();  // the track list's top strip no longer holds it
  return true;
}

// The rectangle a record floats at (screen coordinates); a docked or attached
// record's own rectangle is its area's or the frame's, so it starts at the
// default place before it docks.
RECT FloatingRect(const DockPlacementRecord& r) {
  const bool floating = (r.flags & DOCKF_ATTACHED) == 0;
  const int width = r.floatWidth > 0 ? r.floatWidth : kDefaultFloat.right - kDefaultFloat.left;
  const int height = r.floatHeight > 0 ? r.floatHeight : kDefaultFloat.bottom - kDefaultFloat.top;
  if (floating && r.right > r.left && r.bottom > r.top) return RECT{r.left, r.top, r.right, r.bottom};
  RECT at = {kDefaultFloat.left, kDefaultFloat.top, kDefaultFloat.left + width, kDefaultFloat.top + height};
  if (FrameContext* frame = Frame_GetContext(); frame && frame->frame) {
    RECT frameRect{};
    GetWindowRect(frame->frame, &frameRect);
    OffsetRect(&at, frameRect.left, frameRect.top);
  }
  return at;
}

// Opens the window (when it has none) and puts it where the record says.
bool OpenPlaced(const DockPlacementRecord& where) {
  if (!g_pane->window && !OpenWindow(FloatingRect(where))) return false;
  if (g_tool && Placed(where)) DockWindow_ApplyPlacement(g_tool, where, nullptr);
  return true;
}

bool EnsurePane() {
  if (g_pane) return true;
  g_pane = new (std::nothrow) TimeDisplayPane;
  if (!g_pane) return false;
  // From a different starting value, so that the stored mode applies.
  const int32_t mode = std::clamp<int32_t>(g_timeDisplayPrefs.mode, 0, kTimeDisplayModeCount - 1);
  TimeDisplay_SetMode(g_pane, mode);
  return true;
}

void FreePane() {
  if (!g_pane) return;
  FreeGdi(g_pane);
  delete g_pane;
  g_pane = nullptr;
}

}  // namespace

COLORREF TimeDisplay_ResolveColor(COLORREF preference) {
  return (preference & kTimeDisplaySkinColor) ? Skin_GetColor(int(preference & kSkinIndexMask)) : preference;
}

TimeDisplayPane* TimeDisplay_GetPane() { return g_pane; }

const wchar_t* TimeDisplay_FontFace() {
  if (g_skinBitmaps.hasTimeFontFace && g_skinBitmaps.timeFontFace[0]) return g_skinBitmaps.timeFontFace;
  return g_timeDisplayPrefs.font;
}

HWND TimeDisplay_GetWindow() { return g_pane && g_pane->window && g_tool ? g_tool->window : nullptr; }

void TimeDisplay_Layout(TimeDisplayPane* pane, const RECT& rect) {
  if (!pane || EqualRect(&rect, &pane->layout)) return;
  int chars = TimeDisplay_LayoutChars(pane);
  FreeGdi(pane);
  pane->layout = rect;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!pane->window || pane->compact || w <= 0 || h <= 0) return;
  chars += 1;
  pane->wideGlyphs = w / chars > kWideGlyphWidth;
  LOGFONTW font{};
  wcsncpy(font.lfFaceName, TimeDisplay_FontFace(), LF_FACESIZE - 1);
  pane->vertical = w < h;
  if (!pane->vertical) {
    int height = h, width = (w - kMargin) / chars;
    if (h >= 2 * width) height = 2 * width;
    width = std::min(width, height / 2);
    font.lfHeight = height;
    font.lfWidth = width;
    pane->origin = POINT{rect.left + kMargin, rect.top + (h + height) / 2};
  } else {
    int height = w, width = (h - kMargin) / chars;
    if (w >= 2 * width) height = 2 * width;
    width = std::min(width, height / 2);
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = font.lfOrientation = kTurnedText;
    pane->origin = POINT{rect.left + (w - height) / 2, rect.top + h - width / 2};
  }
  pane->bigFont = CreateFontIndirectW(&font);
  if (!g_timeDisplayPrefs.paintOffscreen) return;
  HDC windowDc = GetDC(pane->window);
  pane->memoryDc = windowDc ? CreateCompatibleDC(windowDc) : nullptr;
  pane->memoryBitmap = windowDc ? CreateCompatibleBitmap(windowDc, w, h) : nullptr;
  if (windowDc) ReleaseDC(pane->window, windowDc);
  if (!pane->memoryDc || !pane->memoryBitmap) {
    if (pane->memoryDc) DeleteDC(pane->memoryDc);
    if (pane->memoryBitmap) DeleteObject(pane->memoryBitmap);
    pane->memoryDc = nullptr;
    pane->memoryBitmap = nullptr;
    return;
  }
  pane->savedBitmap = SelectObject(pane->memoryDc, pane->memoryBitmap);
}

void TimeDisplay_Paint(TimeDisplayPane* pane, HDC dc, const RECT& rect) {
  if (!pane || !dc) return;
  if (!pane->textCurrent) UpdateTexts(pane);
  pane->textCurrent = false;
  COLORREF text = TimeDisplay_ResolveColor(g_timeDisplayPrefs.textColor);
  COLORREF background = TimeDisplay_ResolveColor(g_timeDisplayPrefs.backgroundColor);
  if (pane->mode == kTimeDisplayTimeCodeIn && (pane->status & kTimeDisplayStatusWrongFormat)) {
    background = kWrongFormatBackground;
    text = kWrongFormatText;
  }
  const int savedDc = SaveDC(dc);
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  RECT area = rect;
  area.top += PaintLabel(pane, dc, rect, background);
  SetBkColor(dc, background);
  const bool big = pane->window && !pane->compact && pane->bigFont;
  if (big) PaintBigTime(pane, dc, area);
  else PaintCompactTime(pane, dc, area);
  RestoreDC(dc, savedDc);
}

LRESULT TimeDisplay_WndProc(TimeDisplayPane* pane, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      TimeDisplay_SavePlacement();
      FreeGdi(pane);
      pane->layout = RECT{};
      if (pane->window == window) pane->window = nullptr;
      g_tool = nullptr;
      InvalidateTimeline();  // the track list draws the pane again
      return 0;
    case WM_SIZE:
      TimeDisplay_Layout(pane, RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      PaintWindow(pane, window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_HELP:
      // The display's own topic, for What's This on it and F1 in it.
      if (const auto* info = reinterpret_cast<const HELPINFO*>(lParam); !info || info->iContextType != HELPINFO_WINDOW) break;
      QzHelp_ContextHelp(1, window, kTimeDisplayHelpId, kHelpContextTopic, 0);
      return TRUE;
    // The text is the time shown, for screen readers and other programs.
    case WM_GETTEXTLENGTH:
      return pane->textLength;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<wchar_t*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const size_t copied = std::min<size_t>(size_t(pane->textLength), size_t(wParam) - 1);
      wmemcpy(buffer, pane->timeText, copied);
      buffer[copied] = 0;
      return LRESULT(copied);
    }
    case WM_CONTEXTMENU: {
      POINT at = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      if (lParam == -1) {  // from the keyboard
        at = POINT{2, 2};
        ClientToScreen(window, &at);
      }
      TimeDisplay_ContextMenu(pane, window, at);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int TimeDisplay_Refresh(BOOL force) {
  StatusBar_UpdateRecordTime(TRUE);  // at most every few seconds
  TimeDisplayPane* pane = g_pane;
  if (!pane) return 0;
  wchar_t text[kTimeDisplayTextChars];
  TimeDisplay_FormatTime(pane, text, kTimeDisplayTextChars);
  TimeDisplay_FormatStatus(pane);
  if (!force && wcscmp(text, pane->timeText) == 0 && pane->mode == kTimeDisplayPosition) return 0;
  if (!pane->window) {
    // Drawn by the track list's top strip.
    wcscpy(pane->timeText, text);
    pane->textLength = int32_t(wcslen(text));
    pane->textCurrent = true;
    if (TrackViewContext* view = MainView()) TrackList_PaintTimeDisplay(view, nullptr);
    return 1;
  }
  if (g_timeDisplayPrefs.lazyPaint) {
    InvalidateRect(pane->window, nullptr, FALSE);  // the text is made again when it paints
    return 1;
  }
  wcscpy(pane->timeText, text);
  pane->textLength = int32_t(wcslen(text));
  pane->textCurrent = true;
  RedrawWindow(pane->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return 1;
}

void TimeDisplay_OnChangeMasks(TimeDisplayPane* pane) {
  if (!pane) return;
  UpdateTexts(pane);
  pane->widthChars = TimeDisplay_WidthChars(pane);
  const RECT stored = pane->layout;
  pane->layout = RECT{};
  TimeDisplay_Layout(pane, stored);
  if (pane->window) InvalidateRect(pane->window, nullptr, FALSE);
}

HMENU TimeDisplay_BuildMenu(const TimeDisplayPane* pane) {
  HMENU menu = pane ? CreatePopupMenu() : nullptr;
  if (!menu) return nullptr;
  static const wchar_t* const kModeNames[kTimeDisplayModeCount] = {L"&Time", L"MTC &Input", L"MTC &Output",
                                                                   L"MIDI &Clock Output"};
  for (int32_t m = 0; m < kTimeDisplayModeCount; ++m)
    AppendMenuW(menu, MF_STRING | (pane->mode == m ? MF_CHECKED : 0), kTimeDisplayCommandMode + UINT(m), kModeNames[m]);
  // The main timeline's format menu: the formats, the current one checked,
  // and the time at the cursor; only the position is shown in them.
  if (TrackViewContext* view = MainView())
    if (HMENU formats = TimeRuler_CreateFormatMenu(view))
      AppendMenuW(menu, MF_POPUP | (pane->mode != kTimeDisplayPosition ? MF_GRAYED : 0),
                  reinterpret_cast<UINT_PTR>(formats), L"Time &Format");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const bool skinText = (g_timeDisplayPrefs.textColor & kTimeDisplaySkinColor) != 0;
  const bool skinBackground = (g_timeDisplayPrefs.backgroundColor & kTimeDisplaySkinColor) != 0;
  AppendMenuW(menu, MF_STRING | (skinText ? MF_CHECKED : 0), kTimeDisplayCommandDefaultText, L"&Default Text Color");
  AppendMenuW(menu, MF_STRING | (skinText ? 0 : MF_CHECKED), kTimeDisplayCommandChooseText, L"Te&xt Color...");
  AppendMenuW(menu, MF_STRING | (skinBackground ? MF_CHECKED : 0), kTimeDisplayCommandDefaultBackground,
              L"Default Bac&kground Color");
  AppendMenuW(menu, MF_STRING | (skinBackground ? 0 : MF_CHECKED), kTimeDisplayCommandChooseBackground,
              L"&Background Color...");
  // The modes, and each colour's two items, are choices of one: their checks are bullets.
  MENUITEMINFOW radio{sizeof(radio)};
  radio.fMask = MIIM_FTYPE;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetSubMenu(menu, i) || !GetMenuItemInfoW(menu, UINT(i), TRUE, &radio) || (radio.fType & MFT_SEPARATOR)) continue;
    radio.fType |= MFT_RADIOCHECK;
    SetMenuItemInfoW(menu, UINT(i), TRUE, &radio);
  }
  return menu;
}

void TimeDisplay_ContextMenu(TimeDisplayPane* pane, HWND owner, POINT screen) {
  HMENU menu = TimeDisplay_BuildMenu(pane);
  if (!menu) return;
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                          owner, nullptr));
  DestroyMenu(menu);
  if (chosen) TimeDisplay_OnCommand(pane, chosen);
}

BOOL TimeDisplay_OnCommand(TimeDisplayPane* pane, UINT command) {
  if (!pane) return FALSE;
  if (command >= kTimeDisplayCommandMode && command < kTimeDisplayCommandMode + kTimeDisplayModeCount) {
    const int32_t mode = int32_t(command - kTimeDisplayCommandMode);
    TimeDisplay_SetMode(pane, mode);
    g_timeDisplayPrefs.mode = mode;
  } else if (command == kTimeDisplayCommandDefaultText) {
    g_timeDisplayPrefs.textColor = kTimeDisplayDefaultTextSkinColor;
  } else if (command == kTimeDisplayCommandDefaultBackground) {
    g_timeDisplayPrefs.backgroundColor = kTimeDisplayDefaultBackgroundSkinColor;
  } else if (command == kTimeDisplayCommandChooseText || command == kTimeDisplayCommandChooseBackground) {
    TimeDisplay_ChooseColor(pane, command == kTimeDisplayCommandChooseBackground);
    return TRUE;
  } else if ((command >= kCmdRulerFormatFirst && command <= kCmdRulerFormatLast) || command == kCmdSetTimeAtCursor) {
    // The format commands are the main timeline's rulers'.
    TrackViewContext* view = MainView();
    if (!view) return FALSE;
    TimelineRulers_OnCommand(view, command);
    TimeDisplay_OnChangeMasks(pane);
    return TRUE;
  } else {
    return FALSE;
  }
  pane->textCurrent = false;
  if (pane->window) InvalidateRect(pane->window, nullptr, FALSE);
  else InvalidateTimeline();
  return TRUE;
}

void TimeDisplay_InstallColorChooser(ITimeDisplayColorChooser* chooser) { g_chooser.Install(chooser); }

namespace {

struct ColorChoice {
  TimeDisplayPane* pane;
  COLORREF* stored;
};

void ShowColor(TimeDisplayPane* pane, COLORREF* stored, COLORREF colour) {
  *stored = colour;
  pane->textCurrent = false;
  if (pane->window) {
    InvalidateRect(pane->window, nullptr, FALSE);
    UpdateWindow(pane->window);
  } else {
    InvalidateTimeline();
  }
}

// A colour tried in the chooser is stored and drawn at once.
void PreviewColor(void* context, COLORREF colour) {
  auto* choice = static_cast<ColorChoice*>(context);
  ShowColor(choice->pane, choice->stored, colour & 0x00FFFFFF);
}

}  // namespace

HRESULT TimeDisplay_ChooseColor(TimeDisplayPane* pane, BOOL background) {
  if (!pane) return E_POINTER;
  COLORREF& stored = background ? g_timeDisplayPrefs.backgroundColor : g_timeDisplayPrefs.textColor;
  const COLORREF before = stored;
  COLORREF colour = TimeDisplay_ResolveColor(stored);
  HWND owner = g_tool && g_tool->window ? g_tool->window : Frame_GetWindow();
  ColorChoice choice{pane, &stored};
  if (!g_chooser->Choose(owner, background ? kStringChooseBackgroundTitle : kStringChooseTextTitle, &colour,
                         &PreviewColor, &choice)) {
    if (stored != before) ShowColor(pane, &stored, before);  // a cancel takes the tried colours back
    return S_FALSE;
  }
  ShowColor(pane, &stored, colour & 0x00FFFFFF);  // an RGB, no longer a skin colour
  return S_OK;
}

int TimeDisplay_Toggle(BOOL destroy, BOOL createOnly) {
  FrameContext* frame = Frame_GetContext();
  if (!frame) return 0;
  if (destroy && createOnly) {
    if (g_pane && g_pane->window && g_tool) DestroyWindow(g_tool->window);
    FreePane();
    InvalidateTimeline();
    return 0;
  }
  if (!EnsurePane()) return 0;
  if (createOnly) return 1;
  if (!g_pane->window) {
    // Where it stood when it last closed: docked, attached or floating.
    if (Placed(g_placement)) return OpenPlaced(g_placement) ? 1 : 0;
    return OpenWindow(FloatingRect(DockPlacementRecord{})) ? 1 : 0;
  }
  if (destroy) {
    if (g_tool) DestroyWindow(g_tool->window);
    return 0;
  }
  if (g_tool) SetActiveWindow(g_tool->window);
  return 1;
}

int TimeDisplay_Float(const RECT* screen, const POINT* dragFrom) {
  if (!screen || !Frame_GetContext() || !EnsurePane()) return 0;
  if (g_pane->window && g_tool) DestroyWindow(g_tool->window);
  if (!OpenWindow(*screen)) return 0;
  if (g_tool) {
    // The rectangle is the display's: the window's frame and caption go around it.
    RECT outer = *screen;
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongW(g_tool->window, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongW(g_tool->window, GWL_EXSTYLE)));
    SetWindowPos(g_tool->window, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (dragFrom && g_tool) DockWindow_BeginDrag(g_tool, *dragFrom);
  return 1;
}

void TimeDisplay_SavePlacement() {
  if (!g_tool || !g_tool->window || !IsWindow(g_tool->window)) return;
  const DockPlacementRecord record = DockWindow_CapturePlacement(g_tool);
  if (!Placed(record)) return;
  g_placement = record;
  if (g_appState.applicationKey) DockWindow_SavePlacement(g_tool, kTimeDisplayPlacementMetric);
}

void TimeDisplay_OnCreate() {
  DockPlacementRecord record{};
  uint8_t bytes[sizeof record + 1];
  DWORD size = sizeof bytes;
  if (g_appState.applicationKey &&
      SUCCEEDED(QzGetMetricBinary(g_appState.applicationKey, kTimeDisplayPlacementMetric, bytes, &size)) &&
      size == sizeof record) {
    std::memcpy(&record, bytes, sizeof record);
    if (Placed(record)) g_placement = record;
  }
}

int TimeDisplay_Place(BOOL open, const DockPlacementRecord& where) {
  if (!g_started) {
    // Before the start step the preferences are not read: it opens the window.
    g_pendingOpen = open != FALSE;
    g_pending = where;
    return 1;
  }
  if (!open) {
    if (g_tool && g_tool->window) SendMessageW(g_tool->window, WM_CLOSE, 0, 0);
    return 1;
  }
  if (!Frame_GetContext() || !EnsurePane()) return 0;
  return OpenPlaced(where) ? 1 : 0;
}

BOOL TimeDisplay_GetPlacement(DockPlacementRecord* out) {
  if (!out) return FALSE;
  if (g_tool && g_tool->window && g_pane && g_pane->window) {
    *out = DockWindow_CapturePlacement(g_tool);
    return TRUE;
  }
  if (!g_started && g_pendingOpen) {
    *out = g_pending;
    return TRUE;
  }
  return FALSE;
}

ITransportTimeDisplay* TimeDisplay_TransportSink() { return &g_transportRefresh; }
ITrackListTimeDisplay* TimeDisplay_TrackListSink() { return &g_dockedDisplay; }

HRESULT TimeDisplay_Start() {
  if (g_started) return S_OK;
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &OnRefreshMasks, nullptr);
  if (FAILED(hr)) return hr;
  if (HQZMETRIC app = g_pQzApp ? g_pQzApp->SettingsKey() : nullptr)
    if (FAILED(QzMetric_OpenSubKey(app, kSettingsKey, &g_settings))) g_settings = nullptr;
  TimeDisplayPrefs_Load(g_settings);
  TimeDisplay_OnCreate();
  // The pane is there from the start, docked into the track list's top strip.
  if (!EnsurePane()) return E_OUTOFMEMORY;
  g_started = true;
  // The window the stored window set holds opens where the set had it.
  if (g_pendingOpen) {
    g_pendingOpen = false;
    OpenPlaced(g_pending);
  }
  return S_OK;
}

void TimeDisplay_Stop() {
  if (!g_started) return;
  g_started = false;
  Refresh_Unregister(&OnRefreshMasks, nullptr);
  if (g_pane && g_pane->window && g_tool && IsWindow(g_tool->window)) DestroyWindow(g_tool->window);
  g_tool = nullptr;
  FreePane();
  TimeDisplayPrefs_Store(g_settings);
  if (g_settings) QzMetric_Close(g_settings);
  g_settings = nullptr;
  g_placement = DockPlacementRecord{};
  g_pendingOpen = false;
}
