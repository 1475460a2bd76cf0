#include "scripting/editor/scripteditor.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <ctime>
#include <new>
#include <string>

#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/commandids.h"
#include "scripting/editor/outputsplitter.h"
#include "scripting/editor/scriptdrop.h"
#include "scripting/editor/scripteditoroptions.h"
#include "scripting/editor/scriptfinddialog.h"
#include "scripting/editor/scriptsearch.h"
#include "scripting/editor/scripttemplates.h"
#include "scripting/host.h"
#include "scripting/scriptfile.h"
#include "scripting/scriptoutput.h"
#include "scripting/scriptprogram.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/toolbars/toolbarhelpers.h"


namespace {

constexpr UINT kScriptErrorContext = 46;  // the error box's family of script errors
constexpr UINT_PTR kCaretTimer = 1;
constexpr UINT kCaretTimerMs = 500;
// The template drop-down's items: the commands of the languages' templates.
constexpr UINT kTemplateCSharpCommand = 32636, kTemplateJScriptCommand = 32637, kTemplateVBScriptCommand = 32638;
// Posted to the editor when a run ends: it arrives after every command the
// script posted, so a Play the script asked for reaches the transport.
constexpr UINT kRunSettledMessage = WM_APP + 0x106;
constexpr int kFileNameChars = 24;
constexpr int kCaretChars = 16;
constexpr int kMinArgumentChars = 16;  // the arguments line's least width beside the toolbar
constexpr int kGap = 4;
constexpr wchar_t kEditClass[] = L"EDIT", kStaticClass[] = L"STATIC";

// What a code buffer holds beside its pane's text.
struct Buffer {
  std::wstring path;  // empty: untitled
  int language = kScriptLanguageJScript;
  ScriptFileEncoding encoding = ScriptFileEncoding::Ansi;
  bool dirty = false;
};

struct Editor {
  HWND window = nullptr;
  HWND code = nullptr, output = nullptr, arguments = nullptr, argumentsLabel = nullptr;
  HWND hiddenCode = nullptr;  // the second buffer's pane, swapped in by the Swap Buffer button
  HWND fileName = nullptr, caret = nullptr, status = nullptr;
  HWND toolbar = nullptr;
  HFONT codeFont = nullptr;
  std::wstring path;  // empty: untitled
  int language = kScriptLanguageJScript;
  ScriptFileEncoding encoding = ScriptFileEncoding::Ansi;
  bool dirty = false;
  Buffer hidden;            // the second buffer's path, language, encoding and unsaved state
  std::wstring searchText;  // kept between searches
  bool running = false;
  bool runSettling = false;  // a run ended and the commands its script posted are still to come
  int top = 0;
  OutputSplitterSpan span;  // where the panes lie, for the bar above the output pane
};

Editor* g_editor = nullptr;

// The output pane as the root's WriteOutput and ClearOutput reach it,
// installed at start-up: S_FALSE while no editor is open.
struct EditorOutput final : IScriptOutput {
  HRESULT Write(const wchar_t* text) override { return ScriptEditor_WriteOutput(text); }
  HRESULT Clear() override { return ScriptEditor_ClearOutput(); }
};
EditorOutput g_editorOutput;

// The toolbar's buttons in order (0: a separator), each with the text it
// shows when the program's images have no picture of it. Swap Buffer and
// Options follow the script commands: their keys and menus are not bound.
struct ToolbarEntry {
  int command;
  const wchar_t* text;
  BYTE style;
};
constexpr BYTE kPlainButton = BTNS_BUTTON | BTNS_AUTOSIZE;
constexpr ToolbarEntry kToolbarEntries[] = {
    {CMD_FILE_OPEN, L"Open", kPlainButton},
    {CMD_FILE_SAVE, L"Save", kPlainButton},
    {CMD_FILE_SAVE_AS, L"Save As", kPlainButton},
    {0, nullptr, BTNS_SEP},
    {CMD_SCRIPT_NEW_TEMPLATE, L"New Script", BTNS_DROPDOWN | BTNS_AUTOSIZE},
    {0, nullptr, BTNS_SEP},
    {CMD_SCRIPT_RUN, L"Run", kPlainButton},
    {CMD_SCRIPT_COMPILE, L"Compile", kPlainButton},
    {0, nullptr, BTNS_SEP},
    {CMD_SCRIPT_SWITCH_TO_SCRIPT_B, L"Swap Buffer", kPlainButton},
    {IDC_SCRIPT_OPTIONS, L"Options", BTNS_WHOLEDROPDOWN | BTNS_AUTOSIZE},
};

// The Options button's menu: the options it switches (each letter its own).
struct OptionEntry {
  const wchar_t* text;
  DWORD option;
};
constexpr OptionEntry kOptionEntries[] = {
    {L"&Save Before Running", kScriptEditorSaveBeforeRun},
    {L"&Word Wrap", kScriptEditorWordWrap},
    {L"New Scripts in &UTF-16", kScriptEditorNewUtf16},
    {L"&Always Save as UTF-16", kScriptEditorAlwaysUtf16},
};

// The template menu's entries: the languages the engines here run, and
// those that need the .NET runtime (grayed).
struct TemplateEntry {
  const wchar_t* text;
  int language;
  UINT command;
};
constexpr TemplateEntry kTemplateEntries[] = {
    {L"&C# (needs the .NET runtime)", kScriptLanguageCSharp, kTemplateCSharpCommand},
    {L"&JScript", kScriptLanguageJScript, kTemplateJScriptCommand},
    {L"&VBScript", kScriptLanguageVBScript, kTemplateVBScriptCommand},
};

// The language of a template menu command; 0 for another command.
int TemplateLanguageOf(UINT command) {
  for (const TemplateEntry& entry : kTemplateEntries) {
    if (entry.command == command) return entry.language;
  }
  return 0;
}
constexpr wchar_t kFilter[] = L"Scripts (*.js;*.vbs;*.cs;*.vb)\0*.js;*.vbs;*.cs;*.vb\0All files (*.*)\0*.*\0";
constexpr wchar_t kUntitled[] = L"Untitled";

int LineHeight(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

int CharWidth(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmAveCharWidth;
}

std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

const wchar_t* NameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path.c_str() : path.c_str() + slash + 1;
}

void ShowFileName(Editor* e) { SetWindowTextW(e->fileName, e->path.empty() ? kUntitled : NameOf(e->path)); }

void ShowCaret(Editor* e) {
  DWORD start = 0;
  SendMessageW(e->code, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  const LRESULT line = SendMessageW(e->code, EM_LINEFROMCHAR, start, 0);
  const LRESULT lineStart = SendMessageW(e->code, EM_LINEINDEX, line, 0);
  wchar_t text[64];
  QzCchPrintF(text, 64, 0, L"Ln %d, Col %d", static_cast<int>(line) + 1, static_cast<int>(start - lineStart) + 1);
  wchar_t shown[64] = {};
  GetWindowTextW(e->caret, shown, 64);
  if (lstrcmpW(shown, text) != 0) SetWindowTextW(e->caret, text);
}

void Layout(Editor* e) {
  RECT client{};
  GetClientRect(e->window, &client);
  const int width = client.right, height = client.bottom;
  const int line = LineHeight(e->window);
  const int character = CharWidth(e->window);
  // The toolbar sits right in the top strip; the file name, caret position
  // and arguments fill the strip left of it, or take a second strip of their
  // own when the first has no room for them.
  SIZE bar{};
  SendMessageW(e->toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&bar));
  const int strip = (std::max)(static_cast<int>(bar.cy), line + 8);
  const int barLeft = (std::max)(0, width - static_cast<int>(bar.cx) - kGap);
  MoveWindow(e->toolbar, barLeft, (strip - bar.cy) / 2, bar.cx, bar.cy, TRUE);
  const int labelWidth = 12 * character;
  const int texts = (kFileNameChars + kCaretChars + kMinArgumentChars) * character + labelWidth + 4 * kGap;
  int x = kGap;
  int top = 0;
  int right = barLeft;
  if (texts > barLeft) {
    top = strip;
    right = width;
  }
  const int lineStrip = line + 8;
  const int textTop = top ? top : (strip - lineStrip) / 2;
  MoveWindow(e->fileName, x, textTop + 4, kFileNameChars * character, line, TRUE);
  x += kFileNameChars * character + kGap;
  MoveWindow(e->caret, x, textTop + 4, kCaretChars * character, line, TRUE);
  x += kCaretChars * character + kGap;
  MoveWindow(e->argumentsLabel, x, textTop + 4, labelWidth, line, TRUE);
  x += labelWidth + kGap;
  MoveWindow(e->arguments, x, textTop + 2, right - x - kGap > 0 ? right - x - kGap : 0, lineStrip - 4, TRUE);
  const int codeTop = top ? top + lineStrip : strip;
  const int statusTop = height - line - 4;
  e->span = OutputSplitterSpan{codeTop, statusTop, line};
  const int outputHeight = OutputSplitter_Height(e->span);
  const int outputTop = statusTop - outputHeight;
  const int codeHeight = outputTop - codeTop - OutputSplitter_BarThickness();
  MoveWindow(e->code, 0, codeTop, width, codeHeight > 0 ? codeHeight : 0, TRUE);
  MoveWindow(e->hiddenCode, 0, codeTop, width, codeHeight > 0 ? codeHeight : 0, FALSE);
  MoveWindow(e->output, 0, outputTop, width, outputHeight, TRUE);
  MoveWindow(e->status, kGap, statusTop + 2, width - 2 * kGap, line, TRUE);
}

HWND Child(Editor* e, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
  HWND child = CreateWindowExW(cls == kEditClass ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                               0, e->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return child;
}

// The code panes' style: with word wrap they have no horizontal scroll bar,
// and their lines wrap at the pane's width.
DWORD CodePaneStyle() {
  constexpr DWORD kWrapped = WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  return (ScriptEditorOptions_Get() & kScriptEditorWordWrap) ? kWrapped : kWrapped | WS_HSCROLL | ES_AUTOHSCROLL;
}

// A code pane in the options' style, in the code font, holding any length of text.
HWND MakeCodePane(Editor* e, int id) {
  HWND pane = Child(e, kEditClass, L"", CodePaneStyle(), id);
  if (!pane) return nullptr;
  if (e->codeFont) SendMessageW(pane, WM_SETFONT, reinterpret_cast<WPARAM>(e->codeFont), FALSE);
  SendMessageW(pane, EM_SETLIMITTEXT, 0, 0);
  return pane;
}

// The program's picture of the command, when its images hold one.
int ImageOf(int command) {
  const int image = Command_GetImageIndex(command);
  HIMAGELIST images = Toolbar_GetSharedImageList();
  return images && image >= 0 && image < ImageList_GetImageCount(images) ? image : I_IMAGENONE;
}

// The toolbar with its buttons: each shows the program's picture of its
// command, or its text where there is none.
HWND MakeToolbar(Editor* e) {
  TBBUTTON buttons[std::size(kToolbarEntries)] = {};
  for (size_t i = 0; i < std::size(kToolbarEntries); ++i) {
    const ToolbarEntry& entry = kToolbarEntries[i];
    buttons[i].idCommand = entry.command;
    buttons[i].fsStyle = entry.style;
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].iBitmap = entry.command ? ImageOf(entry.command) : 0;
    buttons[i].iString = -1;
  }
  HWND toolbar = Toolbar_Create(e->window, IDC_SCRIPT_TOOLBAR, buttons, static_cast<int>(std::size(buttons)), nullptr);
  if (!toolbar) return nullptr;
  for (const ToolbarEntry& entry : kToolbarEntries) {
    if (!entry.command || ImageOf(entry.command) != I_IMAGENONE) continue;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT | TBIF_STYLE;
    info.fsStyle = static_cast<BYTE>(entry.style | BTNS_SHOWTEXT);
    info.pszText = const_cast<wchar_t*>(entry.text);
    SendMessageW(toolbar, TB_SETBUTTONINFOW, static_cast<WPARAM>(entry.command), reinterpret_cast<LPARAM>(&info));
  }
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  return toolbar;
}

// The tooltip of a toolbar button: the command's tooltip text (the
// button's own text for the editor's own buttons), with the key that runs
// it in the editor or the frame.
void FillTooltip(NMTTDISPINFOW* info) {
  const UINT command = static_cast<UINT>(info->hdr.idFrom);
  const wchar_t* text = Command_GetTooltipText(static_cast<int>(command));
  if (!text || !*text) {
    text = L"";
    for (const ToolbarEntry& entry : kToolbarEntries) {
      if (entry.command && static_cast<UINT>(entry.command) == command) text = entry.text;
    }
  }
  constexpr int kTipChars = static_cast<int>(sizeof(NMTTDISPINFOW::szText) / sizeof(wchar_t));
  lstrcpynW(info->szText, text, kTipChars);
  const tQZLIST* lists[] = {KeyMap_BuiltInList(QZKEYCTX_SCRIPTEDITOR), KeyMap_BuiltInList(QZKEYCTX_GLOBAL)};
  if (KeyMap_IsLoaded()) Text_AppendShortcut(info->szText, kTipChars, command, lists, static_cast<int>(std::size(lists)));
  info->lpszText = info->szText;
}

bool MakeChildren(Editor* e) {
  e->toolbar = MakeToolbar(e);
  e->fileName = Child(e, kStaticClass, kUntitled, SS_LEFTNOWORDWRAP, IDC_SCRIPT_FILE_NAME);
  e->caret = Child(e, kStaticClass, L"", SS_LEFTNOWORDWRAP, IDC_SCRIPT_CARET);
  e->argumentsLabel = Child(e, kStaticClass, L"Arguments:", SS_RIGHT, IDC_SCRIPT_ARGUMENTS_LABEL);
  e->arguments = Child(e, kEditClass, L"", WS_TABSTOP | ES_AUTOHSCROLL, IDC_SCRIPT_ARGUMENTS);
  e->codeFont = CreateFontW(-LineHeight(e->window), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                            FIXED_PITCH | FF_MODERN, L"Courier New");
  e->code = MakeCodePane(e, IDC_SCRIPT_CODE);
  e->hiddenCode = MakeCodePane(e, IDC_SCRIPT_HIDDEN_CODE);
  if (e->hiddenCode) ShowWindow(e->hiddenCode, SW_HIDE);
  e->output = Child(e, kEditClass, L"", WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, IDC_SCRIPT_OUTPUT);
  e->status = Child(e, kStaticClass, L"", SS_LEFTNOWORDWRAP, IDC_SCRIPT_STATUS);
  for (HWND child : {e->toolbar, e->fileName, e->caret, e->argumentsLabel, e->arguments, e->code, e->hiddenCode, e->output,
                     e->status}) {
    if (!child) return false;
  }
  if (e->codeFont) SendMessageW(e->output, WM_SETFONT, reinterpret_cast<WPARAM>(e->codeFont), FALSE);
  SendMessageW(e->output, EM_SETLIMITTEXT, 0, 0);
  return true;
}

void ShowFailure(Editor* e, HRESULT hr) {
  const std::wstring& detail = ScriptingHost_LastErrorText();
  SetWindowTextW(e->status, detail.empty() ? QzErrorHandler_CodeText(hr).c_str() : detail.c_str());
  QzErrorHandler_MsgBox(GetAncestor(e->window, GA_ROOT), MB_ICONEXCLAMATION, kScriptErrorContext, hr,
                        e->path.empty() ? kUntitled : e->path.c_str(), 0);
}

HRESULT Save(Editor* e, bool askName);

// Unsaved text is saved, or given up, only as the user says: true to go on.
bool PromptSaveChanges(Editor* e) {
  if (!e->dirty) return true;
  switch (ScriptProgram().AskSaveScript(e->path.c_str())) {
    case IDNO:
      return true;
    case IDYES: {
      const HRESULT hr = Save(e, false);
      if (FAILED(hr)) ShowFailure(e, hr);
      return hr == S_OK;
    }
    default:
      return false;
  }
}

// The file into the buffer: its text, path, encoding and language; the
// buffer's own text is given up (the caller asked about it first).
HRESULT LoadFile(Editor* e, const wchar_t* path) {
  std::wstring text;
  ScriptFileEncoding encoding = ScriptFileEncoding::Ansi;
  const HRESULT hr = ScriptFile_Read(path, &text, &encoding);
  if (FAILED(hr)) return hr;
  SetWindowTextW(e->code, text.c_str());
  e->path = path;
  e->encoding = encoding;
  if (const int language = ScriptingHost_LanguageOfPath(path); language > 0) e->language = language;
  e->dirty = false;
  ShowFileName(e);
  return S_OK;
}

HRESULT Open(Editor* e) {
  if (!PromptSaveChanges(e)) return S_FALSE;
  wchar_t path[MAX_PATH] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = GetAncestor(e->window, GA_ROOT);
  dialog.lpstrFilter = kFilter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = L"Open Script";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetOpenFileNameW(&dialog)) return S_FALSE;
  return LoadFile(e, path);
}

// A new, untitled buffer of the language (0: the buffer's own) holding its
// template, whose marker is selected so that typing replaces it.
HRESULT New(Editor* e, int language) {
  if (!PromptSaveChanges(e)) return S_FALSE;
  if (language > 0) e->language = language;
  const wchar_t* text = ScriptTemplate_Text(e->language);
  SetWindowTextW(e->code, text ? text : L"");
  e->path.clear();
  const bool utf16 = (ScriptEditorOptions_Get() & (kScriptEditorNewUtf16 | kScriptEditorAlwaysUtf16)) != 0;
  e->encoding = utf16 ? ScriptFileEncoding::Utf16 : ScriptFileEncoding::Ansi;
  e->dirty = false;
  ShowFileName(e);
  SetFocus(e->code);
  const wchar_t* marker = ScriptTemplate_Marker(e->language);
  const wchar_t* at = text && marker ? wcsstr(text, marker) : nullptr;
  const WPARAM start = at ? static_cast<WPARAM>(at - text) : 0;
  SendMessageW(e->code, EM_SETSEL, start, at ? static_cast<LPARAM>(start + wcslen(marker)) : 0);
  SendMessageW(e->code, EM_SCROLLCARET, 0, 0);
  return S_OK;
}

// The template button's menu below it: the language chosen starts a new
// buffer of its template (the current language checked).
HRESULT ChooseTemplate(Editor* e, const RECT& button) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return HRESULT_FROM_WIN32(GetLastError());
  for (const TemplateEntry& entry : kTemplateEntries) {
    UINT flags = MF_STRING;
    if (!ScriptTemplate_Text(entry.language)) flags |= MF_GRAYED;
    if (entry.language == e->language) flags |= MF_CHECKED;
    AppendMenuW(menu, flags, entry.command, entry.text);
  }
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY,
                                                       button.left, button.bottom, 0, e->window, nullptr));
  DestroyMenu(menu);
  return chosen ? New(e, TemplateLanguageOf(chosen)) : S_FALSE;
}

const wchar_t* LanguageExtension(int language) { return language == kScriptLanguageVBScript ? L".vbs" : L".js"; }

// Saves the buffer; under a name the user chooses first when `askName` or
// when it is untitled. A chosen name whose extension is not the buffer's
// language gets the language's. S_FALSE when the user cancelled.
HRESULT Save(Editor* e, bool askName) {
  if (askName || e->path.empty()) {
    wchar_t path[MAX_PATH] = {};
    if (!e->path.empty()) lstrcpynW(path, e->path.c_str(), MAX_PATH);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetAncestor(e->window, GA_ROOT);
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = L"Save Script As";
    dialog.lpstrDefExt = LanguageExtension(e->language) + 1;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetSaveFileNameW(&dialog)) return S_FALSE;
    std::wstring chosen = path;
    if (ScriptingHost_LanguageOfPath(chosen.c_str()) != e->language) chosen += LanguageExtension(e->language);
    if (chosen.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    e->path = chosen;
  }
  const bool alwaysUtf16 = (ScriptEditorOptions_Get() & kScriptEditorAlwaysUtf16) != 0;
  const ScriptFileEncoding encoding = alwaysUtf16 ? ScriptFileEncoding::Utf16 : e->encoding;
  const HRESULT hr = ScriptFile_Write(e->path.c_str(), TextOf(e->code), encoding);
  if (SUCCEEDED(hr)) {
    e->dirty = false;
    e->encoding = encoding;
  }
  if (const int language = ScriptingHost_LanguageOfPath(e->path.c_str()); language > 0) e->language = language;
  ShowFileName(e);
  return hr;
}

// Both code panes made again in the options' style (an edit control takes
// its scroll bars only when it is made), each with its text, selection and
// place; the buffers' unsaved state and the focus as they were. The panes'
// own undo of the last typing does not move to the new panes.
HRESULT RemakeCodePanes(Editor* e) {
  const bool focused = GetFocus() == e->code;
  const bool dirty = e->dirty;
  for (HWND* pane : {&e->code, &e->hiddenCode}) {
    HWND old = *pane;
    HWND made = MakeCodePane(e, GetDlgCtrlID(old));
    if (!made) {
      const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
      return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    SetWindowTextW(made, TextOf(old).c_str());
    DWORD start = 0, end = 0;
    SendMessageW(old, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SendMessageW(made, EM_SETSEL, start, static_cast<LPARAM>(end));
    SetWindowPos(made, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!(GetWindowLongW(old, GWL_STYLE) & WS_VISIBLE)) ShowWindow(made, SW_HIDE);  // the hidden buffer's
    *pane = made;
    DestroyWindow(old);
  }
  e->dirty = dirty;
  Layout(e);
  SendMessageW(e->code, EM_SCROLLCARET, 0, 0);
  if (focused) SetFocus(e->code);
  return S_OK;
}

// The Options button's menu below it: the option chosen is switched and
// stored; word wrap reaches the open editor's panes at once.
HRESULT ChooseOptions(Editor* e, const RECT& button) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return HRESULT_FROM_WIN32(GetLastError());
  const DWORD options = ScriptEditorOptions_Get();
  for (const OptionEntry& entry : kOptionEntries) {
    AppendMenuW(menu, MF_STRING | ((options & entry.option) ? MF_CHECKED : 0), entry.option, entry.text);
  }
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY,
                                                       button.left, button.bottom, 0, e->window, nullptr));
  DestroyMenu(menu);
  if (!chosen) return S_FALSE;
  const HRESULT hr = ScriptEditorOptions_Set(options ^ chosen);
  if (FAILED(hr) || chosen != kScriptEditorWordWrap) return hr;
  return RemakeCodePanes(e);
}

// The text a run hands the engine: a NUL inside it and all after it become spaces.
std::wstring RunnableText(std::wstring text) {
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.replace(nul, std::wstring::npos, text.size() - nul, L' ');
  return text;
}

// The two code buffers change places: the hidden pane is shown where the
// visible one was (the visible pane always has the code pane's id), with
// its path, language, encoding and unsaved state; the code pane takes the
// focus when the editor had it (its button included).
void SwapBuffers(Editor* e) {
  HWND focus = GetFocus();
  const bool focused = focus && (focus == e->window || IsChild(e->window, focus));
  HWND shown = e->hiddenCode, hidden = e->code;
  SetWindowLongPtrW(shown, GWLP_ID, IDC_SCRIPT_CODE);
  SetWindowLongPtrW(hidden, GWLP_ID, IDC_SCRIPT_HIDDEN_CODE);
  SetWindowPos(shown, hidden, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ShowWindow(hidden, SW_HIDE);
  e->code = shown;
  e->hiddenCode = hidden;
  Buffer was{e->path, e->language, e->encoding, e->dirty};
  e->path = e->hidden.path;
  e->language = e->hidden.language;
  e->encoding = e->hidden.encoding;
  e->dirty = e->hidden.dirty;
  e->hidden = was;
  ShowFileName(e);
  if (focused) SetFocus(e->code);
}

// Selects the match of the search text after (or before) the code pane's
// selection and scrolls it into view; nothing found leaves the selection.
bool FindInCode(Editor* e, bool forward) {
  DWORD start = 0, end = 0;
  SendMessageW(e->code, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const ScriptSearchHit hit = ScriptSearch_Find(TextOf(e->code), e->searchText, start, end, forward);
  if (!hit.found) {
    MessageBeep(MB_OK);
    return false;
  }
  SendMessageW(e->code, EM_SETSEL, hit.start, static_cast<LPARAM>(hit.end));
  SendMessageW(e->code, EM_SCROLLCARET, 0, 0);
  return true;
}

// The selection, or the word at the caret, becomes the search text and is searched for.
void FindLikeThis(Editor* e, bool forward) {
  DWORD start = 0, end = 0;
  SendMessageW(e->code, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::wstring text = TextOf(e->code);
  std::wstring what = ScriptSearch_LikeThis(text, start, end);
  if (what.empty()) return;
  e->searchText = what;
  if (start == end) {
    // From the word's own place, so that the next match is another's.
    const ScriptSearchHit own = ScriptSearch_Find(text, what, start, start, false);
    size_t wordStart = start;
    if (own.found && own.end >= start) wordStart = own.start;
    const size_t wordEnd = wordStart + what.size();
    SendMessageW(e->code, EM_SETSEL, wordStart, static_cast<LPARAM>(wordEnd));
  }
  FindInCode(e, forward);
}

HRESULT FindWithDialog(Editor* e) {
  std::wstring text = e->searchText;
  const HRESULT hr = ScriptFindDialog_Ask(e->window, &text);
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  e->searchText = text;
  SetFocus(e->code);
  FindInCode(e, true);
  return S_OK;
}

void OnCommand(Editor* e, int id, int code, HWND from) {
  if (code == EN_CHANGE) {
    if (from == e->code) e->dirty = true;
    return;
  }
  // The toolbar's buttons are the commands they name.
  if (code == BN_CLICKED && from == e->toolbar) ScriptEditor_RunCommand(static_cast<UINT>(id));
}

// A drop-down of the toolbar: the template menu or the options, below the button.
LRESULT OnDropDown(Editor* e, const NMTOOLBARW* notify) {
  RECT button = notify->rcButton;
  MapWindowPoints(e->toolbar, nullptr, reinterpret_cast<POINT*>(&button), 2);
  HRESULT hr = S_FALSE;
  if (notify->iItem == CMD_SCRIPT_NEW_TEMPLATE) hr = ChooseTemplate(e, button);
  else if (notify->iItem == IDC_SCRIPT_OPTIONS) hr = ChooseOptions(e, button);
  else return TBDDRET_NODEFAULT;
  if (FAILED(hr)) ShowFailure(e, hr);
  return TBDDRET_DEFAULT;
}

LRESULT CALLBACK EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Editor* e = g_editor && g_editor->window == window ? g_editor : nullptr;
  if (e) {
    LRESULT answer = 0;
    bool relayout = false;
    if (OutputSplitter_OnMessage(window, message, wParam, lParam, e->span, &answer, &relayout)) {
      if (relayout) Layout(e);
      return answer;
    }
  }
  switch (message) {
    case WM_SIZE:
      if (e) Layout(e);
      return 0;
    case WM_COMMAND:
      if (e) OnCommand(e, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!e || !header) break;
      if (header->code == TTN_GETDISPINFOW) {
        FillTooltip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return 0;
      }
      if (header->code == TBN_DROPDOWN && header->hwndFrom == e->toolbar)
        return OnDropDown(e, reinterpret_cast<NMTOOLBARW*>(lParam));
      break;
    }
    case WM_APPCOMMAND:
      // The keyboard's Play key runs the script, as Transport > Play does here.
      if (GET_APPCOMMAND_LPARAM(lParam) == APPCOMMAND_MEDIA_PLAY && ScriptEditor_TakesRunCommand(CMD_TRANSPORT_PLAY))
        return TRUE;
      break;
    case kRunSettledMessage:
      if (e) e->runSettling = false;
      return 0;
    case WM_TIMER:
      if (e && wParam == kCaretTimer && GetFocus() == e->code) ShowCaret(e);
      return 0;
    case WM_SETFOCUS:
      if (e) SetFocus(e->code);
      return 0;
    case kScriptDropOpenMessage: {
      auto* path = reinterpret_cast<std::wstring*>(lParam);
      if (e && path) ScriptEditor_LoadFile(path->c_str());
      delete path;
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // The read-only output pane reads like the code pane.
      if (e && reinterpret_cast<HWND>(lParam) == e->output) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      break;
    case WM_DESTROY:
      if (e) {
        RevokeDragDrop(window);
        KillTimer(window, kCaretTimer);
        if (e->codeFont) DeleteObject(e->codeFont);
        g_editor = nullptr;  // the output goes nowhere from now on
        delete e;
      }
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterEditorClass() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kScriptEditorClass, &existing)) return true;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.style = CS_DBLCLKS;  // the bar above the output pane takes double clicks
  cls.lpfnWndProc = &EditorProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = kScriptEditorClass;
  return RegisterClassExW(&cls) != 0;
}

}  // namespace

HWND ScriptEditor_Create(HWND parent, int top) {
  if (g_editor || !parent || !RegisterEditorClass()) return nullptr;
  auto* e = new (std::nothrow) Editor();
  if (!e) return nullptr;
  g_editor = e;
  e->top = top;
  RECT client{};
  GetClientRect(parent, &client);
  e->window = CreateWindowExW(WS_EX_CONTROLPARENT, kScriptEditorClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0,
                              top, client.right, client.bottom - top > 0 ? client.bottom - top : 0, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!e->window) {
    delete e;
    g_editor = nullptr;
    return nullptr;
  }
  if (!MakeChildren(e)) {
    DestroyWindow(e->window);  // frees the editor
    return nullptr;
  }
  Layout(e);
  // Without a drop target the editor still works; a dropped file is then refused.
  ScriptDrop_Register(e->window);
  // Shown once whole.
  ShowWindow(e->window, SW_SHOW);
  SetTimer(e->window, kCaretTimer, kCaretTimerMs, nullptr);
  ShowCaret(e);
  return e->window;
}

IScriptOutput* ScriptEditor_Output() { return &g_editorOutput; }

HWND ScriptEditor_Window() { return g_editor ? g_editor->window : nullptr; }

bool ScriptEditor_PromptSaveChanges() {
  Editor* e = g_editor;
  if (!e) return true;
  if (!PromptSaveChanges(e)) return false;
  if (!e->hidden.dirty) return true;
  // The other buffer's unsaved text is asked about where the user sees it.
  SwapBuffers(e);
  return PromptSaveChanges(e);
}

bool ScriptEditor_TypingHasFrameCommand(UINT command) {
  Editor* e = g_editor;
  if (!e || e->running || (command != CMD_EDIT_UNDO && command != CMD_EDIT_SELECT_ALL)) return false;
  HWND focus = GetFocus();
  return focus == e->code || focus == e->arguments;
}

bool ScriptEditor_TypingCanUndo() {
  return ScriptEditor_TypingHasFrameCommand(CMD_EDIT_UNDO) && SendMessageW(GetFocus(), EM_CANUNDO, 0, 0) != 0;
}

bool ScriptEditor_TakesFrameCommand(UINT command) {
  return ScriptEditor_TypingHasFrameCommand(command) && ScriptEditor_RunCommand(command);
}

bool ScriptEditor_TakesRunCommand(UINT command) {
  Editor* e = g_editor;
  if (!e || e->running || e->runSettling || (command != CMD_TRANSPORT_PLAY && command != CMD_SCRIPT_RUN_FILE)) return false;
  HWND focus = GetFocus();
  if (!focus || (focus != e->window && !IsChild(e->window, focus))) return false;
  return ScriptEditor_RunCommand(command);
}

bool ScriptEditor_RunCommand(UINT command) {
  Editor* e = g_editor;
  if (!e) return false;
  HRESULT hr = S_OK;
  HWND focus = GetFocus();
  const bool inEditor = focus && (focus == e->window || IsChild(e->window, focus));
  switch (command) {
    case CMD_SCRIPT_RUN:
    case CMD_SCRIPT_RUN_FILE:
    case CMD_TRANSPORT_PLAY: ScriptEditor_Run(false); return true;
    case CMD_SCRIPT_COMPILE: ScriptEditor_Run(true); return true;
    case CMD_FILE_NEW:
    case CMD_SCRIPT_NEW_TEMPLATE: hr = New(e, 0); break;
    case kTemplateCSharpCommand:
    case kTemplateJScriptCommand:
    case kTemplateVBScriptCommand:
      // C# has no template here: its item stays as the menu grays it.
      if (!ScriptTemplate_Text(TemplateLanguageOf(command))) return true;
      hr = New(e, TemplateLanguageOf(command));
      break;

    case CMD_FILE_OPEN: hr = Open(e); break;
    case CMD_FILE_SAVE: hr = Save(e, false); break;
    case CMD_FILE_SAVE_AS: hr = Save(e, true); break;
    case CMD_EDIT_UNDO: SendMessageW(inEditor ? focus : e->code, WM_UNDO, 0, 0); return true;
    case CMD_EDIT_CUT: SendMessageW(inEditor ? focus : e->code, WM_CUT, 0, 0); return true;
    case CMD_EDIT_COPY: SendMessageW(inEditor ? focus : e->code, WM_COPY, 0, 0); return true;
    case CMD_EDIT_PASTE: SendMessageW(inEditor ? focus : e->code, WM_PASTE, 0, 0); return true;
    case CMD_EDIT_SELECT_ALL:
      SendMessageW(e->code, EM_SETSEL, 0, -1);
      SetFocus(e->code);
      return true;
    case CMD_SCRIPT_FIND_NEXT: FindInCode(e, true); return true;
    case CMD_SCRIPT_FIND_PREV: FindInCode(e, false); return true;
    case CMD_SCRIPT_FIND_NEXT_LIKE_THIS: FindLikeThis(e, true); return true;
    case CMD_SCRIPT_FIND_PREV_LIKE_THIS: FindLikeThis(e, false); return true;
    case CMD_SCRIPT_FIND_IN_SCRIPT: hr = FindWithDialog(e); break;
    case CMD_SCRIPT_SWITCH_TO_SCRIPT_B: SwapBuffers(e); return true;
    default: return false;
  }
  if (FAILED(hr)) ShowFailure(e, hr);
  return true;
}

HRESULT ScriptEditor_LoadFile(const wchar_t* path) {
  Editor* e = g_editor;
  if (!e || !path || !*path) return E_INVALIDARG;
  if (!PromptSaveChanges(e)) return S_FALSE;
  const HRESULT hr = LoadFile(e, path);
  if (FAILED(hr)) ShowFailure(e, hr);
  return hr;
}

void ScriptEditor_Fit(int top) {
  if (!g_editor) return;
  g_editor->top = top;
  RECT client{};
  GetClientRect(GetParent(g_editor->window), &client);
  MoveWindow(g_editor->window, 0, top, client.right, client.bottom - top > 0 ? client.bottom - top : 0, TRUE);
}

HRESULT ScriptEditor_WriteOutput(const wchar_t* text) {
  if (!g_editor || !g_editor->output) return S_FALSE;
  if (!text) text = L"";
  bool stamp = false, newLine = true;
  for (;; ++text) {
    if (*text == L'#') stamp = true;
    else if (*text == L'~') newLine = false;
    else if (*text != L'!' && *text != L'@' && *text != L'^' && *text != L'`') break;
  }
  std::wstring line;
  if (stamp) {
    wchar_t clock[16] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    wcsftime(clock, 16, L"%H:%M:%S", &local);
    line = std::wstring(clock) + L" ";
  }
  line += text;
  HWND pane = g_editor->output;
  const int length = GetWindowTextLengthW(pane);
  SendMessageW(pane, EM_SETSEL, length, length);
  if (newLine && length > 0) {
    // A line break only when the last line holds something.
    const LRESULT last = SendMessageW(pane, EM_GETLINECOUNT, 0, 0) - 1;
    if (SendMessageW(pane, EM_LINELENGTH, SendMessageW(pane, EM_LINEINDEX, last, 0), 0) > 0) line = L"\r\n" + line;
  }
  SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
  UpdateWindow(pane);
  return S_OK;
}

HRESULT ScriptEditor_ClearOutput() {
  if (!g_editor || !g_editor->output) return S_FALSE;
  SetWindowTextW(g_editor->output, L"");
  UpdateWindow(g_editor->output);
  return S_OK;
}

HRESULT ScriptEditor_Run(bool compileOnly) {
  Editor* e = g_editor;
  if (!e) return S_FALSE;
  if (e->running) return E_FAIL;
  HWND focus = GetFocus();
  if (!compileOnly && e->dirty && (ScriptEditorOptions_Get() & kScriptEditorSaveBeforeRun)) {
    // Saved first (named first when untitled), then the file runs; no run
    // when the user cancelled the name or the save failed.
    const HRESULT saved = Save(e, false);
    if (saved != S_OK) {
      if (FAILED(saved)) ShowFailure(e, saved);
      return saved;
    }
  }
  ScriptEditor_ClearOutput();
  SetWindowTextW(e->status, L"");
  const std::wstring arguments = TextOf(e->arguments);
  e->running = true;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
  HRESULT hr;
  if (!compileOnly && !e->dirty && !e->path.empty()) {
    hr = ScriptingHost_RunScriptPath(e->path.c_str(), arguments.c_str());
  } else {
    const int fromPath = e->path.empty() ? 0 : ScriptingHost_LanguageOfPath(e->path.c_str());
    const int language = fromPath > 0 ? fromPath : e->language;
    const std::wstring text = RunnableText(TextOf(e->code));
    hr = ScriptingHost_RunScriptText(text.c_str(), language, compileOnly, arguments.c_str(),
                                     e->path.empty() ? kUntitled : NameOf(e->path));
  }
  if (g_editor != e) return hr;  // the script closed the editor
  e->running = false;
  e->runSettling = PostMessageW(e->window, kRunSettledMessage, 0, 0) != FALSE;
  if (GetCursor() == LoadCursorW(nullptr, IDC_APPSTARTING)) SetCursor(previous);
  if (FAILED(hr)) {
    ShowFailure(e, hr);
  } else {
    SetWindowTextW(e->status, compileOnly ? L"Compilation succeeded." : L"Done.");
    if (compileOnly) ScriptEditor_WriteOutput(L"Compilation succeeded.");
  }
  if (focus && IsWindow(focus)) SetFocus(focus);
  return hr;
}
