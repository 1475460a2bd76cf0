/*
 * Runs a modal colour dialog whose template is built in memory from one table of items and whose
 * sizes are set once the window exists. The dialog's state sits in one request structure on the
 * stack of the modal call, reached from the dialog procedure through DWLP_USER. A change comes
 * from the pick control or an edit field losing focus and goes into the request's colour first.
 * The control and the fields are then refilled from it, and last the callback is told if it
 * differs from the colour last reported. The caller's colour is written only after OK.
 */
#include "ui/controls/colorpicker.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "kernel/ui/qzuifont.h"
#include "ui/controls/colorpick.h"
#include "ui/controls/colourhsl.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/controls/numbercolour.h"
#include "ui/skinrestyle.h"

namespace {
constexpr int kFieldText = 260;
constexpr int kColorPickerNormalFont = 100;
constexpr double kByteScale = 255.0;
// WS_VISIBLE is left out, so the items can be moved and filled during WM_INITDIALOG before the
// dialog is shown.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kColorPickerEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_RIGHT;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPickStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr wchar_t kCaption[] = L"Colour";

// Positions in dialog units.
struct ItemPlace {
  int id;
  const wchar_t* className;
  const wchar_t* text;
  DWORD style;
  RECT units;  // left, top, width, height
};
constexpr RECT kDialogUnits{0, 0, 231, 158};
// The template and the layout both walk this table, so a new item needs one row here; an edit
// field also needs a row in kFields to be read and filled. Rows go to the template in this order,
// and a dialog's tab order follows its template.
constexpr ItemPlace kItems[] = {
    {kColorPickerPick, kQzColorPickClass, L"", kPickStyle, {5, 5, 221, 76}},
    {1745, L"Static", L"Red", kLabelStyle, {5, 88, 28, 10}},
    {kColorPickerRed, L"Edit", L"", kColorPickerEditStyle, {36, 86, 36, 13}},
    {1747, L"Static", L"Green", kLabelStyle, {5, 104, 28, 10}},
    {kColorPickerGreen, L"Edit", L"", kColorPickerEditStyle, {36, 102, 36, 13}},
    {1749, L"Static", L"Blue", kLabelStyle, {5, 120, 28, 10}},
    {kColorPickerBlue, L"Edit", L"", kColorPickerEditStyle, {36, 118, 36, 13}},
    {1751, L"Static", L"Hue", kLabelStyle, {78, 88, 34, 10}},
    {kColorPickerHue, L"Edit", L"", kColorPickerEditStyle, {115, 86, 36, 13}},
    {1753, L"Static", L"Saturation", kLabelStyle, {78, 104, 34, 10}},
    {kColorPickerSaturation, L"Edit", L"", kColorPickerEditStyle, {115, 102, 36, 13}},
    {1755, L"Static", L"Luminance", kLabelStyle, {78, 120, 34, 10}},
    {kColorPickerLuminance, L"Edit", L"", kColorPickerEditStyle, {115, 118, 36, 13}},
    {kColorPickerAlphaLabel, L"Static", L"Alpha", kLabelStyle, {155, 88, 28, 10}},
    {kColorPickerAlpha, L"Edit", L"", kColorPickerEditStyle, {186, 86, 40, 13}},
    {IDOK, L"Button", L"OK", kButtonStyle | BS_DEFPUSHBUTTON, {120, 138, 50, 14}},
    {IDCANCEL, L"Button", L"Cancel", kButtonStyle, {176, 138, 50, 14}},
};

enum class Channel { kRed, kGreen, kBlue, kAlpha, kHue, kSaturation, kLuminance };
struct FieldChannel {
  int id;
  Channel channel;
};
constexpr FieldChannel kFields[] = {
    {kColorPickerRed, Channel::kRed},         {kColorPickerGreen, Channel::kGreen},
    {kColorPickerBlue, Channel::kBlue},       {kColorPickerAlpha, Channel::kAlpha},
    {kColorPickerHue, Channel::kHue},         {kColorPickerSaturation, Channel::kSaturation},
    {kColorPickerLuminance, Channel::kLuminance},
};

// Null until WM_INITDIALOG stores the pointer; a dialog gets messages such as WM_SETFONT before
// that, so callers check it.
ColorPickerRequest* RequestOf(HWND dialog) {
  return reinterpret_cast<ColorPickerRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Turns left, top, width and height into edges first, since MapDialogRect scales each edge: the
// red field {36, 86, 36, 13} becomes 36, 86, 72, 99 in dialog units and then pixels.
RECT ToPixels(HWND dialog, const RECT& units) {
  RECT rect{units.left, units.top, units.left + units.right, units.top + units.bottom};
  MapDialogRect(dialog, &rect);
  return rect;
}

// The builder is given neither places nor texts, so both are set here, along with the font. This
// needs the real dialog window, as MapDialogRect scales by that dialog's font.
void LayOut(HWND dialog) {
  RECT outer = ToPixels(dialog, kDialogUnits);
  AdjustWindowRectEx(&outer, GetWindowLongW(dialog, GWL_STYLE), FALSE, GetWindowLongW(dialog, GWL_EXSTYLE));
  SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HFONT font = QzGetUIFont(kColorPickerNormalFont);
  for (const ItemPlace& item : kItems) {
    HWND child = GetDlgItem(dialog, item.id);
    if (!child) continue;
    const RECT rect = ToPixels(dialog, item.units);
    MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    if (font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (*item.text) SetWindowTextW(child, item.text);
  }
}

bool IsBlank(const wchar_t* text) {
  for (; *text; ++text)
    if (!std::iswspace(*text)) return false;
  return true;
}

// Points into the colour passed in, so a write changes it. Hue, saturation and luminance would
// fall to the default and give alpha; both callers sort those out beforehand.
float* ChannelOf(tQZDIBPIXEL& colour, Channel channel) {
  switch (channel) {
    case Channel::kRed: return &colour.red;
    case Channel::kGreen: return &colour.green;
    case Channel::kBlue: return &colour.blue;
    default: return &colour.alpha;
  }
}

// The text a channel's field shows: bytes with one decimal; hue, saturation
// and luminance run 0 to 1 and show three, the steps the control can make.
void FormatChannel(HWND dialog, const ColorPickerRequest& request, Channel channel, wchar_t* text) {
  tQZDIBPIXEL colour = request.colour;
  if (channel == Channel::kRed || channel == Channel::kGreen || channel == Channel::kBlue ||
      channel == Channel::kAlpha) {
    swprintf(text, kFieldText, L"%.1f", *ChannelOf(colour, channel) * kByteScale);
    return;
  }
  double hsl[3] = {0, 0, 0};
  HWND pick = GetDlgItem(dialog, kColorPickerPick);
  // Asks the control first because red, green and blue cannot carry a hue for a grey; the colour
  // is converted here only when there is no control or it answers 0.
  if (!pick || !SendMessageW(pick, QZCPM_GETHSL, 0, reinterpret_cast<LPARAM>(hsl))) {
    tQZHSLF own;
    QZDIBPIXEL_To_QZHSL(colour, &own);
    hsl[0] = own.hue, hsl[1] = own.saturation, hsl[2] = own.lightness;
  }
  const double value = channel == Channel::kHue ? hsl[0] : channel == Channel::kSaturation ? hsl[1] : hsl[2];
  swprintf(text, kFieldText, L"%.3f", value);
}

// A field's text into the colour; an empty text changes nothing.
void ReadField(HWND dialog, ColorPickerRequest* request, Channel channel, int id) {
  wchar_t text[kFieldText] = {};
  GetDlgItemTextW(dialog, id, text, kFieldText);
  if (IsBlank(text)) return;
  // A field left as it was shown changes nothing (its rounding is not taken).
  wchar_t shown_text[kFieldText] = {};
  // For example red 0.1234 is 31.467 and shows as 31.5; reading that back would store 0.1235
  // though nobody typed anything.
  FormatChannel(dialog, *request, channel, shown_text);
  if (wcscmp(text, shown_text) == 0) return;
  tQZDIBPIXEL& colour = request->colour;
  if (channel == Channel::kRed || channel == Channel::kGreen || channel == Channel::kBlue ||
      channel == Channel::kAlpha) {
    float* value = ChannelOf(colour, channel);
    // Unreadable text falls back on the current value, while a number beyond the ends is clamped:
    // 300 becomes 255 and is stored as 1.0.
    const double number = QzTextToDoubleTokenEx(text, *value * kByteScale, 0.0, kByteScale, nullptr, QZTEXTNUM_CLAMP);
    *value = static_cast<float>(number / kByteScale);
    return;
  }
  HWND pick = GetDlgItem(dialog, kColorPickerPick);
  double shown[3] = {0, 0, 0};
  tQZHSLF hsl;
  QZDIBPIXEL_To_QZHSL(colour, &hsl);
  if (pick && SendMessageW(pick, QZCPM_GETHSL, 0, reinterpret_cast<LPARAM>(shown))) {
    hsl = {shown[0], shown[1], shown[2]};  // the control keeps the hue of greys
  }
  double* component = channel == Channel::kHue ? &hsl.hue : channel == Channel::kSaturation ? &hsl.saturation : &hsl.lightness;
  *component = QzTextToDoubleTokenEx(text, *component, 0.0, 1.0, nullptr, QZTEXTNUM_CLAMP);
  QZHSL_To_QZDIBPIXEL(hsl, &colour);
  if (pick) {
    // The control takes the HSL as typed, so a grey keeps the hue just given.
    SendMessageW(pick, QZCPM_SETCOLOR, 0, reinterpret_cast<LPARAM>(&colour));
  }
}

void SetText(HWND dialog, int id, const wchar_t* text) {
  wchar_t current[kFieldText] = {};
  GetDlgItemTextW(dialog, id, current, kFieldText);
  if (wcscmp(current, text) != 0) SetDlgItemTextW(dialog, id, text);
}


// Compares with the last colour reported, so a field left without an edit refreshes the dialog but
// calls nobody. With QZCOLORPICKER_NOALPHA a change in alpha alone is not reported.
void ReportChange(ColorPickerRequest* request) {
  if (request->initialising || !request->callback) return;
  const tQZDIBPIXEL& now = request->colour;
  const tQZDIBPIXEL& last = request->reported;
  const bool colourChanged = now.red != last.red || now.green != last.green || now.blue != last.blue;
  const bool alphaChanged = now.alpha != last.alpha && !(request->flags & QZCOLORPICKER_NOALPHA);
  if (!colourChanged && !alphaChanged) return;
  // Stored before the call, so a change arriving while the callback runs is measured against the
  // colour it has just been given.
  request->reported = now;
  request->callback(request->context, now);
}
}  // namespace

void ColorPicker_UpdateFields(HWND dialog) {
  ColorPickerRequest* request = RequestOf(dialog);
  if (!request) return;
  const tQZDIBPIXEL& colour = request->colour;
  HWND pick = GetDlgItem(dialog, kColorPickerPick);
  // The control must have the colour before the loop, because FormatChannel asks it for hue,
  // saturation and luminance. QZCPM_SETCOLOR sends no notification, so this does not come back as
  // another change.
  if (pick) SendMessageW(pick, QZCPM_SETCOLOR, 0, reinterpret_cast<LPARAM>(&colour));
  for (const FieldChannel& field : kFields) {
    wchar_t text[kFieldText] = {};
    FormatChannel(dialog, *request, field.channel, text);
    SetText(dialog, field.id, text);
  }
}

void QzWndCenter(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return;
  HWND owner = GetWindow(window, GW_OWNER);
  MONITORINFO monitor{sizeof monitor};
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT around = monitor.rcWork;
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &around);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  int x = (around.left + around.right - width) / 2;
  int y = (around.top + around.bottom - height) / 2;
  // The near edge is applied last, so a window larger than the work area keeps its left and top
  // visible. With a work area of 0 to 1920, a width of 400 and an owner from 1700 to 1900, x
  // starts at 1600 and is brought to 1520.
  x = std::max<int>(monitor.rcWork.left, std::min<int>(x, monitor.rcWork.right - width));
  y = std::max<int>(monitor.rcWork.top, std::min<int>(y, monitor.rcWork.bottom - height));
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ColorPicker_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ColorPickerRequest* request = RequestOf(dialog);
  bool refresh = false;
  switch (message) {
    case WM_INITDIALOG: {
      request = reinterpret_cast<ColorPickerRequest*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (!request) return TRUE;
      // Holds the callback back while the fields are first filled. The opening colour then counts
      // as reported, so only a departure from it reaches the callback.
      request->initialising = true;
      request->reported = request->colour;
      LayOut(dialog);
      HWND pick = GetDlgItem(dialog, kColorPickerPick);
      if (request->flags & QZCOLORPICKER_HUEMODE) SendMessageW(pick, QZCPM_SETMODE, 1, 0);
      const bool noAlpha = (request->flags & QZCOLORPICKER_NOALPHA) != 0;
      SendMessageW(pick, QZCPM_SHOWALPHA, noAlpha ? 0 : 1, 0);
      if (noAlpha) {
        for (int id : {kColorPickerAlphaLabel, kColorPickerAlpha}) {
          EnableWindow(GetDlgItem(dialog, id), FALSE);
          ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        }
      }
      wchar_t caption[kFieldText] = {};
      if (!request->captionId || !LoadStringW(GetModuleHandleW(nullptr), request->captionId, caption, kFieldText))
        wcscpy(caption, kCaption);
      SetWindowTextW(dialog, caption);
      QzWndCenter(dialog);
      Skin_ApplyToChildWindows(dialog);
      ColorPicker_UpdateFields(dialog);
      request->initialising = false;
      return TRUE;
    }
    case WM_COMMAND: {
      if (!request) break;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
      }
      if (id == kColorPickerPick) {
        if (code == QZCOLORPICK_CHANGED) {
          SendMessageW(reinterpret_cast<HWND>(lParam), QZCPM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&request->colour));
          refresh = true;
        }
        break;
      }
      // Text is taken when a field loses the focus, not at each keystroke, as the refresh would
      // otherwise rewrite a number half typed.
      if (code != EN_KILLFOCUS) return FALSE;
      for (const FieldChannel& field : kFields) {
        if (field.id == id) {
          ReadField(dialog, request, field.channel, id);
          refresh = true;
        }
      }
      break;
    }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
  // Fields are refilled even when the text was blank or unreadable, which puts the last good value
  // back; a typed 300 turns into 255.0.
  if (refresh && request) {
    ColorPicker_UpdateFields(dialog);
    ReportChange(request);
  }
  return TRUE;
}

int ColorPicker_DoModal(HWND owner, tQZDIBPIXEL* colour, void* context, QzColorPickerCallback callback,
                        UINT captionId, DWORD flags) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // The class must be registered before the dialog is created, since a dialog with an item of an
  // unknown class is not created. The 1 for this failure is the same as for Cancel.
  if (FAILED(QzColorPickInitialize(instance, kQzColorPickClass))) return 1;
  DialogTemplateBuilder builder(kDialogStyle, 0);
  for (const ItemPlace& item : kItems)
    builder.AddItem(item.className, static_cast<WORD>(item.id), item.style, 0);
  const DLGTEMPLATE* dialogTemplate = builder.Template();
  if (!dialogTemplate) return 1;
  ColorPickerRequest request;
  if (colour) request.colour = *colour;
  request.context = context;
  request.callback = callback;
  request.captionId = captionId;
  request.flags = flags;
  const INT_PTR result =
      DialogBoxIndirectParamW(instance, dialogTemplate, owner, ColorPicker_DlgProc, reinterpret_cast<LPARAM>(&request));
  // Covers Cancel and a dialog that could not be created (-1 or 0). The callback may already have
  // told of changes that are dropped here.
  if (result != IDOK) return 1;
  if (colour) *colour = request.colour;
  return 0;
}
