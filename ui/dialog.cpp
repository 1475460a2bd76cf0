/*
 * Creates dialogs from templates and ties each window to its CQzDialog. The object's address
 * travels as the creation parameter; SharedDialogProc stores it with the window at WM_INITDIALOG
 * and from then on offers messages to the skin first and to DlgProc second. Plain dialogs live on
 * the caller's message loop, modal ones inside the DialogBox calls, and modeless ones in
 * RunModelessLoop. mode_ tells End which of these it has to finish. Modal runs also leave a row on
 * a shared stack while they last.
 */
#include "ui/dialog.h"

#include <vector>

#include "framework/application.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr HRESULT kNoDialog = QZ_E_NODIALOG;
constexpr UINT kTemplateIdMask = 0xFFFF;
constexpr int kLoopEnd = 0, kLoopGoOn = 1;

struct ModalRow {
  HMODULE module;
  UINT templateId;
  HWND owner;
};

std::vector<ModalRow>& ModalStack() {
  // Built on first use, so it does not depend on the order in which the program's globals are
  // constructed.
  static std::vector<ModalRow> stack;
  return stack;
}

// Falls back to the toolkit's own module when there is no application, no language or no module
// for it.
HMODULE LanguageModule() {
  HMODULE module = nullptr;
  if (g_pQzApp && g_pQzApp->Language()) module = QzLang_GetModule(g_pQzApp->Language());
  return module ? module : Toolkit_Instance();
}

}  // namespace

HRESULT Dialog_CreationFailed() { return kNoDialog; }

// The fields are set before the create call because DlgProc already runs inside it, for
// WM_INITDIALOG.
HRESULT CQzDialog::CreateWithMode(int mode, UINT templateId, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                  int controlId) {
  mode_ = mode;
  // Resource ids have 16 bits, so 0x10065 is looked up and kept as 0x65; -1 marks a template in
  // memory.
  templateId_ = dialogTemplate ? -1 : static_cast<int>(templateId & kTemplateIdMask);
  owner_ = parent;
  state_ = 0;
  if (dialogTemplate)
    CreateDialogIndirectParamW(LanguageModule(), dialogTemplate, parent, &CQzDialog::SharedDialogProc,
                               reinterpret_cast<LPARAM>(this));
  else
    CreateDialogParamW(LanguageModule(), MAKEINTRESOURCEW(templateId & kTemplateIdMask), parent,
                       &CQzDialog::SharedDialogProc, reinterpret_cast<LPARAM>(this));
  // SharedDialogProc sets window_ during creation and clears it on WM_DESTROY, so a dialog that
  // destroyed itself while initialising also counts as failed.
  if (!window_) return kNoDialog;
  SetWindowLongPtrW(window_, GWLP_ID, controlId);
  return S_OK;
}

HRESULT CQzDialog::Create(UINT templateId, HWND parent, int controlId) {
  return CreateWithMode(QZDLG_PLAIN, templateId, nullptr, parent, controlId);
}

HRESULT CQzDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, int controlId) {
  if (!dialogTemplate) return E_INVALIDARG;
  return CreateWithMode(QZDLG_PLAIN, 0, dialogTemplate, parent, controlId);
}

INT_PTR CQzDialog::DoModal(UINT templateId, HWND owner) {
  mode_ = QZDLG_MODAL;
  templateId_ = static_cast<int>(templateId & kTemplateIdMask);
  owner_ = owner;
  state_ = 0;
  const HMODULE module = LanguageModule();
  // Pushed before the call, so the dialog's own initialisation already finds itself on the stack.
  // Dialogs nested inside push and pop above this row, which leaves it on top again for pop_back.
  ModalStack().push_back(ModalRow{module, templateId, owner});
  const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(templateId & kTemplateIdMask), owner,
                                         &CQzDialog::SharedDialogProc, reinterpret_cast<LPARAM>(this));
  ModalStack().pop_back();
  return result;
}

INT_PTR CQzDialog::DoModalIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner) {
  if (!dialogTemplate) return -1;
  mode_ = QZDLG_MODAL;
  templateId_ = -1;
  owner_ = owner;
  state_ = 0;
  const HMODULE module = LanguageModule();
  // The id 0x10000 lies just above the 16-bit range, so a template in memory is not mistaken for a
  // resource id.
  ModalStack().push_back(ModalRow{module, kTemplateIdMask + 1, owner});
  const INT_PTR result = DialogBoxIndirectParamW(module, dialogTemplate, owner, &CQzDialog::SharedDialogProc,
                                                 reinterpret_cast<LPARAM>(this));
  ModalStack().pop_back();
  return result;
}

HRESULT CQzDialog::RunModeless(UINT templateId, HWND owner, CQzApp* application) {
  HRESULT hr = CreateWithMode(QZDLG_MODELESS, templateId, nullptr, owner, 0);
  if (FAILED(hr)) return hr;
  return RunModelessLoop(owner, application);
}

HRESULT CQzDialog::RunModelessIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner, CQzApp* application) {
  if (!dialogTemplate) return E_INVALIDARG;
  HRESULT hr = CreateWithMode(QZDLG_MODELESS, 0, dialogTemplate, owner, 0);
  if (FAILED(hr)) return hr;
  return RunModelessLoop(owner, application);
}

int CQzDialog::LoopCallback(MSG* message, int phase, void* data) {
  auto* self = static_cast<CQzDialog*>(data);
  // The window is compared too, so the end message of another modeless dialog does not stop this
  // loop.
  if (message && message->message == QZWM_END_MODELESS && message->hwnd == self->window_) return kLoopEnd;
  if (!self->window_ || !IsWindow(self->window_)) return kLoopEnd;
  // Once the end is requested the filter is no longer asked; the loop runs on until the posted
  // message arrives.
  if (self->state_ & kEndRequested) return kLoopGoOn;
  return self->LoopFilter(message, phase) ? kLoopGoOn : kLoopEnd;
}

HRESULT CQzDialog::RunModelessLoop(HWND owner, CQzApp* application) {
  // The earlier dialog is put back after the loop, which lets these runs nest.
  HWND previousPopup = application ? application->HidingDialog() : nullptr;
  if (application) application->SetHidingDialog(window_);
  // An owner that was already disabled, for example by an outer dialog, must stay disabled
  // afterwards.
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  if (application) {
    application->RunModalLoop(FALSE, &CQzDialog::LoopCallback, this, 0);
  } else {
    MSG message;
    for (;;) {
      // Asked before GetMessageW blocks, so a window destroyed by the last message ends the loop
      // at once.
      if (!LoopCallback(nullptr, QZMODAL_IDLE, this)) break;
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        // GetMessageW has taken WM_QUIT off the queue; posting it again lets the outer loop end as
        // well.
        if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (!LoopCallback(&message, QZMODAL_DISPATCH, this)) break;
      // Tab, arrows, Enter and Esc are handled here; a message taken this way must not be
      // dispatched a second time.
      if (IsDialogMessageW(window_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The owner is enabled before the dialog goes, otherwise Windows could activate another
  // program's window instead.
  if (owner) EnableWindow(owner, ownerEnabled);
  if (application) application->SetHidingDialog(previousPopup);
  return Destroy();
}

BOOL CQzDialog::End(HWND dialogWindow, INT_PTR result) {
  GiveFocusBack();
  switch (mode_) {
    case QZDLG_MODAL:
      return EndDialog(dialogWindow, result);
    case QZDLG_MODELESS:
      // End usually runs inside one of the dialog's own messages, so the loop destroys the window
      // later. The flag is set only after a successful post; without the message the loop would go
      // on and skip its filter. The result is not kept in this mode.
      if (!PostMessageW(window_, QZWM_END_MODELESS, 0, 0)) return FALSE;
      state_ |= kEndRequested;
      return TRUE;
    default:
      return FALSE;
  }
}

HRESULT CQzDialog::GetTemplateSize(UINT templateId, HWND parent, SIZE* size) {
  if (!size) return E_POINTER;
  size->cx = size->cy = 0;
  // Dialog units become pixels only with the dialog's font, so a real window is made and measured;
  // DlgProc sees its messages too.
  HRESULT hr = Create(templateId, parent, 0);
  if (SUCCEEDED(hr)) {
    RECT r;
    GetWindowRect(window_, &r);
    size->cx = r.right - r.left;
    size->cy = r.bottom - r.top;
    Destroy();
  }
  return hr;
}

INT_PTR CQzDialog::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  const bool ends = mode_ == QZDLG_MODAL || mode_ == QZDLG_MODELESS;
  if (message == WM_CLOSE && ends) {
    // Closing ends with 0, which a modal caller can tell from IDCANCEL.
    End(dialog, 0);
    return 1;
  }
  if (message == WM_COMMAND && ends) {
    const UINT id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) {
      End(dialog, id);
      return 1;
    }
  }
  return 0;
}

BOOL CQzDialog::LoopFilter(MSG*, int) { return TRUE; }

INT_PTR CALLBACK CQzDialog::SharedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    auto* self = reinterpret_cast<CQzDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (!self) return 1;
    self->window_ = dialog;
    self->disregard_ = 0;
    self->skin_.reset(QzDialogSkin_Create());
    // The skin's answer is dropped here, so DlgProc decides the value returned for WM_INITDIALOG.
    if (self->skin_) self->skin_->DialogProc(dialog, message, wParam, lParam);
    return self->DlgProc(dialog, message, wParam, lParam);
  }
  auto* self = reinterpret_cast<CQzDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  // Messages such as WM_SETFONT come before WM_INITDIALOG and find no object yet; they get the
  // default handling.
  if (!self || !self->window_ || self->disregard_) return 0;
  if (self->skin_) {
    if (const INT_PTR skinned = self->skin_->DialogProc(dialog, message, wParam, lParam)) return skinned;
  }
  const INT_PTR result = self->DlgProc(dialog, message, wParam, lParam);
  // Runs after DlgProc, which can still use window_ during WM_DESTROY. The stored address is read
  // again because DlgProc may have changed it, and the object is touched only if it still matches.
  if (message == WM_DESTROY && reinterpret_cast<CQzDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)) == self) {
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    self->skin_.reset();
  }
  return result;
}

bool ModalDialogStack_IsAnyRunning() { return !ModalStack().empty(); }

bool ModalDialogStack_Contains(HMODULE module, UINT templateId) {
  for (const ModalRow& row : ModalStack())
    if (row.module == module && row.templateId == templateId) return true;
  return false;
}
