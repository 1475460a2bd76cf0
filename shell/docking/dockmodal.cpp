/*
 * Runs a caller's handler inside a modal dialog whose template is built in memory. The handler,
 * its context and the rectangle travel in a record on the caller's stack, which the dialog
 * procedure keeps in the dialog's user slot and reads for each message. A depth count on the
 * manager lets only the outermost call disable and re-enable the other windows.
 */
#include "shell/docking/dockmodal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "controlsurface/controlsurface.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"

namespace {

// WS_POPUP, WS_BORDER, WS_DLGFRAME, WS_SYSMENU, WS_THICKFRAME, DS_MODALFRAME, DS_ABSALIGN.
constexpr DWORD kModalStyle = 0x80CC2081;
// Room enough for the longest title: an 18-byte header, two words and 256 characters come to 534
// bytes.
constexpr size_t kTemplateBytes = 1024;
constexpr size_t kTitleChars = 256;

// Lives on the stack of DockWindow_RunModal, which is sound because the dialog call returns only
// after the dialog has ended.
struct ModalRun {
  DockManager* manager;
  DockModalHandler handler;
  void* context;
  RECT rect;
  HWND previousModal;
};

INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG stores the record; those get the default
  // handling below.
  auto* run = reinterpret_cast<ModalRun*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    run = reinterpret_cast<ModalRun*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // The handler sees a creation message as an ordinary window would, but only lpCreateParams is
    // filled in.
    CREATESTRUCTW create{};
    create.lpCreateParams = run->context;
    if (run->handler(run->context, dialog, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
      // A refused dialog is never shown here, yet its WM_DESTROY still reaches the handler.
      EndDialog(dialog, -1);
      return TRUE;
    }
    // The template's numbers count as dialog units, so the pixel rectangle has to be set here.
    SetWindowPos(dialog, nullptr, run->rect.left, run->rect.top, run->rect.right - run->rect.left,
                 run->rect.bottom - run->rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(dialog, SW_SHOW);
    if (run->manager) {
      // Nested dialogs form a chain: each remembers the one before it and puts it back when
      // destroyed.
      run->previousModal = run->manager->modalWindow;
      run->manager->modalWindow = dialog;
    }
    return TRUE;
  }
  if (!run) return FALSE;
  if (message == WM_DESTROY) {
    if (HWND main = Frame_GetWindow()) SetFocus(main);
    run->handler(run->context, dialog, message, wParam, lParam);
    if (run->manager) run->manager->modalWindow = run->previousModal;
    return TRUE;
  }
  return run->handler(run->context, dialog, message, wParam, lParam);
}

// The template: the header, no menu, the default class, the title; no controls.
std::vector<uint8_t> BuildTemplate(const RECT& rect, const wchar_t* title) {
  std::vector<uint8_t> bytes(kTemplateBytes, 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(bytes.data());
  header->style = kModalStyle;
  header->cdit = 0;
  header->x = static_cast<short>(rect.left);
  header->y = static_cast<short>(rect.top);
  header->cx = static_cast<short>(rect.right - rect.left);
  header->cy = static_cast<short>(rect.bottom - rect.top);
  auto* words = reinterpret_cast<WORD*>(bytes.data() + sizeof(DLGTEMPLATE));
  words[0] = 0;  // no menu
  words[1] = 0;  // the dialog class
  // Titles are cut to 255 characters to leave room for the terminator; a null title becomes an
  // empty one.
  const size_t chars = title ? std::min(wcslen(title), kTitleChars - 1) : 0;
  if (chars) std::memcpy(&words[2], title, chars * sizeof(wchar_t));
  words[2 + chars] = 0;
  return bytes;
}

void EnableFloating(DockManager* manager, BOOL enable) {
  if (!manager) return;
  for (DockWindow* w : manager->windows) {
    if (!(w->flags & DOCKF_ATTACHED) && w->window) EnableWindow(w->window, enable);
  }
}

}  // namespace

INT_PTR DockWindow_RunModal(DockManager* manager, HWND owner, const wchar_t* title, const RECT& rect,
                            DockModalHandler handler, void* context) {
  if (!handler) return -1;
  const std::vector<uint8_t> bytes = BuildTemplate(rect, title);
  ModalRun run{manager, handler, context, rect, nullptr};
  HWND focus = GetFocus();
  FrameContext* frame = Frame_GetContext();
  // Without a manager there is no depth to read, so such a call counts as outermost.
  const bool outermost = !manager || manager->modalDepth == 0;
  if (manager) ++manager->modalDepth;
  if (outermost) {
    EnableFloating(manager, FALSE);
    if (frame) Frame_EnableWindows(frame, FALSE);
  }
  // Saved and cleared for the dialog's run, then restored to the value found here.
  const bool popupModal = App_HasFlag(APPF_POPUP_MODAL);
  App_SetFlag(APPF_POPUP_MODAL, false);
  ControlSurface_SetModalDialog(1, 0);
  const INT_PTR result = DialogBoxIndirectParamW(g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr),
                                                 reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, ModalProc,
                                                 reinterpret_cast<LPARAM>(&run));
  ControlSurface_SetModalDialog(0, 0);
  App_SetFlag(APPF_POPUP_MODAL, popupModal);
  if (manager) manager->modalWindow = run.previousModal;
  if (outermost) {
    // Enabling comes before the focus is restored, since a disabled window cannot take it.
    if (frame) Frame_EnableWindows(frame, TRUE);
    EnableFloating(manager, TRUE);
  }
  // The handler may have destroyed the window that had the focus.
  if (focus && IsWindow(focus)) SetFocus(focus);
  if (manager) --manager->modalDepth;
  return result;
}
