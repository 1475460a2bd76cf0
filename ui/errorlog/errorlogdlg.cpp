/*
 * Shows an error log in a dialog around a CQzLogCtl, with the texts, buttons and list order chosen
 * by an ErrorLogDlgConfig. DoModal and Create share one template; on WM_INITDIALOG the log control
 * replaces a placeholder, the buttons are arranged for the button mode and the dialog is centred.
 * WM_SIZE lays the children out again, and WM_DESTROY takes the log control down. The log itself
 * is borrowed: this class never deletes it, so it must outlive the dialog.
 */
#include "ui/errorlog/errorlogdlg.h"

#include "ui/dialogtemplatebuilder.h"

#include <algorithm>
#include <new>

// The dialogs' texts by text id (not command ids).
const ErrorLogDlgConfig kErrorLogDlgProblems = {33061, 33060, 33059, 1, 0, 7};
const ErrorLogDlgConfig kErrorLogDlgSkin = {33062, 33060, 33058, 2, 0, 7};
// Flags 3 joins QZERRLOGDLG_HIDE_MESSAGE and QZERRLOGDLG_LOG_ORDER. The message is hidden, so its
// two zero text ids are never looked up.
const ErrorLogDlgConfig kErrorLogDlgPlain = {33063, 0, 0, 2, 3, 15};

namespace {

constexpr UINT kCloseCaptionId = 33057;  // a text id, not a command
constexpr int kMargin = 8;

const DLGTEMPLATE* ErrorLogTemplate() {
  // Static because Template returns a pointer into the builder's own words, which must outlive
  // this call.
  static const DialogTemplateBuilder builder = [] {
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 280, 180, L"");
    b.Add(L"Static", L"", IDC_ERRLOG_MESSAGE, WS_VISIBLE | SS_LEFT, 7, 7, 266, 20);
    b.Add(L"Static", L"", IDC_ERRLOG_CONTROL, 0, 7, 30, 266, 122);
    b.Add(L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 169, 159, 50, 14);
    b.Add(L"Button", L"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 223, 159, 50, 14);
    return b;
  }();
  return builder.Template();
}

RECT ChildRect(HWND dialog, int id) {
  // A missing child gives an all-zero rectangle.
  RECT r{};
  if (HWND child = GetDlgItem(dialog, id)) {
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

}  // namespace

CQzErrorLogDlg::CQzErrorLogDlg(CQzErrorLog* log, const ErrorLogDlgConfig& config)
    : log_(log),
      config_(config),
      logControlOptions_((config.flags & QZERRLOGDLG_LOG_ORDER) ? QZLOGCTL_REFILL | QZLOGCTL_UPDATE_HELP
                                                                 : QZLOGCTL_REFILL | QZLOGCTL_UPDATE_HELP |
                                                                       QZLOGCTL_GROUP) {}

CQzErrorLogDlg::~CQzErrorLogDlg() {
  // The window goes first, while this class's DlgProc can still answer WM_DESTROY. OnDestroy
  // clears logControl_, so the delete below then has nothing left to do.
  if (Window()) DestroyWindow(Window());
  delete logControl_;
}

INT_PTR CQzErrorLogDlg::DoModal(HWND owner, const LogCtlToolbarConfig* toolbarConfig) {
  // A null configuration leaves the one already held in place.
  if (toolbarConfig) toolbarConfig_ = *toolbarConfig;
  return DoModalIndirect(ErrorLogTemplate(), owner);
}

HRESULT CQzErrorLogDlg::Create(HWND parent, const LogCtlToolbarConfig* toolbarConfig) {
  if (toolbarConfig) toolbarConfig_ = *toolbarConfig;
  return CreateIndirect(ErrorLogTemplate(), parent, 0);
}

void CQzErrorLogDlg::OnInitDialog() {
  HWND dialog = Window();
  const bool hasErrors = HasErrors();
  logControl_ = new (std::nothrow) CQzLogCtl(logControlOptions_, config_.logControlFlags);
  // If the control cannot be made, the dialog still opens with its message and buttons, and
  // logControl_ stays null.
  if (logControl_ && SUCCEEDED(logControl_->Create(dialog, &toolbarConfig_, IDC_ERRLOG_CONTROL))) {
    HWND placeholder = GetDlgItem(dialog, IDC_ERRLOG_CONTROL);
    const RECT r = ChildRect(dialog, IDC_ERRLOG_CONTROL);
    // Inserted right behind the placeholder, the control takes over its place in the tab order as
    // well as its rectangle.
    SetWindowPos(logControl_->Window(), placeholder, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW);
    // The control was created with the placeholder's id, so the lookup might return either window;
    // the comparison keeps the new control from being destroyed. Once the placeholder is gone, the
    // id leads Layout to the control.
    if (placeholder && placeholder != logControl_->Window()) DestroyWindow(placeholder);
    SetWindowLongPtrW(logControl_->Window(), GWLP_ID, IDC_ERRLOG_CONTROL);
    logControl_->SetLog(log_);
    // SetLog returns early when it is given the log it already holds, so the list is filled
    // explicitly here.
    logControl_->Refresh(logControlOptions_);
  } else {
    delete logControl_;
    logControl_ = nullptr;
  }
  SetWindowTextW(dialog, LogText(config_.titleId));
  HWND message = GetDlgItem(dialog, IDC_ERRLOG_MESSAGE);
  if (config_.flags & QZERRLOGDLG_HIDE_MESSAGE)
    ShowWindow(message, SW_HIDE);
  else
    SetWindowTextW(message, LogText(hasErrors ? config_.messageWithEntriesId : config_.messageWhenEmptyId));
  HWND ok = GetDlgItem(dialog, IDOK);
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  // With a single button, OK moves into Cancel's place at the right, and Cancel is hidden but
  // still serves Layout as a measure.
  if (config_.buttonMode == 0 || config_.buttonMode == 2) {
    const RECT r = ChildRect(dialog, IDCANCEL);
    ShowWindow(cancel, SW_HIDE);
    MoveWindow(ok, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  if (config_.buttonMode == 1 && hasErrors) EnableWindow(ok, FALSE);
  if (config_.buttonMode == 2) SetWindowTextW(ok, LogText(kCloseCaptionId));

  // Centred on the owner, or on the work area without one.
  RECT bounds, own;
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (!owner || !GetWindowRect(owner, &bounds)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &bounds, 0);
  GetWindowRect(dialog, &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  // An owner spanning 100 to 900 and a dialog 300 wide give a left edge of 100 + (800 - 300) / 2 =
  // 350.
  SetWindowPos(dialog, nullptr, bounds.left + (bounds.right - bounds.left - w) / 2,
               bounds.top + (bounds.bottom - bounds.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Buttons keep their size at the bottom right; the log control fills the rest.
void CQzErrorLogDlg::Layout() {
  HWND dialog = Window();
  RECT client;
  GetClientRect(dialog, &client);
  const RECT ok = ChildRect(dialog, IDOK);
  const RECT cancel = ChildRect(dialog, IDCANCEL);
  const int buttonW = cancel.right - cancel.left, buttonH = cancel.bottom - cancel.top;
  const int buttonTop = client.bottom - kMargin - buttonH;
  const bool cancelShown = IsWindowVisible(GetDlgItem(dialog, IDCANCEL)) != FALSE;
  const int cancelLeft = client.right - kMargin - buttonW;
  MoveWindow(GetDlgItem(dialog, IDCANCEL), cancelLeft, buttonTop, buttonW, buttonH, TRUE);
  // In a client area 400 wide with buttons 75 wide, Cancel starts at 400 - 8 - 75 = 317 and OK at
  // 317 - 4 - 75 = 238. With Cancel hidden, OK starts at 317.
  MoveWindow(GetDlgItem(dialog, IDOK), cancelShown ? cancelLeft - kMargin / 2 - (ok.right - ok.left) : cancelLeft,
             buttonTop, ok.right - ok.left, buttonH, TRUE);
  const RECT message = ChildRect(dialog, IDC_ERRLOG_MESSAGE);
  // The left margin is repeated on the right, and the height stays as it was.
  MoveWindow(GetDlgItem(dialog, IDC_ERRLOG_MESSAGE), message.left, message.top, client.right - 2 * message.left,
             message.bottom - message.top, TRUE);
  if (logControl_) {
    const RECT r = ChildRect(dialog, IDC_ERRLOG_CONTROL);
    // The height is held at zero or more, since a very low dialog puts the buttons above the
    // control's top edge.
    MoveWindow(logControl_->Window(), r.left, r.top, client.right - kMargin - r.left,
               std::max(0, buttonTop - kMargin - static_cast<int>(r.top)), TRUE);
  }
}

void CQzErrorLogDlg::OnDestroy() {
  if (logControl_) {
    if (logControl_->Window()) DestroyWindow(logControl_->Window());
    // The pointer is cleared after the delete, because the destructor deletes it too and Layout
    // tests it.
    delete logControl_;
    logControl_ = nullptr;
  }
}

INT_PTR CQzErrorLogDlg::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CQzDialog::DlgProc(dialog, message, wParam, lParam);
      OnInitDialog();
      return TRUE;
    case WM_SIZE:
      Layout();
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_COMMAND:
      // Errors may not be confirmed: OK while they are listed counts as Cancel.
      if (LOWORD(wParam) == IDOK && HasErrors()) {
        // This holds in every button mode, so a lone OK or Close button also arrives as Cancel
        // while errors are listed.
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      }
      break;
  }
  return CQzDialog::DlgProc(dialog, message, wParam, lParam);
}
