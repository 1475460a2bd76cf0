/*
 * Runs the CD track properties dialog over a record that the caller owns. CdTrackProperties_Edit
 * creates the window and hands it to the installed loop or to PlainLoop; Proc fills the controls
 * from the record, reads them back on OK or Cancel and hides the window, which is what ends the
 * loop. The window handle and the loop are globals, so one dialog can be open at a time. The
 * window is destroyed only after the loop has returned.
 */
#include "disc/cdtrackproperties.h"

#include <cwchar>
#include <iterator>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "model/core/markers.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

constexpr int kTimeChars = 64;
constexpr DWORD kContextHelpId = 90017;
constexpr int kCaptionChars = 128;
constexpr size_t kIsrcCodeChars = 12;  // country and registrant 5, year and designation 7
constexpr size_t kIsrcRegistrantChars = 5;
constexpr int kIsrcTypedChars = 260;  // the record's room
// Stands in when the language resources have no text for IDS_CD_ISRC_INVALID.
constexpr wchar_t kIsrcInvalidText[] =
    L"The ISRC must be 12 characters: five letters or digits, then seven digits (for example "
    L"USS1Z9900001), or empty.";

HWND g_dialog = nullptr;  // the open dialog: one at a time
// Null until a loop is installed; PlainLoop is used then.
ICdTrackPropertiesLoop* g_loop = nullptr;

// A length is a span on the ruler: no ruler offset.
QZTIMESETTINGS Span(QZTIMESETTINGS format) {
  // The format comes by value, so the record's own offset stays. The length must be shown and read
  // back through the same format to return unchanged.
  format.rulerOffset = 0;
  return format;
}

void ShowTime(HWND dialog, int id, const QZTIMESETTINGS& format, int64_t time) {
  wchar_t text[kTimeChars] = {};
  QzNanoTimeToText(&format, time, text, kTimeChars);
  SetDlgItemTextW(dialog, id, text);
}

// A text that does not parse keeps the previous value.
void ReadTime(HWND dialog, int id, const QZTIMESETTINGS& format, int64_t* inOut) {
  wchar_t text[kTimeChars] = {};
  GetDlgItemTextW(dialog, id, text, kTimeChars);
  int64_t time = 0;
  if (SUCCEEDED(QzTextToNanoTime(&format, text, &time))) *inOut = time;
}

// An index has only a name and a position, so its other controls are disabled and left unfilled;
// ReadBack stops at the same point and leaves those fields as they were.
void Init(HWND dialog, CdTrackPropertiesRecord* record) {
  // The limit leaves room for the terminating null in the record's name.
  SendDlgItemMessageW(dialog, kCdDialogName, EM_LIMITTEXT, std::size(record->name) - 1, 0);
  SendDlgItemMessageW(dialog, kCdDialogIsrc, EM_LIMITTEXT, QZMARKER_ISRC_CHARS, 0);
  SetDlgItemTextW(dialog, kCdDialogName, record->name);
  ShowTime(dialog, kCdDialogPosition, record->format, record->position);
  if (record->isIndex) {
    for (int id : {kCdDialogIsrc, kCdDialogLength, kCdDialogCopyProtection, kCdDialogEmphasis})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    return;
  }
  SetDlgItemTextW(dialog, kCdDialogIsrc, record->isrc);
  CheckDlgButton(dialog, kCdDialogEmphasis, record->preEmphasis ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kCdDialogCopyProtection, record->copyProtection ? BST_CHECKED : BST_UNCHECKED);
  ShowTime(dialog, kCdDialogLength, Span(record->format), record->length);
}

void ReadBack(HWND dialog, CdTrackPropertiesRecord* record) {
  GetDlgItemTextW(dialog, kCdDialogName, record->name, static_cast<int>(std::size(record->name)));
  ReadTime(dialog, kCdDialogPosition, record->format, &record->position);
  if (record->isIndex) return;
  wchar_t typed[kIsrcTypedChars] = {};
  GetDlgItemTextW(dialog, kCdDialogIsrc, typed, kIsrcTypedChars);
  // Cancel reads back what OK would have refused as it was typed.
  if (!CdTrackProperties_ParseIsrc(typed, record->isrc, std::size(record->isrc))) wcscpy(record->isrc, typed);
  record->preEmphasis = IsDlgButtonChecked(dialog, kCdDialogEmphasis) == BST_CHECKED;
  record->copyProtection = IsDlgButtonChecked(dialog, kCdDialogCopyProtection) == BST_CHECKED;
  ReadTime(dialog, kCdDialogLength, Span(record->format), &record->length);
}

// OK with an ISRC that does not parse says so and stays, the ISRC selected.
bool IsrcRefused(HWND dialog, const CdTrackPropertiesRecord* record) {
  if (record->isIndex) return false;
  wchar_t typed[kIsrcTypedChars] = {}, code[kIsrcCodeChars + 1] = {};
  GetDlgItemTextW(dialog, kCdDialogIsrc, typed, kIsrcTypedChars);
  // This is a trial run whose result is dropped; ReadBack parses again and stores the code.
  if (CdTrackProperties_ParseIsrc(typed, code, std::size(code))) return false;
  const wchar_t* text = QzGetString(nullptr, IDS_CD_ISRC_INVALID);
  wchar_t caption[kCaptionChars] = {};
  GetWindowTextW(dialog, caption, kCaptionChars);
  MessageBoxW(dialog, text && text[0] ? text : kIsrcInvalidText, caption, MB_OK | MB_ICONEXCLAMATION);
  HWND edit = GetDlgItem(dialog, kCdDialogIsrc);
  SetFocus(edit);
  // Selects the whole text, so that typing replaces it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  return true;
}

// Lives on the stack of CdTrackProperties_Edit and is reached through DWLP_USER. ok stays false
// unless OK was accepted, so a window closed by any other route counts as cancelled.
struct DialogState {
  CdTrackPropertiesRecord* record;
  bool ok = false;
};

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<DialogState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowContextHelpId(dialog, kContextHelpId);
      state->record->dialog = dialog;
      Init(dialog, state->record);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) != IDOK && LOWORD(wparam) != IDCANCEL) return FALSE;
      // A refused ISRC returns before ReadBack, so the record is unchanged and the dialog stays
      // visible with its loop running.
      if (LOWORD(wparam) == IDOK && IsrcRefused(dialog, state->record)) return TRUE;
      ReadBack(dialog, state->record);
      state->ok = LOWORD(wparam) == IDOK;
      ShowWindow(dialog, SW_HIDE);  // ends the loop
      return TRUE;
    default: return FALSE;
  }
}

void Centre(HWND dialog, HWND owner) {
  RECT box{}, around{};
  GetWindowRect(dialog, &box);
  // Without an owner, or when its rectangle cannot be had, the dialog is centred in the work area.
  // For an owner from 100 to 900 and a dialog 300 wide, the left edge is 100 + (800 - 300) / 2 =
  // 350.
  if (!owner || !GetWindowRect(owner, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const int w = box.right - box.left, h = box.bottom - box.top;
  SetWindowPos(dialog, nullptr, around.left + (around.right - around.left - w) / 2,
               around.top + (around.bottom - around.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlainLoop(HWND dialog) {
  // The dialog has to be visible before the loop starts, because the loop's condition ends it as
  // soon as the window is hidden.
  ShowWindow(dialog, SW_SHOW);
  MSG msg;
  while (IsWindow(dialog) && IsWindowVisible(dialog) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

// Builds the code in a local buffer, so `out` is written only on success. "us-s1z-99-00001"
// becomes "USS1Z9900001"; "USS1Z99A0001" fails at its eighth character, since letters are allowed
// only in the first five places.
bool CdTrackProperties_ParseIsrc(const wchar_t* text, wchar_t* out, size_t capacity) {
  if (!text || !out || capacity <= kIsrcCodeChars) return false;
  wchar_t code[kIsrcCodeChars + 1] = {};
  size_t n = 0;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L'-' || *p == L' ') continue;
    const wchar_t c = (*p >= L'a' && *p <= L'z') ? wchar_t(*p - L'a' + L'A') : *p;
    const bool digit = c >= L'0' && c <= L'9', letter = c >= L'A' && c <= L'Z';
    // The count is tested before the store below, so a thirteenth character is refused and never
    // written.
    if (n >= kIsrcCodeChars || !(digit || (letter && n < kIsrcRegistrantChars))) return false;
    code[n++] = c;
  }
  // No characters at all means no ISRC and is valid, also when only hyphens or spaces were typed;
  // 1 to 11 characters are an unfinished code.
  if (n != 0 && n != kIsrcCodeChars) return false;
  wcscpy(out, code);
  return true;
}

void CdTrackProperties_InstallLoop(ICdTrackPropertiesLoop* loop) { g_loop = loop; }

HWND CdTrackProperties_Window() { return g_dialog; }

HRESULT CdTrackProperties_Edit(HWND owner, CdTrackPropertiesRecord* record) {
  if (!record) return E_POINTER;
  if (g_dialog) {
    // The open dialog handles this as its own Cancel: it reads back into its own record and hides,
    // and its loop ends in the earlier call. That call also destroys the window and clears
    // g_dialog, so this one must not do so and leaves `record` untouched.
    SendMessageW(g_dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return QZ_E_CANCELLED;
  }
  HMODULE module = QzLang_GetModule(QzLang_GetCurrent());
  DialogState state{record};
  HWND dialog = CreateDialogParamW(module ? module : GetModuleHandleW(nullptr),
                                   MAKEINTRESOURCEW(IDD_CD_TRACK_PROPERTIES), owner, &Proc,
                                   reinterpret_cast<LPARAM>(&state));
  if (!dialog) return QZ_E_NOWINDOW;
  g_dialog = dialog;
  Centre(dialog, owner);
  // Each loop shows the dialog once its owner takes no input.
  if (g_loop)
    g_loop->Run(dialog, owner);
  else
    PlainLoop(dialog);
  // The loop also ends when the window has already been destroyed. It must be gone before this
  // function returns, since it holds a pointer to `state`.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  g_dialog = nullptr;
  record->dialog = nullptr;
  return state.ok ? S_OK : QZ_E_CANCELLED;
}
