// The preview window's status bar: project, preview, frame and display
// values in a grid of two rows and two halves, and its busy animation. A
// value too wide for its column is shown in its short form, cut with an
// ellipsis when even that does not fit; its tooltip gives it in full.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "audio/transportclient.h"
#include "kernel/dib/qzpixelattribs.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewrenderdisplay.h"
#include "preview/previewwindow/previewwindow.h"
#include "skins/programelements.h"
#include "ui/skinrestyle.h"

namespace {

// Cells are numbered labels first, then values, so the value of label i is cell i + 4;
// PreviewStatus_LayoutCells relies on that pairing, and kPreviewStatusFrameValue therefore has to
// be 6. Loops over the values run from kValueProject to kValueDisplay.
constexpr int kLabelProject = 0, kLabelPreview = 1, kLabelFrame = 2, kLabelDisplay = 3;
constexpr int kValueProject = 4, kValuePreview = 5, kValueFrame = kPreviewStatusFrameValue, kValueDisplay = 7;
constexpr int kLabelPadding = 4;
// Taken off the value column's width, which leaves 12 pixels between the end of a value in the
// left half and the first label of the right half.
constexpr int kValuePadding = 12;
constexpr int kTopPadding = 2;
constexpr int kBusyDotCycle = 8;
constexpr COLORREF kHighlight = RGB(128, 0, 0);

// The type is an identifier and not a depth: type 32 has 128 bits a pixel, while a type not listed
// here counts as 32 bits.
int BitsOfPixelType(int32_t type) {
  switch (type) {
    case 32: return 128;
    case 27: return 24;
    default: return 32;
  }
}

// The two flags choose which arguments are passed, so they must match the placeholders in fmt; a
// wrong pair would make swprintf read a number as a double or the reverse. An argument whose flag
// is off is ignored, which is why callers pass 0 for it.
void Format(wchar_t* out, const wchar_t* fmt, int w, int h, int bits, double rate, wchar_t scan, bool withBits,
            bool withRate) {
  if (withBits && withRate)
    swprintf(out, kPreviewStatusTextLength, fmt, w, h, bits, rate, scan);
  else if (withRate)
    swprintf(out, kPreviewStatusTextLength, fmt, w, h, rate, scan);
  else if (withBits)
    swprintf(out, kPreviewStatusTextLength, fmt, w, h, bits);
  else
    swprintf(out, kPreviewStatusTextLength, fmt, w, h);
}

void SetText(VideoPreviewWindow* w, int cell, const wchar_t* text) {
  // lstrcpynW cuts the text to the buffer and terminates it. The length is then taken from the
  // copy, so the count Paint gives to DrawTextW cannot run past a cut text.
  lstrcpynW(w->statusText[cell], text, kPreviewStatusTextLength);
  w->statusLength[cell] = lstrlenW(w->statusText[cell]);
}

void SetFullText(VideoPreviewWindow* w, int cell, const wchar_t* text) {
  lstrcpynW(w->statusFullText[cell], text, kPreviewStatusTextLength);
}

// Measures in whatever font the DC holds, so callers select DEFAULT_GUI_FONT, the one Paint draws
// with, beforehand. A failed measurement leaves the width 0, which counts as fitting.
int TextWidth(HDC dc, const wchar_t* text) {
  SIZE s{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &s);
  return s.cx;
}

// The shown output's object, its nominal rate and its position.
IQzAXVideoPreview* Shown(VideoPreviewWindow* w) {
  // A negative activeOutput falls back on output 0. The object can be null, which
  // PreviewStatus_FormatTexts checks before each use.
  return VideoPreview_GetOutputObject(w->activeOutput < 0 ? 0 : w->activeOutput);
}

// The texts are formatted anew at each paint, so code that changes a value has only to invalidate
// the window. StatusProc calls this with a non-null w.
void Paint(VideoPreviewWindow* w, HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  if (!WSkyn_PaintProgramFill(window, dc, WSKYN_ID_PREVIEW_BACKGROUND, client))
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  PreviewStatus_FormatTexts(w);
  // Without a project both sizes stay 0 x 0: the Preview value is then not highlighted, while the
  // Display value is as soon as the picture has a size.
  int32_t projectSize[2] = {0, 0}, previewSize[2] = {0, 0}, type = 0;
  QZPROJECT* project = w->ownerRecords[0].project;
  if (project) {
    int32_t rotation = 0, stereo = 0;
    tQZVIDEOEXTENSION ext{};
    Project_GetVideoFormat(project, 0, &type, &ext, projectSize, &rotation, &stereo, nullptr);
    VideoPreview_GetPreviewFormat(project, 0, &type, nullptr, previewSize);
  }
  const RECT picture = PreviewOutputArea_PictureRect(w);
  // Dark red marks a size that departs from the one before it in the chain project, preview,
  // display. With a 1920x1080 project, a 960x540 preview and a 960x540 picture, Preview is
  // highlighted and Display is not.
  const bool previewDiffers = previewSize[0] != projectSize[0] || previewSize[1] != projectSize[1];
  const bool displayDiffers =
      picture.right - picture.left != previewSize[0] || picture.bottom - picture.top != previewSize[1];
  for (int i = 0; i < kPreviewStatusCells; ++i) {
    const bool highlight = (i == kValuePreview && previewDiffers) || (i == kValueDisplay && displayDiffers);
    SetTextColor(dc, highlight ? kHighlight : GetSysColor(COLOR_BTNTEXT));
    RECT r = w->statusCells[i];
    DrawTextW(dc, w->statusText[i], w->statusLength[i], &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  // The DC gets its first font back before EndPaint releases it.
  SelectObject(dc, font);
  EndPaint(window, &ps);
}

LRESULT CALLBACK StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_NCCREATE has stored the pointer passed to CreateWindowExW; the cases below test
  // it because Windows can send messages before that.
  VideoPreviewWindow* w = reinterpret_cast<VideoPreviewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_ERASEBKGND:
      // Reports the background as erased, since Paint fills the whole client area itself; erasing
      // first would make the bar flicker while the dots run.
      return 1;
    case WM_PAINT:
      if (w) {
        Paint(w, window);
        return 0;
      }
      break;
    case WM_SIZE:
      // A size message sent during creation has no effect, because w->statusWindow is set after
      // CreateWindowExW returns and the layout gives up without it.
      if (w) PreviewStatus_LayoutCells(w);
      return 0;
    case WM_DESTROY:
      if (w) w->statusTip = nullptr;  // destroyed with its owner
      break;
    case WM_NOTIFY: {
      auto* tip = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      // The id of a tool is its cell number, as CreateTip set it, so idFrom leads straight to the
      // value.
      if (w && tip->hdr.hwndFrom == w->statusTip && tip->hdr.code == TTN_GETDISPINFOW) {
        // The pointer goes into w's own buffer or to a literal, so it outlives this message and
        // the tooltip can read it afterwards.
        tip->lpszText = const_cast<wchar_t*>(PreviewStatus_TipText(w, int(tip->hdr.idFrom)));
        tip->hinst = nullptr;
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// One tool a value cell, its text asked for when it shows.
void CreateTip(VideoPreviewWindow* w) {
  w->statusTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, w->statusWindow, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  // A failed tooltip costs only the tips: the bar works on, and the other users of statusTip check
  // it or compare it with the sender.
  if (!w->statusTip) return;
  Skin_ApplyToWindow(w->statusTip);
  for (int cell = kValueProject; cell <= kValueDisplay; ++cell) {
    TTTOOLINFOW tool{sizeof(tool)};
    // TTF_SUBCLASS lets the tooltip watch the status window's mouse messages itself, so StatusProc
    // need not relay them.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = w->statusWindow;
    tool.uId = UINT_PTR(cell);
    // The cells may not be laid out yet at this point; PreviewStatus_LayoutCells sends the tools
    // their new rectangles at each layout.
    tool.rect = w->statusCells[cell];
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(w->statusTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

}  // namespace

HRESULT PreviewStatus_RegisterClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &StatusProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kPreviewStatusClass;
  // A class that is already registered counts as success, so the call may be repeated.
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

HWND PreviewStatus_Create(VideoPreviewWindow* w) {
  // Created with no size, to be placed by a later layout; w travels as the creation parameter that
  // WM_NCCREATE stores.
  HWND status = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kPreviewStatusClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                w->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreviewStatusWindowId)),
                                GetModuleHandleW(nullptr), w);
  if (status) {
    // Must be set before CreateTip, which makes this window the owner of the tooltip and the
    // target of its notifications.
    w->statusWindow = status;
    CreateTip(w);
  }
  return status;
}

const wchar_t* PreviewStatus_TipText(VideoPreviewWindow* w, int cell) {
  if (!w || cell < kValueProject || cell > kValueDisplay) return L"";
  // Brings the shown and full texts up to date first, as the position may have moved since the
  // last paint.
  PreviewStatus_FormatTexts(w);
  // Only a value shown shortened or cut off has a tip.
  int width = 0;
  // If no DC can be had, the width stays 0 and the comparison of the two texts alone decides.
  if (HDC dc = GetDC(w->statusWindow)) {
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    width = TextWidth(dc, w->statusText[cell]);
    SelectObject(dc, font);
    ReleaseDC(w->statusWindow, dc);
  }
  const bool whole = lstrcmpW(w->statusText[cell], w->statusFullText[cell]) == 0 && width <= w->valueColumnWidth;
  return whole ? L"" : w->statusFullText[cell];
}

// Places the eight cells and sets the labels; the values are left for the next paint, which fits
// them to the new column width.
void PreviewStatus_LayoutCells(VideoPreviewWindow* w) {
  if (!w || !w->statusWindow) return;
  SetText(w, kLabelProject, PreviewText(kPreviewStrLabelProject, L"Project:"));
  SetText(w, kLabelPreview, PreviewText(kPreviewStrLabelPreview, L"Preview:"));
  SetText(w, kLabelFrame, PreviewText(kPreviewStrLabelFrame, L"Frame:"));
  SetText(w, kLabelDisplay, PreviewText(kPreviewStrLabelDisplay, L"Display:"));
  RECT client{};
  GetClientRect(w->statusWindow, &client);
  int label = 0;
  if (HDC dc = GetDC(w->statusWindow)) {
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // Both halves share the width of the widest label, so the values line up between the two rows.
    for (int i = 0; i < 4; ++i) label = std::max(label, TextWidth(dc, w->statusText[i]));
    SelectObject(dc, font);
    ReleaseDC(w->statusWindow, dc);
  }
  label += kLabelPadding;
  // With a client 400 wide and a widest label of 46, label is 50 and the value column 200 - 50 -
  // 12 = 138. Values then run from 52 to 190 on the left and from 252 to 390 on the right.
  const int half = client.right / 2;
  // A narrow window would make this negative; 0 keeps the rectangles from turning inside out.
  w->valueColumnWidth = std::max(0, half - label - kValuePadding);
  const int top = client.top + kTopPadding, middle = (client.top + client.bottom) / 2, bottom = client.bottom;
  const RECT rows[2] = {{0, top, 0, middle}, {0, middle, 0, bottom}};
  for (int i = 0; i < 4; ++i) {
    // Cells fill a half from top to bottom before the next: Project and Preview on the left, Frame
    // and Display on the right.
    const int x = i < 2 ? 2 : half + 2;
    const RECT& row = rows[i % 2];
    w->statusCells[i] = RECT{x, row.top, x + label, row.bottom};
    w->statusCells[i + 4] = RECT{x + label, row.top, x + label + w->valueColumnWidth, row.bottom};
  }
  if (w->statusTip) {
    for (int cell = kValueProject; cell <= kValueDisplay; ++cell) {
      TTTOOLINFOW tool{sizeof(tool)};
      tool.hwnd = w->statusWindow;
      tool.uId = UINT_PTR(cell);
      tool.rect = w->statusCells[cell];
      // The tooltip finds the tool by window and id together, so both must be the values used in
      // CreateTip.
      SendMessageW(w->statusTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
}

// Expects a non-null w. Each full text is stored before its value may be shortened, because
// PreviewStatus_TipText compares the two to decide on a tip.
void PreviewStatus_FormatTexts(VideoPreviewWindow* w) {
  QZPROJECT* project = w->ownerRecords[0].project;
  wchar_t text[kPreviewStatusTextLength];
  // A value too wide for its column takes its shorter form (what is left
  // over is cut with an ellipsis when painted).
  HDC dc = w->statusWindow ? GetDC(w->statusWindow) : nullptr;
  HGDIOBJ font = dc ? SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)) : nullptr;
  // Without a DC everything counts as fitting, so the long forms are kept.
  auto fits = [&](const wchar_t* value) { return !dc || TextWidth(dc, value) <= w->valueColumnWidth; };
  IQzAXVideoPreview* shown = Shown(w);
  double rates[2] = {0.0, 0.0};
  if (shown) shown->GetFrameRates(rates);
  if (project) {
    int32_t type = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
    tQZVIDEOEXTENSION ext{};
    const double rate = Project_GetVideoFormat(project, 0, &type, &ext, size, &rotation, &stereo, nullptr);
    // A nonzero fieldWord is shown as interlaced. The project's scan letter is used for the
    // preview value too.
    const wchar_t scan = ext.fieldWord ? L'i' : L'p';
    // Output 1 shows its own rate when it reports one; output 0, or a rate of 0, takes the
    // project's.
    const double shownRate = w->activeOutput == 1 && rates[0] > 0 ? rates[0] : rate;
    Format(text, L"%dx%dx%d, %.3f%c", size[0], size[1], BitsOfPixelType(type), shownRate, scan, true, true);
    SetFullText(w, kValueProject, text);
    // The short form drops the bits: 1920x1080x32, 29.970p becomes 1920x1080, 29.970p.
    if (!fits(text)) Format(text, L"%dx%d, %.3f%c", size[0], size[1], 0, shownRate, scan, false, true);
    SetText(w, kValueProject, text);
    int32_t preview[2] = {0, 0};
    tQZVIDEOEXTENSION pext{};
    VideoPreview_GetPreviewFormat(project, 0, &type, &pext, preview);
    Format(text, L"%dx%dx%d, %.3f%c", preview[0], preview[1], BitsOfPixelType(type), shownRate, scan, true, true);
    SetFullText(w, kValuePreview, text);
    if (!fits(text)) Format(text, L"%dx%d, %.3f%c", preview[0], preview[1], 0, shownRate, scan, false, true);
    SetText(w, kValuePreview, text);
  } else {
    // Clears both values, so those of a project no longer there do not stay on the bar.
    for (int cell : {kValueProject, kValuePreview}) {
      SetText(w, cell, L"");
      SetFullText(w, cell, L"");
    }
  }
  int64_t position = 0;
  if (shown) shown->GetPosition(&position);
  // Without a known rate a position cannot be turned into a frame number, so 0 is shown.
  int64_t frame = rates[0] > 0 ? PreviewTime_ToFrame(position, rates[0]) : 0;
  if (PreviewRenderDisplay_Frame() >= 0) frame = PreviewRenderDisplay_Frame();  // the render's, while it shows them
  swprintf(text, kPreviewStatusTextLength, L"%lld", static_cast<long long>(frame));
  // PreviewStatus_Animate keeps the count from 0 to 7, which bounds what is added here.
  for (int i = 0; i < w->busyDots; ++i) lstrcatW(text, L".");
  SetText(w, kValueFrame, text);
  SetFullText(w, kValueFrame, text);
  const RECT picture = PreviewOutputArea_PictureRect(w);
  const int width = picture.right - picture.left, height = picture.bottom - picture.top;
  int bits = 32;
  if (HDC screen = GetDC(nullptr)) {
    bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
  }
  const bool playing = (TransportClient_GetState() & kTransportPlaying) != 0;
  if (playing) {
    // This format has no placeholder for the scan letter, so the 0 passed for it is ignored. The
    // rate comes from the second of the output's two rates and is shown during playback alone.
    Format(text, L"%dx%dx%d, %.3f", width, height, bits, rates[1], 0, true, true);
    SetFullText(w, kValueDisplay, text);
    if (!fits(text)) Format(text, L"%dx%d, %.3f", width, height, 0, rates[1], 0, false, true);
  } else {
    Format(text, L"%dx%dx%d", width, height, bits, 0.0, 0, true, false);
    SetFullText(w, kValueDisplay, text);
    if (!fits(text)) Format(text, L"%dx%d", width, height, 0, 0.0, 0, false, false);
  }
  SetText(w, kValueDisplay, text);
  if (dc) {
    SelectObject(dc, font);
    ReleaseDC(w->statusWindow, dc);
  }
}

// One step of the animation a call. Output 0 counts as busy when it is not idle and its position
// has not moved since the last step.
void PreviewStatus_Animate(VideoPreviewWindow* w) {
  if (!w || !w->statusWindow) return;
  IQzAXVideoPreview* out0 = VideoPreview_GetOutputObject(0);
  if (w->activeOutput != 0 || !out0) {
    w->busyDots = 0;
  } else {
    int64_t position = 0;
    out0->GetPosition(&position);
    if (!out0->IsIdle() && position == w->lastSeenPosition) {
      // Runs from no dot to seven and starts over.
      w->busyDots = (w->busyDots + 1) % kBusyDotCycle;
      InvalidateRect(w->statusWindow, nullptr, FALSE);
    } else {
      // A position that moved (playback) changes the Frame value: it is
      // shown at the next paint, as the dots that stop.
      if (w->busyDots || position != w->lastSeenPosition) InvalidateRect(w->statusWindow, nullptr, FALSE);
      w->busyDots = 0;
      w->lastSeenPosition = position;
    }
  }
  // The cursor moved since the frame shown: show the frame at the new place.
  if (!(TransportClient_GetState() & kTransportPlaying) && w->activeOutput == 0 && !w->prerendering &&
      !PreviewRenderDisplay_Shown(nullptr) && VideoPreview_Timeline()->CursorTime() != w->shownCursor)
    VideoPreview_ShowFrameAt(-1, 0, 0, 0);
}

HRESULT PreviewChildren_RegisterClasses() {
  // Stops at the first failure and returns it; classes registered by then stay so until
  // PreviewChildren_UnregisterClasses.
  HRESULT hr = PreviewToolbar_RegisterClass();
  if (SUCCEEDED(hr)) hr = PreviewOutputArea_RegisterClass();
  if (SUCCEEDED(hr)) hr = PreviewStatus_RegisterClass();
  return hr;
}

// Windows refuses to unregister a class that still has windows, so these must be destroyed first.
void PreviewChildren_UnregisterClasses() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  UnregisterClassW(kPreviewToolbarHostClass, instance);
  UnregisterClassW(kPreviewOutputClass, instance);
  UnregisterClassW(kPreviewStatusClass, instance);
}
