#include "ui/popupdialog.h"

#include "framework/application.h"

namespace {

constexpr int kLoopEnd = 0, kLoopGoOn = 1;
constexpr int kClassNameLength = 260;
constexpr int kPhaseConsumed = 0, kPhaseConsumedLate = 1;

CQzApp* Application() { return dynamic_cast<CQzApp*>(g_pQzApp); }

HWND ActivePopup() {
  CQzApp* application = Application();
  return application ? application->HidingDialog() : nullptr;
}

void SetActivePopup(HWND popup) {
  if (CQzApp* application = Application()) application->SetHidingDialog(popup);
}

bool IsButtonPress(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

bool IsButtonRelease(UINT message) {
  return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

bool ClassIs(HWND window, const wchar_t* name) {
  wchar_t buffer[kClassNameLength] = {};
  if (!window || !GetClassNameW(window, buffer, kClassNameLength)) return false;
  return lstrcmpiW(buffer, name) == 0;
}

bool IsSameOrInside(HWND outer, HWND window) { return window && (window == outer || IsChild(outer, window)); }

// The toolkit's own loop when no application object runs one: the same phases.
void RunOwnLoop(HWND popup, int (*filter)(MSG*, int, void*), void* data) {
  MSG message;
  for (;;) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!filter(&message, QZMODAL_PEEK, data)) return;
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      if (IsWindow(popup) && IsDialogMessageW(popup, &message)) {
        if (!filter(&message, QZMODAL_DIALOGMESSAGE, data)) return;
        continue;
      }
      if (!filter(&message, QZMODAL_DISPATCH, data)) return;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    } else {
      if (!filter(nullptr, QZMODAL_IDLE, data)) return;
      WaitMessage();
    }
  }
}

}  // namespace

HRESULT CQzHidingDialog::AfterCreate(HRESULT created, HWND parent) {
  if (FAILED(created)) return created;
  isOpen_ = 1;
  if (!parent) {
    LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_CHILD | WS_POPUP);
    SetWindowLongPtrW(window_, GWL_STYLE, style | WS_POPUP);
  }
  return S_OK;
}

HRESULT CQzHidingDialog::Create(UINT templateId, HWND parent, int controlId) {
  parent_ = parent;
  savedFocus_ = GetFocus();
  endReason_ = QZPOPUP_END_OUTSIDE;
  return AfterCreate(CQzDialog::Create(templateId, parent, controlId), parent);
}

HRESULT CQzHidingDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent, int controlId) {
  parent_ = parent;
  savedFocus_ = GetFocus();
  endReason_ = QZPOPUP_END_OUTSIDE;
  return AfterCreate(CQzDialog::CreateIndirect(dialogTemplate, parent, controlId), parent);
}

int CQzHidingDialog::Run() {
  if (!window_) return 0;
  previousActive_ = ActivePopup();
  SetActivePopup(window_);
  if (CQzApp* application = Application())
    return application->RunModalLoop(FALSE, &CQzHidingDialog::LoopFilter, this, 0);
  RunOwnLoop(window_, &CQzHidingDialog::LoopFilter, this);
  if (ActivePopup() == window_) SetActivePopup(previousActive_);
  return 0;
}

void CQzHidingDialog::Close(int reason) {
  if (window_) PostMessageW(window_, QZWM_POPUP_CLOSE, static_cast<WPARAM>(reason), 0);
}

INT_PTR CQzHidingDialog::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    isOpen_ = 0;
    if (ActivePopup() == dialog) SetActivePopup(previousActive_);
  }
  return CQzDialog::DlgProc(dialog, message, wParam, lParam);
}

bool CQzHidingDialog::IsInside(HWND popup, HWND clicked) {
  if (!popup || !clicked) return false;
  if (IsSameOrInside(popup, clicked)) return true;
  wchar_t name[kClassNameLength] = {};
  if (!GetClassNameW(clicked, name, kClassNameLength)) return false;
  // An open combo-box list or date-picker calendar belongs to whoever opened it.
  if (lstrcmpiW(name, L"ComboLBox") == 0) return GetParent(clicked) == GetDesktopWindow() || !GetParent(clicked);
  if (lstrcmpiW(name, L"SysMonthCal32") == 0) return ClassIs(GetParent(clicked), L"DropDown");
  return false;
}

bool CQzHidingDialog::OwnsKeyMessage(const MSG* message) const {
  if (!IsSameOrInside(window_, message->hwnd)) return false;
  HWND active = ActivePopup();
  // Without an application object this pop-up is the only one.
  return !Application() || IsSameOrInside(active, window_);
}

int CQzHidingDialog::CloseFromLoop(MSG* message, int phase) {
  closeTime_ = message ? static_cast<DWORD>(message->time) : GetMessageTime();
  closedByPress_ = message && IsButtonPress(message->message);
  closePos_ = message ? static_cast<DWORD>(MAKELONG(message->pt.x, message->pt.y)) : GetMessagePos();
  Destroy();
  if (phase == QZMODAL_DISPATCH && message) {
    TranslateMessage(message);
    DispatchMessageW(message);
  }
  return kLoopEnd;
}

int CQzHidingDialog::LoopFilter(MSG* message, int phase, void* data) {
  auto* self = static_cast<CQzHidingDialog*>(data);
  if (!self->window_ || !IsWindow(self->window_)) return kLoopEnd;
  if (!message) return kLoopGoOn;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (phase) {
    case kPhaseConsumed:
    case kPhaseConsumedLate:
      self->endReason_ = QZPOPUP_END_OUTSIDE;
      return self->CloseFromLoop(message, phase);
    case QZMODAL_DIALOGMESSAGE:
    case QZMODAL_DISPATCH:
      if (message->message == WM_DESTROY && IsSameOrInside(self->window_, message->hwnd))
        return self->CloseFromLoop(message, phase);
      if (message->message == WM_QUIT) return self->CloseFromLoop(message, phase);
      if (message->message == WM_KEYDOWN && message->wParam == VK_TAB && (self->options_ & QZPOPUP_TAB_CLOSES) &&
          !ctrl && self->OwnsKeyMessage(message)) {
        self->endReason_ = shift ? QZPOPUP_END_SHIFTTAB : QZPOPUP_END_TAB;
        if (self->savedFocus_ && IsWindow(self->savedFocus_)) SetFocus(self->savedFocus_);
        return self->CloseFromLoop(nullptr, phase);
      }
      if (message->message == QZWM_POPUP_CLOSE && message->hwnd == self->window_) {
        self->endReason_ = static_cast<int>(message->wParam);
        return self->CloseFromLoop(nullptr, phase);
      }
      return kLoopGoOn;
    case QZMODAL_PEEK: {
      const UINT id = message->message;
      if (id == WM_KEYDOWN && self->OwnsKeyMessage(message)) {
        int reason = -1;
        if (message->wParam == VK_RETURN && (self->options_ & QZPOPUP_ENTER_CLOSES)) reason = QZPOPUP_END_ENTER;
        if (message->wParam == VK_ESCAPE && (self->options_ & QZPOPUP_ESCAPE_CLOSES)) reason = QZPOPUP_END_ESCAPE;
        if (reason < 0) return kLoopGoOn;
        MSG taken;
        PeekMessageW(&taken, message->hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
        self->endReason_ = reason;
        if (self->savedFocus_ && IsWindow(self->savedFocus_)) SetFocus(self->savedFocus_);
        return self->CloseFromLoop(&taken, phase);
      }
      bool press = IsButtonPress(id);
      if (IsButtonRelease(id)) {
        if (self->options_ & QZPOPUP_LET_ONE_RELEASE) {
          self->options_ &= ~QZPOPUP_LET_ONE_RELEASE;
          return kLoopGoOn;
        }
        if (self->options_ & QZPOPUP_RELEASES_STAY) return kLoopGoOn;
        press = true;
      }
      if (press) {
        if (IsInside(self->window_, message->hwnd)) return kLoopGoOn;
        self->endReason_ = QZPOPUP_END_OUTSIDE;
        HWND parent = self->parent_;
        const int result = self->CloseFromLoop(message, phase);
        if (parent && IsWindow(parent)) UpdateWindow(parent);
        return result;
      }
      if (id == QZWM_POPUP_ACTIVATEAPP && LOWORD(message->wParam) == 0) {
        self->endReason_ = QZPOPUP_END_OUTSIDE;
        return self->CloseFromLoop(message, phase);
      }
      return kLoopGoOn;
    }
    default:
      return kLoopGoOn;
  }
}
