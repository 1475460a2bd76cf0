#include "prefs/pages/fullscreendialog.h"

#include <ddraw.h>

#include <cwchar>
#include <memory>

#include "framework/appprefs.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "preview/previewobject/previewimageexports.h"

namespace {

constexpr int kModeSideBits = 13;
constexpr uint32_t kModeSideMask = (1u << kModeSideBits) - 1;
constexpr int32_t kListedDepthLow = 16, kListedDepthHigh = 32;
constexpr int32_t kStoredDepth = 32;  // what clearing "current bit depth" stores
constexpr DWORD kEnumerateModes = DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES;

struct DialogState {
  AppPrefs copy;
  DisplayEnumContext displays{};
  int32_t currentDepth = 0;
};

DialogState* StateOf(HWND dialog) { return reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

struct ModeList {
  HWND combo;
  bool withDepth;
  int32_t currentDepth;
  uint32_t stored;
  int storedIndex;
};

HRESULT WINAPI AddMode(LPDDSURFACEDESC2 mode, LPVOID context) {
  ModeList* list = static_cast<ModeList*>(context);
  const int32_t width = static_cast<int32_t>(mode->dwWidth), height = static_cast<int32_t>(mode->dwHeight);
  const int32_t depth = static_cast<int32_t>(mode->ddpfPixelFormat.dwRGBBitCount);
  if (list->withDepth ? depth != kListedDepthLow && depth != kListedDepthHigh : depth != list->currentDepth)
    return DDENUMRET_OK;
  const uint32_t packed = FullScreenMode_Pack(width, height, list->withDepth ? depth : 0);
  // Refresh rates list a mode more than once: one item a size (and depth).
  const int count = static_cast<int>(SendMessageW(list->combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<uint32_t>(SendMessageW(list->combo, CB_GETITEMDATA, i, 0)) == packed) return DDENUMRET_OK;
  wchar_t format[64] = {}, text[96] = {};
  PageControls_LoadText(list->withDepth ? IDS_FULL_SCREEN_MODE_DEPTH : IDS_FULL_SCREEN_MODE, format, 64);
  if (list->withDepth)
    swprintf(text, 96, format, width, height, depth);
  else
    swprintf(text, 96, format, width, height);
  const LRESULT at = SendMessageW(list->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at < 0) return DDENUMRET_OK;
  SendMessageW(list->combo, CB_SETITEMDATA, at, packed);
  if (packed == list->stored) list->storedIndex = static_cast<int>(at);
  return DDENUMRET_OK;
}

// The chosen display's DirectDraw object (the primary display's without a GUID).
IDirectDraw7* OpenDisplay(const DialogState& state, int displayIndex) {
  using CreateEx = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);
  HMODULE ddraw = GetModuleHandleW(L"ddraw.dll");
  if (!ddraw) ddraw = LoadLibraryW(L"ddraw.dll");  // kept loaded while the dialog runs
  if (!ddraw) return nullptr;
  auto create = reinterpret_cast<CreateEx>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreateEx")));
  if (!create) return nullptr;
  GUID* guid = nullptr;
  GUID chosen{};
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
    const AppVideoPrefs& v = state.copy.video;
    wchar_t current[64] = {};
    PageControls_LoadText(IDS_FULL_SCREEN_CURRENT, current, 64);
    PageControls_AddComboItem(dialog, IDC_FULL_SCREEN_RESOLUTION, current, 0);
    DDSURFACEDESC2 now{};
    now.dwSize = sizeof(now);
    if (SUCCEEDED(draw->GetDisplayMode(&now))) state.currentDepth = static_cast<int32_t>(now.ddpfPixelFormat.dwRGBBitCount);
    ModeList list{combo, v.fullScreenDepth != 0, state.currentDepth,
                  FullScreenMode_Pack(v.fullScreenWidth, v.fullScreenHeight, v.fullScreenDepth), 0};
    draw->EnumDisplayModes(kEnumerateModes, nullptr, &list, &AddMode);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(list.storedIndex), 0);
    draw->Release();
  }
  SetCursor(before);
}

void EnableControls(HWND dialog, const DialogState& state) {
  const bool on = state.copy.video.fullScreenOn != 0;
  const bool twoDisplays = state.displays.enumerated > 1;
  for (int id : {IDC_FULL_SCREEN_DISPLAY, IDC_FULL_SCREEN_PLAYING, IDC_FULL_SCREEN_RESOLUTION, IDC_FULL_SCREEN_CURRENT_DEPTH})
    EnableWindow(GetDlgItem(dialog, id), on);
  EnableWindow(GetDlgItem(dialog, IDC_FULL_SCREEN_ALWAYS), on && twoDisplays);
}

void ShowMode(HWND dialog, const DialogState& state) {
  const AppVideoPrefs& v = state.copy.video;
  CheckDlgButton(dialog, IDC_FULL_SCREEN_ON, v.fullScreenOn ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(dialog, IDC_FULL_SCREEN_PLAYING, IDC_FULL_SCREEN_ALWAYS,
                   v.fullScreenMode == kFullScreenAlways ? IDC_FULL_SCREEN_ALWAYS : IDC_FULL_SCREEN_PLAYING);
  CheckDlgButton(dialog, IDC_FULL_SCREEN_CURRENT_DEPTH, v.fullScreenDepth == 0 ? BST_CHECKED : BST_UNCHECKED);
  EnableControls(dialog, state);
}

void OnInit(HWND dialog, DialogState& state) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  AppVideoPrefs& v = state.copy.video;
  state.displays.combo = GetDlgItem(dialog, IDC_FULL_SCREEN_DISPLAY);
  lstrcpynW(state.displays.remembered, v.fullScreenDisplay, MAX_PATH);
  DisplayEnum_Fill(&state.displays);
  SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_SETCURSEL,
                      static_cast<WPARAM>(state.displays.found ? state.displays.rememberedIndex : 0), 0);
  if (state.displays.enumerated <= 1 && v.fullScreenMode == kFullScreenAlways) v.fullScreenMode = kFullScreenWhilePlaying;
  ShowMode(dialog, state);
  FillResolutions(dialog, state);
}

void StoreDisplay(HWND dialog, DialogState& state) {
  const LRESULT at = SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  wchar_t text[kAppPathChars] = {};
  if (SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_GETLBTEXTLEN, at, 0) < kAppPathChars)
    SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_DISPLAY, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  lstrcpynW(state.copy.video.fullScreenDisplay, text, kAppPathChars);
}

void StoreResolution(HWND dialog, DialogState& state) {
  const LRESULT at = SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_RESOLUTION, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  int32_t width = 0, height = 0, depth = 0;
  FullScreenMode_Unpack(static_cast<uint32_t>(SendDlgItemMessageW(dialog, IDC_FULL_SCREEN_RESOLUTION, CB_GETITEMDATA, at, 0)),
                        &width, &height, &depth);
  AppVideoPrefs& v = state.copy.video;
  v.fullScreenWidth = width;
  v.fullScreenHeight = height;
  if (v.fullScreenDepth != 0 && depth != 0) v.fullScreenDepth = depth;  // a depth only while one is chosen
}

void OnCommand(HWND dialog, DialogState& state, WORD id, WORD code) {
  AppVideoPrefs& v = state.copy.video;
  switch (id) {
    case IDC_FULL_SCREEN_ON:
      v.fullScreenOn = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
      return EnableControls(dialog, state);
    case IDC_FULL_SCREEN_PLAYING: v.fullScreenMode = kFullScreenWhilePlaying; return;
    case IDC_FULL_SCREEN_ALWAYS: v.fullScreenMode = kFullScreenAlways; return;
    case IDC_FULL_SCREEN_CURRENT_DEPTH:
      v.fullScreenDepth = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0 : kStoredDepth;
      return FillResolutions(dialog, state);
    case IDC_FULL_SCREEN_DISPLAY:
      if (code != CBN_SELCHANGE) return;
      StoreDisplay(dialog, state);
      return FillResolutions(dialog, state);
    case IDC_FULL_SCREEN_RESOLUTION:
      if (code == CBN_SELCHANGE) StoreResolution(dialog, state);
      return;
    case IDOK:
    case IDCANCEL: EndDialog(dialog, id); return;
  }
}

INT_PTR CALLBACK FullScreenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OnInit(dialog, *reinterpret_cast<DialogState*>(lParam));
    return TRUE;
  }
  DialogState* state = StateOf(dialog);
  if (!state) return FALSE;
  if (message == WM_COMMAND) {
    OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

uint32_t FullScreenMode_Pack(int32_t width, int32_t height, int32_t depth) {
  return (static_cast<uint32_t>(width) & kModeSideMask) | ((static_cast<uint32_t>(height) & kModeSideMask) << kModeSideBits) |
         ((static_cast<uint32_t>(depth) & kModeSideMask) << (2 * kModeSideBits));
}

void FullScreenMode_Unpack(uint32_t packed, int32_t* width, int32_t* height, int32_t* depth) {
  *width = static_cast<int32_t>(packed & kModeSideMask);
  *height = static_cast<int32_t>((packed >> kModeSideBits) & kModeSideMask);
  *depth = static_cast<int32_t>(packed >> (2 * kModeSideBits));
}

bool FullScreenDialog_Run(HWND owner, AppPrefs* work) {
  if (!work) return false;
  auto state = std::make_unique<DialogState>();
  state->copy = *work;
  const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FULL_SCREEN_VIDEO), owner,
                                         &FullScreenProc, reinterpret_cast<LPARAM>(state.get()));
  if (result != IDOK) return false;
  AppVideoPrefs& to = work->video;
  const AppVideoPrefs& from = state->copy.video;
  to.fullScreenOn = from.fullScreenOn;
  to.fullScreenMode = from.fullScreenMode;
  lstrcpynW(to.fullScreenDisplay, from.fullScreenDisplay, kAppPathChars);
  to.fullScreenWidth = from.fullScreenWidth;
  to.fullScreenHeight = from.fullScreenHeight;
  to.fullScreenDepth = from.fullScreenDepth;
  return true;
}
