// Shows a toolbar wrapper, a skinned dialog of standard controls, and a toolbar
// window over two panes divided by a splitter for a few seconds, so that they can be looked at or photographed under an X server.
// With "dialogs" it shows the error log dialog and the keyboard customisation
// dialog instead. Not a test: run it by hand (`ui_showcase.exe [seconds] [dialogs]`).
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/errorlog.h"
#include "ui/errorlog/errorlogdlg.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keysdlg.h"

#include "ui/controls/colorctl.h"
#include "ui/edittextinplace.h"
#include "ui/toolbars/maintoolbar.h"
#include "ui/popupdialog.h"
#include "ui/controls/colorpicker.h"
#include "ui/propgrid/propgridcolour.h"
#include "ui/propgrid/propgriddouble.h"
#include "ui/propgrid/propgridholder.h"
#include "ui/propgrid/propgridlist.h"
#include "ui/propgrid/propgridstyle.h"
#include "ui/skinlook.h"
#include "ui/skinrestyle.h"
#include "ui/splitter.h"
#include "ui/toolbars/toolbar.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace {

// These ids must match the dialog resource, since ShowSkinnedDialog reaches the controls through
// them.
constexpr UINT kSkinnedDialog = 201;
constexpr int kListView = 116, kListBox = 115, kEdit = 110;

// A dark skin: grey faces, light text, a blue highlight.
class ShowcaseLook final : public IQzSkinLook {
 public:
  // The look owns the brushes it hands out, so it has to outlive the windows that paint with them.
  ~ShowcaseLook() {
    for (HBRUSH b : brushes_)
      if (b) DeleteObject(b);
  }
  // Everything is on but the classic look and the tooltip fonts; the latter agrees with
  // CreateTooltipFont giving none.
  BOOL IsOn(QZSKINSWITCH which) override { return which != QZSKIN_CLASSIC && which != QZSKIN_TOOLTIPFONTS; }
  COLORREF Color(int index) override {
    switch (index) {
      case QZSKINCOLOR_WINDOW: return RGB(38, 40, 44);
      case QZSKINCOLOR_WINDOWTEXT: return RGB(225, 228, 232);
      case QZSKINCOLOR_FACE: return RGB(58, 61, 66);
      case QZSKINCOLOR_SHADOW: return RGB(30, 31, 34);
      case QZSKINCOLOR_FACETEXT: return RGB(236, 238, 240);
      case QZSKINCOLOR_HIGHLIGHT: return RGB(70, 130, 210);
      case QZSKINCOLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
      case QZSKINCOLOR_HOTTRACK: return RGB(90, 150, 230);
      // Other indices are passed on as system colour indices, so the two kinds share one number
      // range.
      default: return GetSysColor(index);
    }
  }
  HBRUSH Brush(int index) override {
    // The index is also the slot in the cache, so anything outside 0 to 31 gets no brush.
    if (index < 0 || index >= 32) return nullptr;
    // Made at first use and kept, which works because the colours never change. The system's
    // button face index gets the skin's face colour, so code that asks for either sees the same
    // grey.
    if (!brushes_[index]) brushes_[index] = CreateSolidBrush(Color(index == COLOR_BTNFACE ? QZSKINCOLOR_FACE : index));
    return brushes_[index];
  }
  HFONT CreateTooltipFont() override { return nullptr; }
  BOOL PaintFrame(HWND window, QZSKINFRAME, DWORD) override {
    // The window DC covers the frame as well as the client area and starts at the window's corner.
    // The screen rectangle is therefore moved to zero: (40, 40)-(660, 180) becomes (0, 0)-(620,
    // 140).
    HDC dc = GetWindowDC(window);
    RECT r;
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    HBRUSH frame = CreateSolidBrush(Color(QZSKINCOLOR_HIGHLIGHT));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    ReleaseDC(window, dc);
    return TRUE;
  }
  // Sets the colours for the text in the DC and returns the brush for the area around it, so both
  // need the same face colour. The brush is the cached one and must not be deleted by the caller.
  HBRUSH ButtonColours(HDC dc, HWND) override {
    SetTextColor(dc, Color(QZSKINCOLOR_FACETEXT));
    SetBkColor(dc, Color(QZSKINCOLOR_FACE));
    return Brush(QZSKINCOLOR_FACE);
  }
  HBRUSH ComboColours(HDC dc, HWND) override { return ButtonColours(dc, nullptr); }

 private:
  HBRUSH brushes_[32] = {};
};

// The classes that use this procedure have no background brush, so this is where their windows are
// filled. Returning 1 tells the system that nothing is left to erase.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(window, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, Skin_GetBrush(QZSKINCOLOR_WINDOW));
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The splitter's host: its messages go to the splitter first.
CQzSplitter* g_splitter = nullptr;
// The splitter pointer is null while the host and its panes are created and again when main tears
// them down, so those messages take the plain path.
LRESULT CALLBACK SplitHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (g_splitter && g_splitter->HandleMessage(window, message, wParam, lParam, &result)) return result;
  return FrameProc(window, message, wParam, lParam);
}

// The 10 by 10 size is only a start; the splitter gives the pane its real place in LayoutPanes.
HWND Pane(HWND parent, const wchar_t* className, DWORD style) {
  return CreateWindowExW(WS_EX_CLIENTEDGE, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Returning nonzero for WM_INITDIALOG lets the system set the first focus; the zero for all else
// leaves the message to the dialog manager.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// ---- a property grid of an event's picture and motion ----

enum : int { kPicture = 1, kOpacity = 10, kBlend = 11, kTint = 12, kLabel = 13, kMotion = 2, kAngle = 20, kPath = 21 };

CQzPropertyCtlStyleHandler* MakeStyle() { return CQzPropertyCtlStyleHandler::CreateDefault(); }

// One loader serves the rows of both value tables and tells them apart by id. The casts are
// unchecked: they hold only while the id's row names the matching Create function, so a row's
// handler type has to be changed in both places.
void LoadPictureRow(CQzPropertyCtl* grid, tQZPROPERTYITEM* item, void*) {
  switch (item->desc->id) {
    case kOpacity:
      static_cast<CQzPCCH_Double*>(item->valueHandler)->SetValue(0.75, TRUE, FALSE);
      break;
    case kBlend:
      static_cast<CQzPCCH_List*>(item->valueHandler)->SetSelection(2, TRUE);
      break;
    case kTint: {
      const tQZDIBPIXEL tint{0.1f, 0.45f, 0.85f, 0.6f};  // blue, green, red, alpha: orange
      static_cast<CQzPCCH_Color*>(item->valueHandler)->SetColor(&tint, TRUE);
      break;
    }
    case kLabel:
      static_cast<CQzPCCH_Default*>(item->valueHandler)->SetText(L"Lower third");
      break;
    case kAngle:
      // The parameters come before the value, so 12.5 is set with the row's own settings in place.
      static_cast<CQzPCCH_Double*>(item->valueHandler)->SetParameters(-360, 360, 0, 10, 0.1, 1, 15, 6, L"$1.1f");
      static_cast<CQzPCCH_Double*>(item->valueHandler)->SetValue(12.5, TRUE, FALSE);
      break;
    case kPath: {
      auto* path = static_cast<CQzPCCH_Default*>(item->valueHandler);
      path->SetPathEllipsis(TRUE);
      path->SetText(L"C:\\Projects\\Documentary\\Motion paths\\interview-pan.path");
      break;
    }
    default:
      break;
  }
  (void)grid;
}

// The text before the newline is the row's name and the rest its description, while in the blend
// row's own list newlines divide the choices. The empty row ends the table.
const tQZPROPERTYDESC kPictureRows[] = {
    {kOpacity, MakeStyle, 0, L"Opacity\nHow much of the picture shows through.", CQzPCCH_Double::Create, nullptr,
     nullptr, LoadPictureRow, nullptr, 0},
    {kBlend, MakeStyle, 0, L"Blend mode", CQzPCCH_List::Create, L"Normal\nAdd\nMultiply\nScreen", nullptr,
     LoadPictureRow, nullptr, 0},
    {kTint, MakeStyle, 0, L"Tint", CQzPCCH_Color::Create, nullptr, nullptr, LoadPictureRow, nullptr, 0},
    {kLabel, MakeStyle, 0, L"Label", CQzPCCH_Default::Create, nullptr, nullptr, LoadPictureRow, nullptr, 0},
    {},
};
const tQZPROPERTYDESC kMotionRows[] = {
    {kAngle, MakeStyle, 0, L"Angle", CQzPCCH_Double::Create, nullptr, nullptr, LoadPictureRow, nullptr, 0},
    {kPath, MakeStyle, 0, L"Motion path file", CQzPCCH_Default::Create, nullptr, nullptr, LoadPictureRow, nullptr, 0},
    {},
};
// The two groups have no value handler and no loader, only a table of child rows, and start
// expanded. The child tables have to be defined above this one.
const tQZPROPERTYDESC kEventRows[] = {
    {kPicture, MakeStyle, QZPROPDESC_EXPANDED, L"Picture\nHow the event's picture is drawn over the tracks below.",
     nullptr, nullptr, nullptr, nullptr, kPictureRows, 0},
    {kMotion, MakeStyle, QZPROPDESC_EXPANDED, L"Motion", nullptr, nullptr, nullptr, nullptr, kMotionRows, 0},
    {},
};

}  // namespace

// The error log dialog over a log a skin load might leave, and the keyboard
// dialog over the factory key map (from a folder of its own in the temp folder).
int ShowDialogs(int seconds) {
  CQzErrorLog log;
  // The log is filled before the dialog that reads it is created, and Term runs only after that
  // dialog's window is gone.
  log.Init();
  log.Add(QZERRORLOG_ERROR, 0, L"The bitmap \"transport.bmp\" of the skin could not be read.", 0, 0, TRUE);
  log.Add(QZERRORLOG_WARNING, 0, L"The colour \"TimelineBack\" is not a colour; the default colour is used.", 0, 0, TRUE);
  log.Add(4, 0, L"The skin \"Night\" was made for an older version.", 0, 0, TRUE);
  log.Add(QZERRORLOG_ERROR, 0, L"The font \"Condensed 8\" is not installed.", 0, 0, TRUE);
  CQzErrorLogDlg errors(&log, kErrorLogDlgProblems);
  errors.Create(nullptr, nullptr);
  SetWindowPos(errors.Window(), nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends its result with a backslash, so the name can follow directly. On a later run
  // the folder already exists; CreateDirectoryW then fails and its result is not needed.
  const std::wstring folder = std::wstring(temp) + L"tavro_showcase_keys\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  KeyMapSettings settings;
  settings.folder = folder.c_str();
  settings.noWindow = true;
  KeyMap_LoadAll(settings);
  int count = 0;
  const KeyMapDialogContext* contexts = KeyMap_BuiltInDialogContexts(&count);
  CQzKeysDlg keys(contexts, count);
  keys.Create(nullptr);
  SetWindowPos(keys.Window(), nullptr, 560, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  // A command chosen and Ctrl+S typed: the key is already used in the Global context.
  HWND commands = GetDlgItem(keys.Window(), IDC_KEYS_COMMANDS);
  // RowOnLine returns null past the last line, which ends the loop. A row without a command is
  // passed over before its name is read.
  for (int line = 0; const CQzKeysDlg::Row* row = keys.RowOnLine(line); ++line)
    if (row->command && wcscmp(row->command->name, L"Edit.Copy") == 0) {
      LVITEMW state{};
      // The message takes the line from wParam and reads only these two fields; the mask has to
      // name the same bits as the state, or they would be ignored.
      state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageW(commands, LVM_SETITEMSTATE, line, reinterpret_cast<LPARAM>(&state));
      SendMessageW(commands, LVM_ENSUREVISIBLE, line, FALSE);
      break;
    }
  HWND capture = GetDlgItem(keys.Window(), IDC_KEYS_CAPTURE);
  SetFocus(capture);
  // The keys are sent straight to the control, so the keyboard state of the system does not
  // change. Only the Ctrl messages before and after the S tell that Ctrl is held.
  SendMessageW(capture, WM_KEYDOWN, VK_CONTROL, 0);
  SendMessageW(capture, WM_KEYDOWN, 'S', 0);
  SendMessageW(capture, WM_KEYUP, VK_CONTROL, 0);

  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  MSG msg;
  while (GetTickCount() < end) {
    // The queue is emptied before the pause, so the windows stay responsive without the loop
    // running the processor flat out. The deadline is looked at only between two such rounds.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
  // The user may have closed either dialog already. The windows go before the key lists and the
  // log that they show.
  if (keys.Window()) DestroyWindow(keys.Window());
  if (errors.Window()) DestroyWindow(errors.Window());
  KeyMap_FreeAllLists();
  log.Term();
  return 0;
}

// ---- the colour picker over a frame with two colour controls ----

LRESULT CALLBACK ColourFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The modal picker keeps ShowColourPicker from returning, so the time limit has to arrive as a
  // timer message on its owner. The timer is stopped at once to fire a single time. The picker is
  // found by the system's dialog class and its title, and the cancel is posted, so this handler
  // has returned before the dialog ends. If it is closed already, nothing happens.
  if (message == WM_TIMER) {
    KillTimer(window, wParam);
    if (HWND picker = FindWindowW(L"#32770", L"Colour")) PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int ShowColourPicker(int seconds) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ColourFrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"TavroColourShowcase";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"Colour controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 520,
                               420, nullptr, nullptr, instance, nullptr);
  CQzColorCtl opaque, halfClear;
  opaque.Create(frame, 10, QZCOLORCTL_ARROW, 0);
  halfClear.Create(frame, 11, QZCOLORCTL_ARROW, 0);
  // The components run blue, green, red, alpha: this is a solid orange, and the next a blue at
  // half opacity.
  opaque.SetColor({0.1f, 0.45f, 0.95f, 1.0f});
  halfClear.SetColor({0.9f, 0.3f, 0.1f, 0.5f});
  MoveWindow(opaque.Window(), 20, 20, 80, 22, TRUE);
  MoveWindow(halfClear.Window(), 120, 20, 80, 22, TRUE);
  // Has to be started before the modal call, which returns only when the picker is closed.
  SetTimer(frame, 1, static_cast<UINT>(seconds) * 1000, nullptr);
  tQZDIBPIXEL colour{0.2f, 0.55f, 0.85f, 0.75f};
  const int result = ColorPicker_DoModal(frame, &colour, nullptr, nullptr, 0, 0);
  // The colour controls' windows are children and go with the frame. The class can be unregistered
  // only when no window of it is left.
  DestroyWindow(frame);
  UnregisterClassW(wc.lpszClassName, instance);
  // Results 0 and 1 both give exit code 0; any other value gives 1.
  return result == 0 || result == 1 ? 0 : 1;
}

// The main toolbar pane with its default layout (buttons as texts, no image
// strips here) over a cell whose name is being edited in place.
LRESULT CALLBACK EditorFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The same rectangle is passed to the in-place editor in ShowEditor, so the two must be
    // changed together for the editor to cover the cell.
    RECT cell{40, 80, 300, 110};
    FillRect(dc, &cell, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &cell, GetSysColorBrush(COLOR_WINDOWTEXT));
    EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(window, wParam);
    // The in-place editor blocks its caller just as the picker does, so the timer ends it. 32770
    // is the class atom of dialogs, and the close message carries the code for Enter.
    if (HWND popup = FindWindowExW(nullptr, nullptr, MAKEINTATOM(32770), nullptr))
      PostMessageW(popup, QZWM_POPUP_CLOSE, QZPOPUP_END_ENTER, 0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int ShowEditor(int seconds) {
  // Registers the toolbar class, which must exist before the pane is created. The main function
  // comes here ahead of its own call.
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &EditorFrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one stands for that colour's brush, so there is nothing to delete.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"TavroShowcaseEditor";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"Main toolbar and in-place editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                               40, 40, 900, 200, nullptr, nullptr, instance, nullptr);
  QZMAINTOOLBARHOST host{frame, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  CQzMainToolbarPane pane(kMainToolbarId, host);
  pane.Create(frame, RECT{0, 0, 880, 30}, WS_CHILD | WS_VISIBLE);
  if (HWND toolbar = pane.Toolbar()) {
    const int n = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      TBBUTTON b{};
      SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
      // With no images the buttons would be blank, so they show the last three digits of their
      // command id: 40012 would read "12". Entries with id 0, such as separators, are left alone.
      if (b.idCommand) ToolbarButton_SetText(toolbar, b.idCommand, std::to_wstring(b.idCommand % 1000).c_str());
    }
  }
  SetTimer(frame, 1, static_cast<UINT>(seconds) * 1000, nullptr);
  wchar_t text[64] = L"Take 1 (vocals)";
  // The limit of 63 leaves one place in the 64-character buffer for the terminating zero.
  QZEDITTEXTINPLACE edit{text, 63, nullptr, 0, TRUE};
  int reason = -1;
  // Returns only once editing has ended, by the user or by the timer set above.
  const HRESULT hr = QzHidingDialog_EditTextInPlace(frame, RECT{40, 80, 300, 110}, &edit, &reason);
  DestroyWindow(frame);
  UnregisterClassW(wc.lpszClassName, instance);
  return SUCCEEDED(hr) ? 0 : 1;
}

// The main showcase's windows and the objects that live as long as they do.
struct Showcase {
  HWND frame = nullptr, toolbar = nullptr, dialog = nullptr, editor = nullptr, gridFrame = nullptr;
  CQzToolBar bar;
  CQzSplitter splitter{180, CQzSplitter::kVertical | CQzSplitter::kPaintBar};
  CQzPropertyCtlHolder holder;
};

// A frame with the toolbar wrapper: buttons with texts, a separator, a check button.
void ShowToolbarWrapper(HINSTANCE instance, Showcase* show) {
  // The three classes differ only in name. The first also serves the frames of the splitter and
  // the property grid, so this function has to run before the ones that create those.
  for (const wchar_t* name : {L"TavroShowcase", L"QzKrn_Spinner_Class", L"QzKrn_DoneBar_Class"}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
  }
  show->frame = CreateWindowExW(0, L"TavroShowcase", L"Toolbar wrapper", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                40, 40, 620, 140, nullptr, nullptr, instance, nullptr);
  // The two entries with -1 that are buttons bring no text of their own and get it below through
  // ToolbarButton_SetText. The count of 5 passed with the array includes the separator.
  TBBUTTON buttons[] = {
      {I_IMAGENONE, 5001, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE, {}, 0, 7001},
      {I_IMAGENONE, 5002, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE, {}, 0, 7002},
      {0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, -1},
      {I_IMAGENONE, 5003, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK | BTNS_AUTOSIZE, {}, 0, -1},
      {I_IMAGENONE, 5004, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_AUTOSIZE, {}, 0, -1},
  };
  HWND tooltip = nullptr;
  HWND wrapper = ToolbarWrapper_Create(show->frame, 900, buttons, 5, &tooltip);
  show->toolbar = ToolbarWrapper_GetToolbar(wrapper);
  ToolbarButton_SetText(show->toolbar, 5003, L"Loop");
  ToolbarButton_SetText(show->toolbar, 5004, L"Render...");
  SetWindowPos(wrapper, nullptr, 8, 8, 590, 32, SWP_NOZORDER);
}

// A plain dialog skinned: an edit, a list box, a list view and a check box.
HWND ShowSkinnedDialog(HINSTANCE instance) {
  HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(kSkinnedDialog), nullptr, &PlainDialogProc, 0);
  // Without the dialog the showcase still runs: main and PumpFor both accept null.
  if (!dialog) return nullptr;
  // The child windows exist as soon as the dialog has been created, so one pass over them is
  // enough.
  Skin_ApplyToChildWindows(dialog);
  SetDlgItemTextW(dialog, kEdit, L"Scene 12 - take 3");
  SendDlgItemMessageW(dialog, kListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Video track 1"));
  SendDlgItemMessageW(dialog, kListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Audio track 2"));
  HWND list = GetDlgItem(dialog, kListView);
  // The mask limits what is read to the width of 120 and the text. The list only reads the text
  // here, but the field is not const, hence the cast. The column comes first because the item's
  // text is shown in it.
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<wchar_t*>(L"Media")};
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  LVITEMW item{LVIF_TEXT, 0, 0, 0, 0, const_cast<wchar_t*>(L"interview.avi")};
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  CheckDlgButton(dialog, 111, BST_CHECKED);
  SetWindowPos(dialog, nullptr, 40, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  return dialog;
}

// A toolbar window over a list and a text pane that the user divides with the bar between them.
void ShowToolbarAndSplitter(HINSTANCE instance, Showcase* show) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SplitHostProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"TavroShowcaseSplit";
  RegisterClassW(&wc);
  HWND editor = CreateWindowExW(0, L"TavroShowcase", L"Toolbar and splitter",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 680, 40, 560, 420, nullptr,
                                nullptr, instance, nullptr);
  show->editor = editor;
  // Static, so that the pointers stored in the button records stay valid after this function
  // returns.
  static const wchar_t kPlay[] = L"Play", kStop[] = L"Stop", kLoopText[] = L"Loop", kSnap[] = L"Snap";
  const TBBUTTON barButtons[] = {
      {I_IMAGENONE, 6001, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>(kPlay)},
      {I_IMAGENONE, 6002, TBSTATE_ENABLED, BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>(kStop)},
      {0, 0, TBSTATE_ENABLED, BTNS_SEP, {}, 0, 0},
      {I_IMAGENONE, 6003, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK | BTNS_SHOWTEXT | BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>(kLoopText)},
      {I_IMAGENONE, 6004, TBSTATE_ENABLED, BTNS_CHECK | BTNS_SHOWTEXT | BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>(kSnap)},
  };
  CQzToolBar& bar = show->bar;
  bar.Create(editor, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS, 0, 901, barButtons, 5, nullptr, nullptr, nullptr);
  RECT editorClient;
  GetClientRect(editor, &editorClient);
  // The bar gets 4 pixels more than its buttons: 22-high buttons would give 26, and the host would
  // begin at y = 26. Without a toolbar the height is 0 and the host takes the whole client area.
  const int barHeight = bar.Window() ? bar.ButtonsExtent().cy + 4 : 0;
  if (bar.Window()) SetWindowPos(bar.Window(), nullptr, 0, 0, editorClient.right, barHeight, SWP_NOZORDER);
  CQzSplitter& splitter = show->splitter;
  splitter.SetBarThickness(6);
  splitter.SetPaneMinimums(80, 80);
  HWND host = CreateWindowExW(0, L"TavroShowcaseSplit", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, barHeight,
                              editorClient.right, editorClient.bottom - barHeight, editor, nullptr, instance, nullptr);
  // A list box normally shrinks to whole lines; this style makes it fill its pane to the bottom.
  HWND mediaList = Pane(host, L"ListBox", LBS_NOINTEGRALHEIGHT);
  HWND notes = Pane(host, L"Edit", ES_MULTILINE);
  for (const wchar_t* name : {L"interview.avi", L"b-roll 01.mp4", L"music bed.wav", L"titles.png"})
    SendMessageW(mediaList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SetWindowTextW(notes, L"Drag the bar between the panes to divide them.");
  // Set only when both panes exist, so that the splitter is not asked about messages before it has
  // anything to divide. It must know the panes before it can lay them out.
  g_splitter = &splitter;
  splitter.SetPanes(mediaList, notes);
  splitter.LayoutPanes(host);
  // The host is erased and redrawn because the panes have moved and the bar between them is drawn
  // on the host itself.
  InvalidateRect(host, nullptr, TRUE);
}

// The property grid with an event's rows, the first selected.
void ShowPropertyGrid(HINSTANCE instance, Showcase* show) {
  show->gridFrame = CreateWindowExW(WS_EX_CONTROLPARENT, L"TavroShowcase", L"Property grid",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 700, 40, 400, 360, nullptr,
                                    nullptr, instance, nullptr);
  CQzPropertyCtlHolder& holder = show->holder;
  // On failure the frame simply stays empty; everything below needs the grid inside the holder.
  if (FAILED(holder.Create(new CQzPropertyCtl(0.5, 1), show->gridFrame, 300, 0, 0))) return;
  RECT client;
  GetClientRect(show->gridFrame, &client);
  SetWindowPos(holder.Window(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
  // The tables are static, so the grid may refer to them for as long as it exists. Index 0 is the
  // Picture group.
  holder.Grid()->SetItems(kEventRows, 0x7fffffff);
  holder.Grid()->SelectIndex(0);
}

// The messages for `seconds`, the dialog's through its dialog handling.
void PumpFor(int seconds, HWND dialog) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  MSG msg;
  while (GetTickCount() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message that the dialog handling has used, such as a Tab between the controls, must not
      // be dispatched a second time. With no dialog all messages take the normal path.
      if (!dialog || !IsDialogMessageW(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    Sleep(20);
  }
}

int main(int argc, char** argv) {
  // The mode is looked for only in the second argument, so the seconds must come before it. Text
  // that is not a number counts as 0 seconds.
  if (argc > 2 && std::strcmp(argv[2], "editor") == 0) return ShowEditor(argc > 1 ? std::atoi(argv[1]) : 8);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 8;
  if (argc > 2 && std::strcmp(argv[2], "dialogs") == 0) {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    return ShowDialogs(seconds);
  }
  // The dialog and colour modes return before ShowcaseLook is installed, so they run without the
  // dark skin.
  if (argc > 2 && std::strcmp(argv[2], "colour") == 0) return ShowColourPicker(seconds);
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&init);
  // Locals are destroyed in reverse order: first the showcase's objects, then the installation of
  // the look, and last the look with its brushes. Declared otherwise, the skin could hand out
  // deleted brushes.
  ShowcaseLook look;
  CQzScopedSkinLook installed(&look);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  Showcase show;
  ShowToolbarWrapper(instance, &show);
  show.dialog = ShowSkinnedDialog(instance);
  ShowToolbarAndSplitter(instance, &show);
  ShowPropertyGrid(instance, &show);
  PumpFor(seconds, show.dialog);
  // Cleared before the host is destroyed, so the messages of its destruction no longer reach the
  // splitter. Destroying the editor frame takes its toolbar, the host and both panes with it.
  g_splitter = nullptr;
  DestroyWindow(show.editor);
  if (show.dialog) DestroyWindow(show.dialog);
  // The wrapped toolbar is taken down through its own function while its parent frame still
  // exists.
  Toolbar_Destroy(show.toolbar);
  DestroyWindow(show.frame);
  DestroyWindow(show.gridFrame);
  return 0;
}
