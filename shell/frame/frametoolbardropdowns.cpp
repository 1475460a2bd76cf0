#include "shell/frame/frametoolbardropdowns.h"

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "persistence/undocommands.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/frame/undohistorylist.h"

namespace {

constexpr int kAutoRippleCommand = CMD_OPTIONS_DO_AUTO_RIPPLE;
constexpr int kMenuTextMax = 128;
constexpr UINT kDefaultRippleMode = CMD_EDIT_RIPPLE_AFFECTED_TRACKS;
// The texts of the Edit menu's post-edit ripple items, for a frame without that menu.
constexpr const wchar_t* kRippleModeTexts[kRippleModeCount] = {
    L"&Affected Tracks", L"Affected Tracks, &Bus Tracks, Markers, and Envelopes",
    L"All &Tracks, Markers, and Envelopes"};

bool IsRippleMode(UINT command) {
  for (UINT mode : kRippleModeCommands)
    if (mode == command) return true;
  return false;
}

}  // namespace

UINT FrameToolbar_RippleMode() {
  const UINT mode = static_cast<UINT>(g_appPrefs.autoPostEditRippleCommand);
  return IsRippleMode(mode) ? mode : kDefaultRippleMode;
}

HRESULT FrameToolbar_SetRippleMode(UINT command) {
  if (!IsRippleMode(command)) return E_INVALIDARG;
  g_appPrefs.autoPostEditRippleCommand = static_cast<int32_t>(command);
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  return S_OK;
}

HMENU FrameToolbar_BuildRippleModeMenu(HWND frame) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  HMENU main = frame ? GetMenu(frame) : nullptr;
  const UINT current = FrameToolbar_RippleMode();
  for (int i = 0; i < kRippleModeCount; ++i) {
    wchar_t text[kMenuTextMax] = L"";
    if (!main || GetMenuStringW(main, kRippleModeCommands[i], text, kMenuTextMax, MF_BYCOMMAND) <= 0)
      lstrcpynW(text, kRippleModeTexts[i], kMenuTextMax);
    const UINT check = kRippleModeCommands[i] == current ? MF_CHECKED : MF_UNCHECKED;
    if (!AppendMenuW(menu, MF_STRING | check, kRippleModeCommands[i], text)) {
      DestroyMenu(menu);
      return nullptr;
    }
  }
  return menu;
}

UINT FrameToolbar_ShowRippleModeMenu(HWND frame, const RECT& anchor) {
  HMENU menu = FrameToolbar_BuildRippleModeMenu(frame);
  if (!menu) return 0;
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY,
                                                       anchor.left, anchor.bottom, 0, frame, nullptr));
  DestroyMenu(menu);
  if (!IsRippleMode(chosen)) return 0;
  FrameToolbar_SetRippleMode(chosen);
  return chosen;
}

void FrameToolbar_OpenDropDown(int command, const RECT& screen) {
  switch (command) {
    case kCmdEditUndo:
    case kCmdEditRedo:
      Undo_ShowHistoryList(static_cast<UINT>(command), screen);
      break;
    case kAutoRippleCommand: {
      FrameContext* context = Frame_GetContext();
      if (context && context->frame) FrameToolbar_ShowRippleModeMenu(context->frame, screen);
      break;
    }
    default:
      break;
  }
}
