/*
 * Edits the video settings in the sheet's working copy: controls are filled from it, and each
 * accepted command is written back to it and marks the page changed. The initialising flag
 * separates the two directions, because text written by the program raises the same notifications
 * as typing. The RAM limit is worked out once when the page opens and kept as a window property
 * until the page is destroyed. The preview settings travel in the sheet context instead of the
 * working copy, with their own mark.
 */
#include "prefs/pages/videopage.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "framework/appprefs.h"
#include "ui/controls/colorpicker.h"
#include "ui/images/dibblend.h"
#include "mediapool/prefs/prefsupport.h"
#include "prefs/pages/fullscreendialog.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/pages/previewview.h"
#include "prefs/validate/appprefsvalidate.h"
#include "preview/previewobject/previewprefs.h"

namespace {

constexpr uint32_t kMemoryNeededMB = 384;  // what the program itself keeps
constexpr int kSafeAreaMaxPercent = 40;
// Bounds typed counts only; the spinner takes its upper end from the live preferences.
constexpr int kThreadsTypedMax = 16;
constexpr int kEditChars = 10;
constexpr wchar_t kLimitProperty[] = L"TavroPrefsRamLimit";
constexpr int kGridMax = 20;
constexpr int kFrameNumberItems = 4;  // off, then the formats 0 to 2
constexpr int kThumbnailItems = 5;
constexpr int kBackgroundItems = 3;  // default, white, black
constexpr int kColourChannels = 4;
constexpr int kColourByteMax = 255;

// The default fade colours of new video tracks the swatch buttons pick,
// stored red, green, blue, alpha.
float* FadeColourOf(AppPrefs& w, WORD button) {
  // The result points into the working copy, so a write through it changes the setting directly.
  // Null for any other button is how the drawing and picking code recognise that a button has no
  // fade colour.
  return button == IDC_PREFS_FADE_TOP_COLOUR ? w.topFadeColor : button == IDC_PREFS_FADE_BOTTOM_COLOUR ? w.bottomFadeColor : nullptr;
}
UINT FadeColourTitle(WORD button) { return button == IDC_PREFS_FADE_TOP_COLOUR ? IDS_PREFS_FADE_TOP_TITLE : IDS_PREFS_FADE_BOTTOM_TITLE; }

struct NumberEdit {
  WORD edit;
  WORD spin;
};
// This table drives the text limits, spinner positions, buddies and command dispatch. A new number
// field needs a row here, and also a case in StoreEdit and a line in VideoPageFillControls.
const NumberEdit kEdits[] = {
    {IDC_PREFS_RAM_EDIT, IDC_PREFS_RAM_SPIN},
    {IDC_PREFS_THREADS_EDIT, IDC_PREFS_THREADS_SPIN},
    {IDC_PREFS_ACTION_EDIT, IDC_PREFS_ACTION_SPIN},
    {IDC_PREFS_TITLE_EDIT, IDC_PREFS_TITLE_SPIN},
    {IDC_PREFS_GRID_H_EDIT, IDC_PREFS_GRID_H_SPIN},
    {IDC_PREFS_GRID_V_EDIT, IDC_PREFS_GRID_V_SPIN},
};

// Gives 0 when the property is not set, so InitControls has to store it before anything clamps to
// it.
uint32_t LimitOf(HWND page) { return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(GetPropW(page, kLimitProperty))); }

// The installed memory in MB, rounded.
uint64_t InstalledMemoryMB() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the length is set first. The zeroed structure then makes the
  // result 0.
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  // Adding half a MiB (2^19 bytes) before the shift rounds to the nearest: 8191.7 MiB gives 8192,
  // where the shift alone would give 8191.
  return (status.ullTotalPhys + (1u << 19)) >> 20;
}

// Rounds because a fraction times 100 can fall just short: 0.29 * 100 is 28.999999999999996 in a
// double, which a plain cast would show as 28.
int Percent(double fraction) { return static_cast<int>(std::lround(fraction * 100)); }

void Show(HWND page, WORD id, int value) { PageControls_SetInt(page, id, static_cast<UINT>(value), FALSE); }

// Rewrites every control from the working copy and the context. It can run at any time after
// InitControls: on opening, after a reset and when a number field loses the focus.
void VideoPageFillControls(HWND page, PrefsSheetContext* context) {
  const AppPrefs& w = *context->work;
  // Setting an edit's text sends EN_CHANGE before the call returns. VideoPageOnCommand ignores
  // commands while this is set, so filling neither stores values nor marks the page changed.
  context->initialising = 1;
  Show(page, IDC_PREFS_RAM_EDIT, w.video.maxVideoRamBufferMiB);
  Show(page, IDC_PREFS_THREADS_EDIT, w.video.maxRenderThreads);
  Show(page, IDC_PREFS_ACTION_EDIT, Percent(w.general.actionSafe));
  Show(page, IDC_PREFS_TITLE_EDIT, Percent(w.general.titleSafe));
  Show(page, IDC_PREFS_GRID_H_EDIT, w.video.gridColumns);
  Show(page, IDC_PREFS_GRID_V_EDIT, w.video.gridRows);
  // Item 0 is off and item n is format n - 1: format 2 selects item 3. With drawing off the stored
  // format is ignored here but stays in the working copy.
  PageControls_Send(page, IDC_PREFS_FRAME_NUMBERS, CB_SETCURSEL,
                      static_cast<WPARAM>(w.video.drawFrameNumbers ? w.video.frameNumberFormat + 1 : 0), 0);
  PageControls_Send(page, IDC_PREFS_THUMBNAILS, CB_SETCURSEL, static_cast<WPARAM>(w.video.thumbnailsShown), 0);
  // The swatches hold no colour of their own. DrawSwatch reads it at paint time, so a repaint is
  // all they need.
  InvalidateRect(PageControls_Item(page, IDC_PREFS_FADE_TOP_COLOUR), nullptr, TRUE);
  InvalidateRect(PageControls_Item(page, IDC_PREFS_FADE_BOTTOM_COLOUR), nullptr, TRUE);
  // Each spinner's position is taken from the text just written, so it starts from the number
  // shown. This is done by hand because on the first fill the spinners have no buddies yet.
  for (const NumberEdit& e : kEdits) {
    wchar_t text[16] = {};
    PageControls_GetText(page, e.edit, text, 16);
    PageControls_Send(page, e.spin, UDM_SETPOS32, 0, static_cast<LPARAM>(wcstol(text, nullptr, 10)));
  }
  PageControls_SetCheck(page, IDC_PREFS_TAKE_NAMES, w.editing.multicamShowTakeNames ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetCheck(page, IDC_PREFS_TAKE_NUMBERS, w.editing.multicamShowTakeNumbers ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetCheck(page, IDC_PREFS_SIMULATE_ASPECT, context->previewSimulateAspect ? BST_CHECKED : BST_UNCHECKED);
  PageControls_Send(page, IDC_PREFS_PREVIEW_BACKGROUND, CB_SETCURSEL, static_cast<WPARAM>(context->previewBackground), 0);
  PageControls_SetCheck(page, IDC_PREFS_PROJECT_SIZE, context->previewSizeMode == kPreviewSizeFull ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetCheck(page, IDC_PREFS_CAPTURE_EXTERNAL, w.video.useExternalCaptureApp ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetText(page, IDC_PREFS_CAPTURE_PATH, w.video.captureApp);
  // The path and its browse button are usable only while the external program is switched on; the
  // command handler keeps to the same rule.
  PageControls_Enable(page, IDC_PREFS_CAPTURE_PATH, w.video.useExternalCaptureApp != 0);
  PageControls_Enable(page, IDC_PREFS_CAPTURE_BROWSE, w.video.useExternalCaptureApp != 0);
  InvalidateRect(PageControls_Item(page, IDC_PREFS_ACTIVE_TAKE_COLOUR), nullptr, TRUE);
  context->initialising = 0;
}

// Must run before the first fill: selecting a combo item needs the items to exist, and a spinner
// position is held to the range set here.
void InitControls(HWND page, PrefsSheetContext* context) {
  // The ceiling comes from the live block, not the working copy, so edits pending in the sheet do
  // not move it.
  const uint32_t limit = VideoPage_RamPreviewLimit(InstalledMemoryMB(), AppPrefs_Defaults().video.maxVideoRamBufferMiB,
                                                   context->live->general.ramPreviewLimitMB);
  SetPropW(page, kLimitProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(limit)));
  // Ten characters are enough for the largest unsigned 32-bit number, 4294967295. The limit
  // applies to typing, not to text set by the program.
  for (const NumberEdit& e : kEdits) PageControls_Send(page, e.edit, EM_LIMITTEXT, kEditChars, 0);
  PageControls_Send(page, IDC_PREFS_RAM_SPIN, UDM_SETRANGE32, 0, static_cast<LPARAM>(limit));
  PageControls_Send(page, IDC_PREFS_THREADS_SPIN, UDM_SETRANGE32, 1, context->live->video.maxForMaxRenderThreads);
  PageControls_Send(page, IDC_PREFS_ACTION_SPIN, UDM_SETRANGE32, 0, kSafeAreaMaxPercent);
  PageControls_Send(page, IDC_PREFS_TITLE_SPIN, UDM_SETRANGE32, 0, kSafeAreaMaxPercent);
  PageControls_Send(page, IDC_PREFS_GRID_H_SPIN, UDM_SETRANGE32, 0, kGridMax);
  PageControls_Send(page, IDC_PREFS_GRID_V_SPIN, UDM_SETRANGE32, 0, kGridMax);
  HINSTANCE module = GetModuleHandleW(nullptr);
  // The strings must have consecutive ids starting at first and stay in item order, because the
  // selected index is what the page converts to a setting.
  auto fill = [&](WORD id, UINT first, int count) {
    const PageControls_HeldRedraw held(page, id);
    for (int i = 0; i < count; ++i) {
      wchar_t item[64] = {};
      LoadStringW(module, first + i, item, 64);
      PageControls_Send(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
  };
  fill(IDC_PREFS_FRAME_NUMBERS, IDS_PREFS_FRAME_NUMBERS_FIRST, kFrameNumberItems);
  fill(IDC_PREFS_THUMBNAILS, IDS_PREFS_THUMBNAILS_FIRST, kThumbnailItems);
  fill(IDC_PREFS_PREVIEW_BACKGROUND, IDS_PREFS_BACKGROUND_FIRST, kBackgroundItems);
  wchar_t format[128] = {}, text[160] = {};
  LoadStringW(GetModuleHandleW(nullptr), IDS_PREFS_RAM_LIMIT, format, 128);
  // The resource text itself is the format string, so every translation must keep its conversion
  // matched to one unsigned 32-bit argument.
  swprintf(text, 160, format, limit);
  PageControls_SetText(page, IDC_PREFS_RAM_LIMIT, text);
  // The full-screen settings are offered only to whoever opens the page with Ctrl and Alt held.
  const bool ctrlAndAlt = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) < 0;
  // The keys are read once, while the page is being created; pressing them later does not reveal
  // the button.
  ShowWindow(PageControls_Item(page, IDC_PREFS_FULL_SCREEN), ctrlAndAlt ? SW_SHOW : SW_HIDE);
}

// Each spinner takes its edit as its buddy once the edit holds its first
// text: a buddy is subclassed, and every message it takes after that costs
// window property reads (round trips to Wine's server).
void AttachBuddies(HWND page) {
  for (const NumberEdit& e : kEdits)
    PageControls_Send(page, e.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(PageControls_Item(page, e.edit)), 0);
}

// Stores an edit's number, held to its range; false when it holds no number.
bool StoreEdit(HWND page, PrefsSheetContext* context, WORD id) {
  // GetDlgItemInt reports failure for an empty field, a minus sign or a number too large for 32
  // bits. The stored value then stays as it was.
  BOOL ok = FALSE;
  const long typed = static_cast<long>(GetDlgItemInt(page, id, &ok, FALSE));
  if (!ok) return false;
  AppPrefs& w = *context->work;
  switch (id) {
    case IDC_PREFS_RAM_EDIT: w.video.maxVideoRamBufferMiB = static_cast<int32_t>(std::clamp<long>(typed, 0, LimitOf(page))); break;
    case IDC_PREFS_THREADS_EDIT: w.video.maxRenderThreads = static_cast<int32_t>(std::clamp<long>(typed, 1, kThreadsTypedMax)); break;
    // Percent is stored as a fraction. Typing 55 stores 0.40, while the field goes on showing 55
    // until it loses the focus and is filled again.
    case IDC_PREFS_ACTION_EDIT: w.general.actionSafe = std::clamp<long>(typed, 0, kSafeAreaMaxPercent) / 100.0; break;
    case IDC_PREFS_TITLE_EDIT: w.general.titleSafe = std::clamp<long>(typed, 0, kSafeAreaMaxPercent) / 100.0; break;
    case IDC_PREFS_GRID_H_EDIT: w.video.gridColumns = static_cast<int32_t>(std::clamp<long>(typed, 0, kGridMax)); break;
    case IDC_PREFS_GRID_V_EDIT: w.video.gridRows = static_cast<int32_t>(std::clamp<long>(typed, 0, kGridMax)); break;
    default: return false;
  }
  return true;
}

// The spin handler works on a plain copy of the six numbers. They are copied in here and copied
// back only if it reports a change, so the working copy is otherwise untouched.
void OnSpinner(HWND page, PrefsSheetContext* context, int code, HWND spinner) {
  AppPrefs& w = *context->work;
  PrefsPageSettings s;
  s.maxRamPreviewMB = static_cast<uint32_t>(w.video.maxVideoRamBufferMiB);
  s.maxRenderThreads = static_cast<uint32_t>(w.video.maxRenderThreads);
  s.actionSafe = w.general.actionSafe;
  s.titleSafe = w.general.titleSafe;
  s.gridDivisionsH = static_cast<uint32_t>(w.video.gridColumns);
  s.gridDivisionsV = static_cast<uint32_t>(w.video.gridRows);
  context->initialising = 1;  // the spinner writes its edit: that change is the spinner's
  Prefs_OnVideoPageSpin(page, code, spinner, &s, LimitOf(page));
  context->initialising = 0;
  if (!s.changed) return;
  w.video.maxVideoRamBufferMiB = static_cast<int32_t>(s.maxRamPreviewMB);
  w.video.maxRenderThreads = static_cast<int32_t>(s.maxRenderThreads);
  w.general.actionSafe = s.actionSafe;
  w.general.titleSafe = s.titleSafe;
  w.video.gridColumns = static_cast<int32_t>(s.gridDivisionsH);
  w.video.gridRows = static_cast<int32_t>(s.gridDivisionsV);
  context->changed = 1;
}

void VideoPageResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  // The default is held to this machine's ceiling: with a limit of 2000, a default of 3000 becomes
  // 2000.
  w.video.maxVideoRamBufferMiB = std::min(static_cast<int32_t>(Prefs_DefaultMaxRamPreview()), static_cast<int32_t>(LimitOf(page)));
  w.video.maxRenderThreads = d.video.maxRenderThreads;
  w.general.actionSafe = d.general.actionSafe;
  w.general.titleSafe = d.general.titleSafe;
  w.editing.multicamShowTakeNames = d.editing.multicamShowTakeNames;
  w.editing.multicamShowTakeNumbers = d.editing.multicamShowTakeNumbers;
  w.video.gridColumns = d.video.gridColumns;
  w.video.gridRows = d.video.gridRows;
  w.video.thumbnailsShown = d.video.thumbnailsShown;
  w.video.drawFrameNumbers = d.video.drawFrameNumbers;
  w.video.frameNumberFormat = d.video.frameNumberFormat;
  w.video.multicamActiveColour = d.video.multicamActiveColour;
  w.video.useExternalCaptureApp = d.video.useExternalCaptureApp;
  w.video.captureApp[0] = L'\0';
  std::copy(d.topFadeColor, d.topFadeColor + kColourChannels, w.topFadeColor);
  std::copy(d.bottomFadeColor, d.bottomFadeColor + kColourChannels, w.bottomFadeColor);
  // The defaults of the preview settings are those of a freshly constructed PreviewPrefs, not of
  // AppPrefs_Defaults.
  context->previewBackground = PreviewPrefs{}.background;
  context->previewSimulateAspect = PreviewPrefs{}.simulateDeviceAspect;
  context->previewSizeMode = PreviewPrefs{}.sizeMode;
  // Set together with each change this page makes to the background, aspect or size mode; a new
  // preview setting needs the same.
  context->previewViewMark = 1;
  // Validation comes before the fill, so the controls show the values that were really kept.
  AppPrefs_Validate(&w);
  VideoPageFillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

// Clamps before scaling, so 1.2 gives 255 instead of overflowing the byte. Halves round away from
// zero: 0.5 becomes 127.5, then 128.
BYTE ColourByte(float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * kColourByteMax)); }

// The colour a swatch button shows.
bool SwatchColour(AppPrefs& w, WORD button, COLORREF* shown) {
  if (button == IDC_PREFS_ACTIVE_TAKE_COLOUR) {
    *shown = w.video.multicamActiveColour & 0x00FFFFFFu;  // packed as a COLORREF is
    return true;
  }
  // Only red, green and blue reach the swatch; the stored alpha has no effect on it.
  const float* colour = FadeColourOf(w, button);
  if (!colour) return false;
  *shown = RGB(ColourByte(colour[0]), ColourByte(colour[1]), ColourByte(colour[2]));
  return true;
}

// The swatch of a colour button: a raised or pressed edge round the colour.
void DrawSwatch(HWND page, const DRAWITEMSTRUCT* item) {
  PrefsSheetContext* context = PrefsPage_Context(page);
  COLORREF colour = 0;
  if (!context || !SwatchColour(*context->work, static_cast<WORD>(item->CtlID), &colour)) return;
  RECT rect = item->rcItem;
  // BF_ADJUST shrinks the rectangle to the inside of the edge. The fill below would otherwise
  // paint over it.
  DrawEdge(item->hDC, &rect, (item->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  InflateRect(&rect, -2, -2);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(item->hDC, &rect, brush);
  // A brush is created for each paint, so it must be deleted each time or GDI objects would pile
  // up.
  DeleteObject(brush);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &rect);
}

// The colour picker on a fade colour; OK keeps what it gives (its blue and
// red stored the other way round), and the focus goes back to the button.
void PickFadeColour(HWND page, PrefsSheetContext* context, WORD button) {
  // Points at the stored colour, while the picker edits a separate pixel. The setting therefore
  // stays intact until OK has been given and a difference found.
  float* colour = FadeColourOf(*context->work, button);
  if (!colour) return;
  // The pixel is laid out blue, green, red, alpha. A stored {1, 0.5, 0, 1} goes in as blue 0,
  // green 0.5, red 1, alpha 1.
  tQZDIBPIXEL pixel{colour[2], colour[1], colour[0], colour[3]};
  const int cancelled = ColorPicker_DoModal(page, &pixel, nullptr, nullptr, FadeColourTitle(button), 0);
  // Done before the cancel test so that the focus returns to the button either way.
  SetFocus(PageControls_Item(page, button));
  if (cancelled != 0) return;
  const float picked[kColourChannels] = {pixel.red, pixel.green, pixel.blue, pixel.alpha};
  // OK on an unchanged colour leaves the page unmarked. The comparison is exact, alpha included.
  if (std::equal(picked, picked + kColourChannels, colour)) return;
  std::copy(picked, picked + kColourChannels, colour);
  InvalidateRect(PageControls_Item(page, button), nullptr, TRUE);
  PrefsPage_MarkChanged(page, context);
}

// The colour picker on the active take's colour: each channel of what it
// gives rounded to a byte, packed red, green, blue from the low byte.
void PickActiveTakeColour(HWND page, PrefsSheetContext* context) {
  // A reference into the working copy: the assignment near the end is what stores the colour.
  uint32_t& packed = context->work->video.multicamActiveColour;
  // Takes one byte and scales it to 0..1. For 0x0000FF80, shift 0 gives red 128 / 255, about
  // 0.502, and shift 8 gives green 1.0.
  auto channel = [&](int shift) { return static_cast<float>((packed >> shift) & 0xFF) / kColourByteMax; };
  // The packed colour has no alpha, so the picker starts with full opacity and the alpha it
  // returns is dropped.
  tQZDIBPIXEL pixel{channel(16), channel(8), channel(0), 1.0f};
  const int cancelled = ColorPicker_DoModal(page, &pixel, nullptr, nullptr, 0, 0);
  SetFocus(PageControls_Item(page, IDC_PREFS_ACTIVE_TAKE_COLOUR));
  if (cancelled != 0) return;
  // Red 1.0, green 0.5 and blue 0 become 255, 128 and 0, packed as 0x000080FF. The top byte is
  // always 0.
  const uint32_t picked = ColourByte(pixel.red) | (ColourByte(pixel.green) << 8) | (static_cast<uint32_t>(ColourByte(pixel.blue)) << 16);
  if (picked == packed) return;
  packed = picked;
  InvalidateRect(PageControls_Item(page, IDC_PREFS_ACTIVE_TAKE_COLOUR), nullptr, TRUE);
  PrefsPage_MarkChanged(page, context);
}

void BrowseCaptureApp(HWND page, PrefsSheetContext* context) {
  // The chooser gets the working copy's own buffer, so nothing has to be copied back after it
  // succeeds.
  wchar_t* path = context->work->video.captureApp;
  if (!PageControls_ChooseFile(page, IDS_PREFS_CAPTURE_BROWSE_TITLE, IDS_PREFS_CAPTURE_FILTER, path, kAppPathChars)) return;
  PageControls_SetText(page, IDC_PREFS_CAPTURE_PATH, path);
  PrefsPage_MarkChanged(page, context);
}

// Button and combo commands are handled in the switch and return there. Number fields match no
// case and reach the table loop at the end.
void VideoPageOnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  switch (id) {
    case IDC_PREFS_TAKE_NAMES:
      // The box's state is read, not toggled, so handling the same notification twice stores the
      // same value.
      context->work->editing.multicamShowTakeNames = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_TAKE_NUMBERS:
      context->work->editing.multicamShowTakeNumbers = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_SIMULATE_ASPECT:
      context->previewSimulateAspect = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      context->previewViewMark = 1;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_PROJECT_SIZE:
      // Checked shows the picture at the project's size; cleared fits it to the window.
      context->previewSizeMode = PageControls_IsChecked(page, id) == BST_CHECKED ? kPreviewSizeFull : kPreviewSizeAuto;
      context->previewViewMark = 1;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_PREVIEW_BACKGROUND: {
      if (code != CBN_SELCHANGE) return;
      const LRESULT at = PageControls_Send(page, id, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL gives -1 when nothing is selected; that must not be stored as a setting.
      if (at < 0 || at >= kBackgroundItems) return;
      context->previewBackground = static_cast<int32_t>(at);
      context->previewViewMark = 1;
      return PrefsPage_MarkChanged(page, context);
    }
    case IDC_PREFS_DEFAULTS: return VideoPageResetDefaults(page, context);
    case IDC_PREFS_CAPTURE_EXTERNAL: {
      const int on = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      context->work->video.useExternalCaptureApp = on;
      PageControls_Enable(page, IDC_PREFS_CAPTURE_PATH, on);
      PageControls_Enable(page, IDC_PREFS_CAPTURE_BROWSE, on);
      return PrefsPage_MarkChanged(page, context);
    }
    case IDC_PREFS_CAPTURE_BROWSE:
      if (code == BN_CLICKED) BrowseCaptureApp(page, context);
      return;
    case IDC_PREFS_ACTIVE_TAKE_COLOUR:
      if (code == BN_CLICKED) PickActiveTakeColour(page, context);
      return;
    case IDC_PREFS_FULL_SCREEN:
      // The dialog is handed the working copy itself, and the page is marked only when it returns
      // true.
      if (code == BN_CLICKED && FullScreenDialog_Run(page, context->work)) PrefsPage_MarkChanged(page, context);
      return;
    case IDC_PREFS_FRAME_NUMBERS:
    case IDC_PREFS_THUMBNAILS: {
      if (code != CBN_SELCHANGE) return;
      const int count = id == IDC_PREFS_FRAME_NUMBERS ? kFrameNumberItems : kThumbnailItems;
      const LRESULT at = PageControls_Send(page, id, CB_GETCURSEL, 0, 0);
      if (at < 0 || at >= count) return;
      AppVideoPrefs& v = context->work->video;
      if (id == IDC_PREFS_THUMBNAILS) {
        v.thumbnailsShown = static_cast<int32_t>(at);
      } else {
        // Item 3 switches drawing on with format 2. Item 0 only switches it off and leaves the
        // last format stored.
        v.drawFrameNumbers = at > 0 ? 1 : 0;
        if (at > 0) v.frameNumberFormat = static_cast<int32_t>(at) - 1;
      }
      return PrefsPage_MarkChanged(page, context);
    }
    case IDC_PREFS_FADE_TOP_COLOUR:
    case IDC_PREFS_FADE_BOTTOM_COLOUR:
      if (code == BN_CLICKED) PickFadeColour(page, context, id);
      return;
  }
  for (const NumberEdit& e : kEdits) {
    if (e.edit != id) continue;
    // Each keystroke that leaves a valid number is stored at once. An emptied field stores
    // nothing, and leaving it brings the old number back.
    if (code == EN_CHANGE && StoreEdit(page, context, id)) PrefsPage_MarkChanged(page, context);
    if (code == EN_KILLFOCUS) VideoPageFillControls(page, context);  // shows what was kept
  }
}

}  // namespace

uint32_t VideoPage_RamPreviewLimit(uint64_t memoryMB, int32_t factoryMB, int32_t limitMB) {
  // Signed arithmetic keeps a machine with less than the reserved memory from wrapping round to a
  // huge limit.
  const int64_t left = static_cast<int64_t>(memoryMB) - kMemoryNeededMB;
  // The factory value is the floor and wins over both other bounds. With factory 200 and limit
  // 4096, 8192 MB leaves 7808 and gives 4096, while 512 MB leaves 128 and gives 200.
  return static_cast<uint32_t>(std::max<int64_t>(std::min<int64_t>(left, limitMB), factoryMB));
}

INT_PTR CALLBACK VideoPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    // Without a context the controls stay unfilled, and later messages other than WM_DESTROY stop
    // at the context test below.
    if (!context) return TRUE;
    InitControls(page, context);
    VideoPageFillControls(page, context);
    AttachBuddies(page);
    context->filledAtInit = page;
    return TRUE;
  }
  // Handled ahead of the context lookup so that the property is removed even from a page that has
  // no context.
  if (message == WM_DESTROY) {
    RemovePropW(page, kLimitProperty);
    return FALSE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: return PrefsPage_OnSheetNotify(page, context, lParam, &VideoPageFillControls);
    case WM_COMMAND: VideoPageOnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // A vertical up-down control reports its arrows as WM_VSCROLL, with its own window handle in
    // lParam; the handle tells the spinners apart.
    case WM_VSCROLL: OnSpinner(page, context, LOWORD(wParam), reinterpret_cast<HWND>(lParam)); return TRUE;
    case WM_DRAWITEM: DrawSwatch(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
  }
  return FALSE;
}
