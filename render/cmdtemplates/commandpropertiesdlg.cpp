// The command properties dialog (187): the template box with its save and
// delete buttons, the command box with the built-in commands, the
// parameter, the comment (the caption text of the caption commands, turned
// into caption markup) and the position.
#include <commctrl.h>

#include <cwchar>
#include <string>

#include "kernel/base/qzservice.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/results.h"
#include "captions/cc608/cc608codec.h"
#include "captions/tables/texthelpers.h"
#include "render/cmdtemplates/cmdtemplates.h"
#include "render/cmdtemplates/commandpropertiesdlg.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/controls/colorpicker.h"
#include "ui/skinrestyle.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/wnd.h"

namespace {

// Runs one dialog at a time that edits a CommandEditRecord owned by the caller.
// CommandPropertiesDlg_Run creates the window, hands it to the installed loop or to OwnLoop, and
// destroys it once it hides. Proc fills the controls from the record, reacts to boxes and buttons,
// and calls ReadBack before it hides the window on OK or Cancel. A DialogState on Run's stack ties
// these steps together through DWLP_USER. g_open names the open window, so that a second call
// cancels the first.
constexpr int kDialogFont = 100;
constexpr int kPositionChars = 260;
constexpr UINT kStringSaveTemplate = 47431;
constexpr UINT kStringDeleteTemplate = 47432;
constexpr UINT kStringDamaged = 47430;
constexpr UINT kStringNotSaved = 47433;
constexpr wchar_t kDamagedSuffix[] = L".damaged";

// Lives on the stack of CommandPropertiesDlg_Run. The result starts as IDCANCEL, so a dialog
// destroyed without OK or Cancel counts as cancelled.
struct DialogState {
  CommandEditRecord* record;
  QZTIMESETTINGS format;
  HWND toolbar;
  int result = IDCANCEL;
};

HWND g_open = nullptr;
QzService<ICommandPropertiesHelp> g_help;  // none: help asks for nothing
QzService<ICommandPropertiesLoop, void> g_loop;  // none: the dialog's own loop
wchar_t g_lastCommand[kCommandNameChars] = L"";

// GetWindowTextW also writes a terminating null, so 5 characters need a buffer of 6, which is then
// cut back to 5. A control that does not exist gives an empty string.
std::wstring Text(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const int length = item ? GetWindowTextLengthW(item) : 0;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  if (item) GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The command box's text; during a selection change the chosen item's.
std::wstring CommandText(HWND dialog, bool selectionChange) {
  // CBN_SELCHANGE arrives before the combo box copies the chosen item into its edit field, so the
  // window text would still be the old command.
  if (selectionChange) {
    HWND combo = GetDlgItem(dialog, IDC_COMMAND_COMMAND);
    const LRESULT item = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (item != CB_ERR) {
      const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
      std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
      text.resize(wcslen(text.c_str()));
      return text;
    }
  }
  return Text(dialog, IDC_COMMAND_COMMAND);
}

// A caption command's parameter is generated from the comment, so its box is locked: 608CC2 has
// kind 2 and disables it, URL has kind 0 and enables it.
void EnableParameter(HWND dialog, const std::wstring& command) {
  EnableWindow(GetDlgItem(dialog, IDC_COMMAND_PARAMETER), CommandTemplate_GetCaptionKind(command.c_str()) == 0);
}

}  // namespace

// Encodes the comment as caption data and decodes it again, so the parameter holds the text as the
// codec writes it. On every false return the parameter is empty and newComment equals the comment;
// the callers in this dialog ignore the result and rely on that.
bool CommandProperties_CaptionMarkup(const std::wstring& comment, int captionKind, std::wstring* parameter,
                                     std::wstring* newComment) {
  parameter->clear();
  *newComment = comment;
  if (comment.empty() || captionKind < 1) return false;
  CCLib::CaptionText request;
  // The codec counts channels from 0, the commands from 1: 608CC1 gives channel 0, 608CC4 channel
  // 3.
  request.channel = captionKind - 1;
  request.text = comment.c_str();
  request.length = static_cast<int32_t>(comment.size());
  CCLib::CaptionData* data = nullptr;
  if (FAILED(CC608_TextToData(&request, &data, false))) return false;
  wchar_t* plain = nullptr;
  int32_t count = 0;
  const HRESULT decoded = CC608_DataToText(data, &plain, &count);
  free(data);
  const std::wstring markup = SUCCEEDED(decoded) ? std::wstring(plain, static_cast<size_t>(count)) : std::wstring();
  free(plain);
  if (FAILED(decoded) || markup.empty()) return false;
  *parameter = markup;
  // A comment the codec recognises as markup stays as typed; other text is replaced by the pop-on
  // form, built from the decoded markup and not from the raw comment.
  if (!CC608_IsCommandToken(comment.c_str())) {
    wchar_t* popOn = CC608_TextToPopOnMarkup(markup.c_str());
    if (!popOn) {
      parameter->clear();
      return false;
    }
    *newComment = popOn;
    free(popOn);
  }
  return true;
}

namespace {

// Reads the dialog into the record (on OK and on Cancel alike).
void ReadBack(HWND dialog, DialogState* state) {
  CommandEditRecord* r = state->record;
  const std::wstring comment = Text(dialog, IDC_COMMAND_COMMENT);
  const std::wstring command = Text(dialog, IDC_COMMAND_COMMAND);
  lstrcpynW(r->command, command.c_str(), kCommandNameChars);
  const int kind = CommandTemplate_GetCaptionKind(r->command);
  if (kind) {
    // The markup is made afresh instead of read from the parameter box, which follows the comment
    // only when the comment box loses the focus. A caption command chosen after that would leave
    // an outdated parameter there.
    std::wstring parameter, newComment;
    CommandProperties_CaptionMarkup(comment, kind, &parameter, &newComment);
    lstrcpynW(r->parameter, parameter.c_str(), kCommandParameterChars);
    lstrcpynW(r->comment, newComment.c_str(), kCommandCommentChars);
  } else {
    lstrcpynW(r->comment, comment.c_str(), kCommandCommentChars);
    lstrcpynW(r->parameter, Text(dialog, IDC_COMMAND_PARAMETER).c_str(), kCommandParameterChars);
  }
  std::wstring position = Text(dialog, IDC_COMMAND_POSITION);
  if (position.size() > static_cast<size_t>(kPositionChars)) position.resize(kPositionChars);
  int64_t time = r->position;
  // Text that does not parse as a time leaves the record's position as it was.
  if (SUCCEEDED(QzTextToNanoTime(&state->format, position.c_str(), &time))) r->position = time;
  lstrcpynW(g_lastCommand, r->command, kCommandNameChars);
}

void ShowTemplateName(HWND dialog, DialogState* state) {
  wchar_t name[kTemplateNameChars] = L"";
  CommandTemplates_FindForRecord(state->record, name, kTemplateNameChars);
  SetDlgItemTextW(dialog, IDC_COMMAND_TEMPLATE, name);
}

// The templates file, read once; a damaged one is kept aside and the user told.
void LoadTemplates(HWND dialog) {
  // A list that already holds templates is used as it is, so the file cannot replace newer
  // changes.
  if (CommandTemplates_Count() > 0) return;
  const HRESULT hr = CommandTemplates_Load();
  if (SUCCEEDED(hr) || hr == QZ_E_FILEMISSING) return;
  const std::wstring path = CommandTemplates_FilePath();
  const std::wstring kept = path + kDamagedSuffix;
  // The refused file is moved before the user can save, because CommandTemplates_Save writes to
  // the same path. A copy kept earlier is replaced.
  MoveFileExW(path.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING);
  std::wstring text = QzGetString(nullptr, kStringDamaged);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, kept);
  QzErrorHandler_ShowText(dialog, nullptr, text.c_str(), MB_OK | MB_ICONWARNING);
}

void CreateToolbar(HWND dialog, DialogState* state) {
  TBBUTTON buttons[2] = {};
  const UINT texts[2] = {kStringSaveTemplate, kStringDeleteTemplate};
  const int ids[2] = {IDC_COMMAND_SAVE_TEMPLATE, IDC_COMMAND_DELETE_TEMPLATE};
  for (int i = 0; i < 2; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = ids[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    buttons[i].iString = static_cast<INT_PTR>(texts[i]);
  }
  state->toolbar = Toolbar_Create(dialog, IDC_COMMAND_TOOLBAR, buttons, 2, nullptr);
  if (!state->toolbar) return;
  // Without these styles the toolbar would size itself and dock to the dialog's edge, undoing the
  // placement below.
  SetWindowLongPtrW(state->toolbar, GWL_STYLE,
                    GetWindowLongPtrW(state->toolbar, GWL_STYLE) | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER);
  RECT box{};
  GetWindowRect(GetDlgItem(dialog, IDC_COMMAND_TEMPLATE), &box);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
  const DWORD size = static_cast<DWORD>(SendMessageW(state->toolbar, TB_GETBUTTONSIZE, 0, 0));
  RECT first{}, second{};
  SendMessageW(state->toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(state->toolbar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  // Buttons 60 and 70 wide give 60 + 70 + 18 = 148. TB_GETBUTTONSIZE packs the button height into
  // the high word.
  const int width = (first.right - first.left) + (second.right - second.left) + 18;
  const int height = HIWORD(size) + 8;
  SetWindowPos(state->toolbar, nullptr, box.right + 4, box.top - 4, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowHelp(HWND dialog) {
  if (ICommandPropertiesHelp* help = g_help.Installed()) help->ShowHelp(dialog, kCommandPropertiesHelpTopic);
}

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_HELP:
      ShowHelp(dialog);
      return TRUE;
    case WM_SYSCOMMAND:
      // The caption's help button shows the topic at once.
      if ((wParam & 0xFFF0) != SC_CONTEXTHELP) return FALSE;
      ShowHelp(dialog);
      // Windows uses the low four bits of the command itself, hence the mask above. Answering TRUE
      // with result 0 keeps it from entering its own question-mark pointer mode.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_INITDIALOG: {
      state = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (HFONT font = QzGetUIFont(kDialogFont)) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      CommandEditRecord* r = state->record;
      r->dialog = dialog;
      g_open = dialog;
      CreateToolbar(dialog, state);
      // One below the array size leaves room for the null, so 3999 characters can be typed. The
      // limit binds typing, not text set by the program, so ReadBack cuts as well.
      SendDlgItemMessageW(dialog, IDC_COMMAND_PARAMETER, EM_LIMITTEXT, kCommandParameterChars - 1, 0);
      SendDlgItemMessageW(dialog, IDC_COMMAND_COMMENT, EM_LIMITTEXT, kCommandCommentChars - 1, 0);
      SendDlgItemMessageW(dialog, IDC_COMMAND_COMMAND, CB_LIMITTEXT, kCommandNameChars - 1, 0);
      SendDlgItemMessageW(dialog, IDC_COMMAND_TEMPLATE, CB_LIMITTEXT, kTemplateNameChars - 1, 0);
      SetDlgItemTextW(dialog, IDC_COMMAND_PARAMETER, r->parameter);
      SetDlgItemTextW(dialog, IDC_COMMAND_COMMENT, r->comment);
      HWND commands = GetDlgItem(dialog, IDC_COMMAND_COMMAND);
      for (UINT id = kBuiltInCommandFirst; id <= kBuiltInCommandLast; ++id)
        SendMessageW(commands, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(QzGetString(nullptr, id)));
      SetDlgItemTextW(dialog, IDC_COMMAND_COMMAND, r->command);
      EnableParameter(dialog, r->command);
      // The order matters: the list must be loaded before the box is filled from it and before
      // ShowTemplateName searches it for a match.
      LoadTemplates(dialog);
      CommandTemplates_FillCombo(GetDlgItem(dialog, IDC_COMMAND_TEMPLATE));
      ShowTemplateName(dialog, state);
      wchar_t position[64] = L"";
      QzNanoTimeToText(&state->format, r->position, position, 64);
      SetDlgItemTextW(dialog, IDC_COMMAND_POSITION, position);
      Skin_ApplyToChildWindows(dialog);
      QzWndCenter(dialog);
      // A disabled box cannot take the focus, and the parameter is disabled for a caption command,
      // so the comment gets it then.
      const int focus = CommandTemplate_GetCaptionKind(r->command) ? IDC_COMMAND_COMMENT : IDC_COMMAND_PARAMETER;
      HWND edit = GetDlgItem(dialog, focus);
      SetFocus(edit);
      SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(GetWindowTextLengthW(edit)), GetWindowTextLengthW(edit));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDC_COMMAND_COMMAND:
          if (code == CBN_SELCHANGE || code == CBN_KILLFOCUS) EnableParameter(dialog, CommandText(dialog, code == CBN_SELCHANGE));
          return TRUE;
        case IDC_COMMAND_COMMENT:
          if (code == EN_KILLFOCUS) {
            const int kind = CommandTemplate_GetCaptionKind(Text(dialog, IDC_COMMAND_COMMAND).c_str());
            if (kind) {
              std::wstring parameter, comment;
              CommandProperties_CaptionMarkup(Text(dialog, IDC_COMMAND_COMMENT), kind, &parameter, &comment);
              // Only the parameter box is refreshed. The comment box keeps the user's words, and
              // their pop-on form reaches the record through ReadBack.
              SetDlgItemTextW(dialog, IDC_COMMAND_PARAMETER, parameter.c_str());
            }
          }
          return TRUE;
        case IDC_COMMAND_TEMPLATE:
          if (code == CBN_SELCHANGE) {
            HWND combo = GetDlgItem(dialog, IDC_COMMAND_TEMPLATE);
            const LRESULT item = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            wchar_t name[kTemplateNameChars] = L"";
            // CB_GETLBTEXT takes no buffer size, so the length is checked first: 259 characters
            // plus the null just fit the 260 of name.
            if (item != CB_ERR && SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0) < kTemplateNameChars)
              SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(name));
            CommandTemplates_Apply(dialog, name);
          }
          return TRUE;
        case IDC_COMMAND_SAVE_TEMPLATE: {
          const std::wstring name = Text(dialog, IDC_COMMAND_TEMPLATE);
          if (name.empty()) {
            MessageBeep(MB_ICONWARNING);
            return TRUE;
          }
          ReadBack(dialog, state);
          CommandTemplates_Store(name.c_str(), state->record);
          CommandTemplates_FillCombo(GetDlgItem(dialog, IDC_COMMAND_TEMPLATE));
          if (FAILED(CommandTemplates_Save()))
            QzErrorHandler_ShowText(dialog, nullptr, QzGetString(nullptr, kStringNotSaved), MB_OK | MB_ICONWARNING);
          SetDlgItemTextW(dialog, IDC_COMMAND_TEMPLATE, name.c_str());
          return TRUE;
        }
        case IDC_COMMAND_DELETE_TEMPLATE:
          CommandTemplates_Delete(Text(dialog, IDC_COMMAND_TEMPLATE).c_str());
          CommandTemplates_FillCombo(GetDlgItem(dialog, IDC_COMMAND_TEMPLATE));
          return TRUE;
        case IDOK:
        case IDCANCEL:
          // Cancel changes the record too, so a caller must go by the result. This has to run
          // while the controls still exist.
          ReadBack(dialog, state);
          state->result = id;
          ShowWindow(dialog, SW_HIDE);  // ends the loop
          return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      if (state && state->toolbar) {
        Toolbar_Destroy(state->toolbar);
        state->toolbar = nullptr;
      }
      if (g_open == dialog) g_open = nullptr;
      if (state) state->record->dialog = nullptr;
      return FALSE;
  }
  return FALSE;
}

// The dialog's own loop, until it hides: the owner is disabled before the
// dialog shows and stays so meanwhile.
void OwnLoop(HWND dialog, HWND owner) {
  // Remembered so that an owner that was already disabled stays disabled at the end.
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  MSG msg;
  // Visibility is tested before GetMessageW waits again, so hiding the dialog ends the loop
  // without needing another message.
  while (IsWindow(dialog) && IsWindowVisible(dialog) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (ownerEnabled) EnableWindow(owner, TRUE);
}

}  // namespace

ICommandPropertiesLoop* CommandPropertiesDlg_InstallLoop(ICommandPropertiesLoop* loop) { return g_loop.Install(loop); }

ICommandPropertiesHelp* CommandPropertiesDlg_InstallHelp(ICommandPropertiesHelp* help) { return g_help.Install(help); }

HRESULT CommandPropertiesDlg_Run(HWND owner, CommandEditRecord* record, const QZTIMESETTINGS* format) {
  if (!record) return E_POINTER;
  // The cancel is posted, so the first dialog closes only when its loop takes the message, after
  // this call has returned. The new record stays untouched.
  if (g_open) {
    PostMessageW(g_open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return QZ_E_CANCELLED;
  }
  DialogState state{record, {}, nullptr};
  if (format) state.format = *format;
  HWND dialog = CreateDialogParamW(Toolkit_Instance(), MAKEINTRESOURCEW(IDD_COMMAND_PROPERTIES), owner, &Proc,
                                   reinterpret_cast<LPARAM>(&state));
  if (!dialog) return QZ_E_NOWINDOW;
  // Each loop shows the dialog once its owner takes no input.
  if (ICommandPropertiesLoop* loop = g_loop.Installed())
    loop->Run(dialog, owner);
  else
    OwnLoop(dialog, owner);
  // So far the dialog is only hidden and still points at state in this stack frame, so it must go
  // before the return. WM_DESTROY also clears g_open, which lets the next call in.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return state.result == IDOK ? S_OK : QZ_E_CANCELLED;
}

HWND CommandPropertiesDlg_Window() { return g_open; }
const wchar_t* CommandPropertiesDlg_LastCommand() { return g_lastCommand; }
