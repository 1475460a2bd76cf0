/*
 * Shows a modal dialog over a private copy of the full-screen preferences and writes them back
 * only on OK. FullScreenDialog_Run fills a DialogState, whose address the dialog keeps in
 * DWLP_USER for its message handlers. Choosing a display or toggling the depth option rebuilds the
 * resolution list through DirectDraw, whose enumeration calls AddMode for each mode. Each list
 * item packs width, height and depth into its data, which is also how the stored mode is found
 * again.
 */
#include "prefs/pages/fullscreendialog.h"

#include <ddraw.h>

#include <cwchar>
#include <memory>

#include "framework/appprefs.h"
#include "mediapool/prefs/prefsupport.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "preview/previewobject/previewimageexports.h"

namespace {

// With depth shown, only modes of exactly these two depths are listed; a 24-bit mode is left out.
constexpr int32_t kListedDepthLow = 16, kListedDepthHigh = 32;
constexpr int32_t kStoredDepth = 32;  // what clearing "current bit depth" stores
constexpr DWORD kEnumerateModes = DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES;

// The dialog's working copy, in the settings the page routines take.
struct DialogState {
  // `settings.fullScreenDisplay` holds the on/off switch, while the display's name is kept in
  // `display` below. The preferences use `fullScreenDisplay` for the name, so take care when
  // copying between the two.
  PrefsPageSettings settings;
  wchar_t display[kAppPathChars] = {};
  DisplayEnumContext displays{};
  // The depth last read from a display by FillResolutions; it filters the list when depth isn't
  // shown.
  int32_t currentDepth = 0;
};

// Null until OnInit has stored the pointer, so FullScreenProc leaves earlier messages to default
// handling.
DialogState* FullScreenDialogStateOf(HWND dialog) { return reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Passed to AddMode as the enumeration's context pointer. It can live on the stack because
// EnumDisplayModes finishes its callbacks before returning.
struct ModeList {
  HWND combo;
  HWND dialog;
  bool withDepth;
  int32_t currentDepth;
};

// Adds one mode to the list, or skips it. It returns DDENUMRET_OK in either case, since the cancel
// value would end the enumeration early.
HRESULT WINAPI AddMode(LPDDSURFACEDESC2 mode, LPVOID context) {
  ModeList* list = static_cast<ModeList*>(context);
  const int32_t width = static_cast<int32_t>(mode->dwWidth), height = static_cast<int32_t>(mode->dwHeight);
  const int32_t depth = static_cast<int32_t>(mode->ddpfPixelFormat.dwRGBBitCount);
  // Without depth, only modes at the display's current depth pass. At 32 bits, 1920x1080x16 is
  // skipped and 1920x1080x32 is listed by size alone.
  if (list->withDepth ? depth != kListedDepthLow && depth != kListedDepthHigh : depth != list->currentDepth)
    return DDENUMRET_OK;
  // Depth is packed as 0 when not shown, matching a stored `fullScreenBits` of 0 in the lookup
  // FillResolutions makes.
  const LPARAM packed = Prefs_ResolutionData(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                             static_cast<uint32_t>(list->withDepth ? depth : 0));
  // Refresh rates list a mode more than once: one item a size (and depth).
  if (Prefs_FindComboItem(list->dialog, IDC_FULL_SCREEN_RESOLUTION, packed) >= 0) return DDENUMRET_OK;
  wchar_t format[64] = {}, text[96] = {};
  PageControls_LoadText(list->withDepth ? IDS_FULL_SCREEN_MODE_DEPTH : IDS_FULL_SCREEN_MODE, format, 64);
  if (list->withDepth)
    swprintf(text, 96, format, width, height, depth);
  else
    swprintf(text, 96, format, width, height);
  PageControls_AddComboItem(list->dialog, IDC_FULL_SCREEN_RESOLUTION, text, packed);
  return DDENUMRET_OK;
}

// The chosen display's DirectDraw object (the primary display's without a GUID).
IDirectDraw7* OpenDisplay(const DialogState& state, int displayIndex) {
  using CreateEx = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);
  // The entry point is looked up at run time, so a system without it gives an empty list instead
  // of failing to start the program. The caller owns the returned object and must release it.
  HMODULE ddraw = GetModuleHandleW(L"ddraw.dll");
  if (!ddraw) ddraw = LoadLibraryW(L"ddraw.dll");  // kept loaded while the dialog runs
  if (!ddraw) return nullptr;
  auto create = reinterpret_cast<CreateEx>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreateEx")));
  if (!create) return nullptr;
  GUID* guid = nullptr;
  GUID chosen{};
  // A combo with no selection gives -1, which fails the range test and leaves `guid` null, meaning
  // the primary display.
  if (displayIndex >= 0 && displayIndex < kDisplayEnumGuids && state.displays.guidValid[displayIndex]) {
    chosen = state.displays.guids[displayIndex];
    guid = &chosen;
  }
  void* object = nullptr;
  if (FAILED(create(guid, &object, IID_IDirectDraw7, nullptr))) return nullptr;
  return static_cast<IDirectDraw7*>(object);
}

// The resolution list of the chosen display: the current mode first, then its
// modes, the stored one selected. Empty when DirectDraw cannot be made.
void FillResolutions(HWND dialog, DialogState& state) {
  HWND combo = GetDlgItem(dialog, IDC_FULL_SCREEN_RESOLUTION);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const int display = static_cast<int>(SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_GETCURSEL, 0, 0));
  IDirectDraw7* draw = OpenDisplay(state, display);
  if (draw) {
    const PrefsPageSettings& s = state.settings;
    wchar_t current[64] = {};
    PageControls_LoadText(IDS_FULL_SCREEN_CURRENT, current, 64);
    PageControls_AddComboItem(dialog, IDC_FULL_SCREEN_RESOLUTION, current, 0);
    DDSURFACEDESC2 now{};
    now.dwSize = sizeof(now);
    // Has to come before ModeList is built, which copies the depth. If the call fails, the earlier
    // depth is kept.
    if (SUCCEEDED(draw->GetDisplayMode(&now))) state.currentDepth = static_cast<int32_t>(now.ddpfPixelFormat.dwRGBBitCount);
    ModeList list{combo, dialog, s.fullScreenBits != 0, state.currentDepth};
    draw->EnumDisplayModes(kEnumerateModes, nullptr, &list, &AddMode);
    // A stored width of 0 means the current mode, item 0. A stored mode this display doesn't offer
    // gives a negative index and also falls back to item 0.
    const int stored = s.fullScreenWidth == 0 ? 0
                       : Prefs_FindComboItem(dialog, IDC_FULL_SCREEN_RESOLUTION,
                                             Prefs_ResolutionData(s.fullScreenWidth, s.fullScreenHeight, s.fullScreenBits));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(stored < 0 ? 0 : stored), 0);
    draw->Release();
  }
  SetCursor(before);
}

// The order matters: the display list is filled and selected first, because FillResolutions reads
// that selection to decide which display to open.
void OnInit(HWND dialog, DialogState& state) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  state.displays.combo = GetDlgItem(dialog, IDC_FULL_SCREEN_DISPLAY);
  lstrcpynW(state.displays.remembered, state.display, MAX_PATH);
  DisplayEnum_Fill(&state.displays);
  SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_SETCURSEL,
                      static_cast<WPARAM>(state.displays.found ? state.displays.rememberedIndex : 0), 0);
  FillResolutions(dialog, state);
  Prefs_UpdateFullScreenControls(&state.settings, dialog);
}

// Keeps the chosen display by name. With no selection the old name stays; a name that wouldn't fit
// with its terminator is not fetched, so an empty one is stored.
void StoreDisplay(HWND dialog, DialogState& state) {
  const LRESULT at = SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  wchar_t text[kAppPathChars] = {};
  if (SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_GETLBTEXTLEN, at, 0) < kAppPathChars)
    SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  lstrcpynW(state.display, text, kAppPathChars);
}

// Applies a control's change to the copy, then lets the shared routine bring the controls and
// settings into line. Cases that return skip that last step.
void OnCommand(HWND dialog, DialogState& state, WORD id, WORD code) {
  PrefsPageSettings& s = state.settings;
  switch (id) {
    case IDC_FULL_SCREEN_ON: s.fullScreenDisplay = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; break;
    case IDC_FULL_SCREEN_PLAYING: s.fullScreenMode = kFullScreenWhilePlaying; break;
    case IDC_FULL_SCREEN_ALWAYS: s.fullScreenMode = kFullScreenAlways; break;
    case IDC_FULL_SCREEN_CURRENT_DEPTH:
      // Ticked stores 0, cleared stores 32. The list is rebuilt because its item data changes too:
      // a stored 1920x1080 is now looked up as 1920x1080x32 and stays selected if listed.
      s.fullScreenBits = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0 : kStoredDepth;
      FillResolutions(dialog, state);
      break;
    case IDC_FULL_SCREEN_DISPLAY:
      if (code != CBN_SELCHANGE) return;
      StoreDisplay(dialog, state);
      FillResolutions(dialog, state);
      break;
    case IDC_FULL_SCREEN_RESOLUTION:
      if (code != CBN_SELCHANGE) return;
      break;  // the routine below reads the chosen mode
    case IDOK:
    case IDCANCEL: EndDialog(dialog, id); return;
    default: return;
  }
  Prefs_UpdateFullScreenControls(&s, dialog);
}

INT_PTR CALLBACK FullScreenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OnInit(dialog, *reinterpret_cast<DialogState*>(lParam));
    return TRUE;
  }
  DialogState* state = FullScreenDialogStateOf(dialog);
  if (!state) return FALSE;
  if (message == WM_COMMAND) {
    OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Returns false for a null `work`, a cancelled dialog or one that couldn't be created, leaving
// `work` untouched in each case. The state outlives the modal call, so the pointer in DWLP_USER
// stays valid throughout.
bool FullScreenDialog_Run(HWND owner, AppPrefs* work) {
  if (!work) return false;
  auto state = std::make_unique<DialogState>();
  const AppVideoPrefs& from = work->video;
  PrefsPageSettings& s = state->settings;
  s.fullScreenDisplay = from.fullScreenOn;
  s.fullScreenMode = from.fullScreenMode;
  s.fullScreenWidth = static_cast<uint32_t>(from.fullScreenWidth);
  s.fullScreenHeight = static_cast<uint32_t>(from.fullScreenHeight);
  s.fullScreenBits = static_cast<uint32_t>(from.fullScreenDepth);
  lstrcpynW(state->display, from.fullScreenDisplay, kAppPathChars);
  const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FULL_SCREEN_VIDEO), owner,
                                         &FullScreenProc, reinterpret_cast<LPARAM>(state.get()));
  // A failed DialogBoxParamW returns 0 or -1, so testing for IDOK covers failure as well as
  // cancel.
  if (result != IDOK) return false;
  AppVideoPrefs& to = work->video;
  to.fullScreenOn = s.fullScreenDisplay;
  to.fullScreenMode = s.fullScreenMode;
  lstrcpynW(to.fullScreenDisplay, state->display, kAppPathChars);
  to.fullScreenWidth = static_cast<int32_t>(s.fullScreenWidth);
  to.fullScreenHeight = static_cast<int32_t>(s.fullScreenHeight);
  to.fullScreenDepth = static_cast<int32_t>(s.fullScreenBits);
  return true;
}
