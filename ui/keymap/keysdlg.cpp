/*
 * Runs the dialog in which the user browses commands by context, captures a key and binds or
 * unbinds it, plus a small dialog that asks for a map name. editor_ holds the maps and bindings;
 * RebuildRows flattens its pages into rows_ and lists those that pass the filter, with lines_
 * mapping a list line to its row. Selecting a line leads through OnNotify to OnRowSelected, which
 * loads the capture control, and RefreshUsage then refills the usage list and sets the buttons.
 * Edits go to editor_ first and the rows are rebuilt afterwards, so row pointers and indices last
 * only until then.
 */
#include "ui/keymap/keysdlg.h"

#include <algorithm>
#include <cwctype>
#include <new>
#include <utility>

#include "ui/dialogtemplatebuilder.h"
#include "ui/keymap/hotkeycapture.h"
#include "ui/keymap/keytranslate.h"

namespace {

constexpr int kFilterMax = 255;
constexpr int kNameMax = 126;
constexpr int kBalloonShowMs = 10000;
constexpr int kLabelMapId = 124, kLabelFilterId = 125, kLabelKeyId = 121, kLabelUsageId = 122;
// A WM_MENUSELECT wParam with 0xFFFF in its high word and a null lParam tells a window that the
// menu has closed; here it makes the owner drop the help text of the last command.
constexpr WPARAM kNoCommandSelected = 0xFFFF0000;
// MF_HILITE shifted into the high word of the WM_MENUSELECT wParam, where that message carries its
// flags; the low word holds the command.
constexpr WPARAM kHiliteFlag = 0x800000;
constexpr DWORD kCaptureStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
// The usage list's columns and their shares of its width, in hundredths.
constexpr std::pair<int, int> kUsageColumnShares[] = {{0, 30}, {1, 50}, {2, 20}};

// Which edges follow the dialog's right or bottom edge as it is resized.
struct Anchor {
  int id;
  bool left, top, right, bottom;
};
// A control with both left and right set moves sideways at constant width, one with right alone
// grows. When the dialog widens by 40 pixels, Save as shifts by 40 and the filter gets 40 wider.
// The top labels are missing here because they stay where they are. Layout needs an entry for
// every id in initialRects_, which is filled from this table.
constexpr Anchor kAnchors[] = {
    {IDOK, true, true, true, true},
    {IDCANCEL, true, true, true, true},
    {IDC_KEYS_MAP, false, false, true, false},
    {IDC_KEYS_FILTER, false, false, true, false},
    {IDC_KEYS_SAVE_AS, true, false, true, false},
    {IDC_KEYS_DELETE, true, false, true, false},
    {IDC_KEYS_COMMANDS, false, false, true, true},
    {kLabelKeyId, false, true, false, true},
    {kLabelUsageId, false, true, false, true},
    {IDC_KEYS_CAPTURE, false, true, true, true},
    {IDC_KEYS_USAGE, false, true, true, true},
    {IDC_KEYS_ADD, true, true, true, true},
    {IDC_KEYS_REPLACE, true, true, true, true},
    {IDC_KEYS_REMOVE, true, true, true, true},
    {IDC_KEYS_FIND, true, true, true, true},
};

const DLGTEMPLATE* KeysTemplate() {
  // Built once, on the first call, and kept for the life of the program, so the returned pointer
  // stays valid while a modeless dialog is being created from it.
  static const DialogTemplateBuilder builder = [] {
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 330, 232, L"Customise keyboard");
    b.Add(L"Static", L"Key map:", kLabelMapId, WS_VISIBLE, 7, 9, 40, 8);
    // Without CBS_SORT the entries keep the order in which they are added. FillMapCombo and
    // OnCommand depend on this, since they use the combo index directly as an index into
    // editor_.Maps().
    b.Add(L"ComboBox", L"", IDC_KEYS_MAP, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 50, 7, 150, 100);
    b.Add(L"Button", L"Save as...", IDC_KEYS_SAVE_AS, WS_VISIBLE | WS_TABSTOP, 205, 6, 60, 14);
    b.Add(L"Button", L"Delete", IDC_KEYS_DELETE, WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 268, 6, 55, 14);
    b.Add(L"Static", L"Filter:", kLabelFilterId, WS_VISIBLE, 7, 27, 40, 8);
    b.Add(L"Edit", L"", IDC_KEYS_FILTER, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 25, 273, 12);
    b.Add(WC_LISTVIEWW, L"", IDC_KEYS_COMMANDS,
          WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 7,
          42, 316, 100);
    b.Add(L"Static", L"Shortcut:", kLabelKeyId, WS_VISIBLE, 7, 149, 50, 8);
    // Only a placeholder that fixes the position, in dialog units, of the capture control;
    // OnInitDialog puts the real window in its place under the same id.
    b.Add(L"Static", L"", IDC_KEYS_CAPTURE, WS_VISIBLE, 60, 147, 130, 13);
    b.Add(L"Button", L"Add", IDC_KEYS_ADD, WS_VISIBLE | WS_TABSTOP, 195, 146, 40, 14);
    b.Add(L"Button", L"Replace", IDC_KEYS_REPLACE, WS_VISIBLE | WS_TABSTOP, 238, 146, 42, 14);
    b.Add(L"Button", L"Remove", IDC_KEYS_REMOVE, WS_VISIBLE | WS_TABSTOP, 283, 146, 40, 14);
    b.Add(L"Static", L"Used in:", kLabelUsageId, WS_VISIBLE, 7, 166, 50, 8);
    b.Add(WC_LISTVIEWW, L"", IDC_KEYS_USAGE,
          WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 60, 164, 220, 42);
    b.Add(L"Button", L"Find", IDC_KEYS_FIND, WS_VISIBLE | WS_TABSTOP, 283, 164, 40, 14);
    b.Add(L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 213, 212, 50, 14);
    b.Add(L"Button", L"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 273, 212, 50, 14);
    return b;
  }();
  return builder.Template();
}

const DLGTEMPLATE* NameTemplate() {
  static const DialogTemplateBuilder builder = [] {
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 200, 60, L"Save key map as");
    b.Add(L"Static", L"Name:", 0xFFFF, WS_VISIBLE, 7, 9, 30, 8);
    b.Add(L"Edit", L"", IDC_KEYS_NAME, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 40, 7, 153, 12);
    b.Add(L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 39, 50, 14);
    b.Add(L"Button", L"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 143, 39, 50, 14);
    return b;
  }();
  return builder.Template();
}

// The naming dialog: the edit starts with the current name.
class CQzSaveKeymapAsDlg : public CQzDialog {
 public:
  explicit CQzSaveKeymapAsDlg(std::wstring name) : name_(std::move(name)) {}
  const std::wstring& Name() const { return name_; }
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) {
      CQzDialog::DlgProc(dialog, message, wParam, lParam);
      SendDlgItemMessageW(dialog, IDC_KEYS_NAME, EM_LIMITTEXT, kNameMax, 0);
      // EM_LIMITTEXT restrains typing but not text set by the program, so the length is checked
      // here. A name of up to 126 characters is shown; a longer one leaves the edit blank.
      if (name_.size() < kNameMax + 1) SetDlgItemTextW(dialog, IDC_KEYS_NAME, name_.c_str());
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
      // Read before the base class handles OK, while the edit control still exists. The count
      // passed below includes the terminating null, so 127 yields at most the 126 characters of
      // kNameMax.
      wchar_t text[kNameMax + 2] = {};
      GetDlgItemTextW(dialog, IDC_KEYS_NAME, text, kNameMax + 1);
      name_ = text;
    }
    return CQzDialog::DlgProc(dialog, message, wParam, lParam);
  }

 private:
  std::wstring name_;
};

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

void InsertColumn(HWND list, int index, const wchar_t* text, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<wchar_t*>(text);
  column.cx = width;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

// Adds a line with its first column, then fills columns 1 and 2 as subitems, because
// LVM_INSERTITEM can only set the item itself. Returns the line's index, or a negative value when
// the insertion failed, in which case no subitem is written.
int InsertLine(HWND list, int at, const std::wstring& first, const std::wstring& second, const std::wstring& third,
               LPARAM data) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at;
  item.pszText = const_cast<wchar_t*>(first.c_str());
  item.lParam = data;
  const int line = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (line < 0) return line;
  const std::wstring* rest[] = {&second, &third};
  for (int i = 0; i < 2; ++i) {
    LVITEMW sub{};
    sub.iSubItem = i + 1;
    sub.pszText = const_cast<wchar_t*>(rest[i]->c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, line, reinterpret_cast<LPARAM>(&sub));
  }
  return line;
}

void SetLineSelected(HWND list, int line, bool selected, bool focused) {
  LVITEMW state{};
  // stateMask names the bits to change. With focused false the focus bit is left as it is, even
  // when the selection is being cleared.
  state.stateMask = LVIS_SELECTED | (focused ? LVIS_FOCUSED : 0);
  state.state = selected ? (LVIS_SELECTED | (focused ? LVIS_FOCUSED : 0)) : 0;
  SendMessageW(list, LVM_SETITEMSTATE, line, reinterpret_cast<LPARAM>(&state));
}

RECT ChildRect(HWND dialog, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // Treats the rectangle as two points and converts both from screen to client coordinates of the
  // dialog, the form that CreateWindowEx and MoveWindow expect for a child.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

CQzKeysDlg::CQzKeysDlg(const KeyMapDialogContext* contexts, int count) {
  // The array is copied, so the caller's array need not outlive the constructor. A null pointer or
  // a count of zero or less leaves the dialog without contexts.
  if (contexts && count > 0) contexts_.assign(contexts, contexts + count);
  // editor_ receives the address of this object for its callbacks, so the dialog object must stay
  // at one address while editor_ can ask for confirmation.
  editor_.SetConfirm(&CQzKeysDlg::ConfirmThunk, this);
}

CQzKeysDlg::~CQzKeysDlg() {
  // Done here rather than left to a base class: WM_DESTROY must still reach this class's DlgProc,
  // which takes down the balloon and unregisters the capture window. Once this destructor has
  // finished, virtual calls no longer arrive here.
  if (Window()) DestroyWindow(Window());
}

INT_PTR CQzKeysDlg::DoModal(HWND owner) { return DoModalIndirect(KeysTemplate(), owner); }
HRESULT CQzKeysDlg::Create(HWND parent) { return CreateIndirect(KeysTemplate(), parent, 0); }

bool CQzKeysDlg::ConfirmThunk(void* self, UINT, const std::wstring& text) {
  return static_cast<CQzKeysDlg*>(self)->Confirm(text);
}

bool CQzKeysDlg::Confirm(const std::wstring& text) {
  wchar_t title[128] = {};
  GetWindowTextW(Window(), title, 128);
  return MessageBoxW(Window(), text.c_str(), title, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

void CQzKeysDlg::ShowMessage(const std::wstring& text) {
  wchar_t title[128] = {};
  GetWindowTextW(Window(), title, 128);
  MessageBoxW(Window(), text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
}

// *name is both the text first offered and the result. Cancel returns false and leaves it
// unchanged.
bool CQzKeysDlg::AskMapName(std::wstring* name) {
  CQzSaveKeymapAsDlg ask(*name);
  if (ask.DoModalIndirect(NameTemplate(), Window()) != IDOK) return false;
  *name = ask.Name();
  return true;
}

const CQzKeysDlg::Row* CQzKeysDlg::RowOnLine(int line) const {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return nullptr;
  return &rows_[static_cast<size_t>(lines_[static_cast<size_t>(line)])];
}

// Searches the displayed lines only, so a row hidden by the filter gives -1. A null binding
// matches the first line of the command, bound or not; a null command together with a null binding
// finds the page's heading.
int CQzKeysDlg::LineOfRow(int page, const KeyCommandDesc* command, const KeyBinding* binding) const {
  for (size_t line = 0; line < lines_.size(); ++line) {
    const Row& row = rows_[static_cast<size_t>(lines_[line])];
    if (row.page != page || row.command != command) continue;
    if (!binding || (row.hasBinding && KeyMapEditor::SameKey(row.binding, *binding))) return static_cast<int>(line);
  }
  return -1;
}

KeyBinding CQzKeysDlg::CapturedKey() const {
  // Stays zeroed if the control writes nothing; a key of 0 is what the callers take as "no key
  // captured".
  KeyBinding key{};
  SendMessageW(Item(IDC_KEYS_CAPTURE), QZHKM_GETKEY, 0, reinterpret_cast<LPARAM>(&key));
  return key;
}

std::wstring CQzKeysDlg::BalloonText() const { return balloonShown_ ? balloonText_ : std::wstring(); }

void CQzKeysDlg::OnInitDialog() {
  HWND dialog = Window();
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  // The capture class has to be registered before CreateWindowExW can use it below.
  Hotkey2Class_Initialize(instance);
  HWND placeholder = Item(IDC_KEYS_CAPTURE);
  const RECT r = ChildRect(dialog, placeholder);
  HWND capture = CreateWindowExW(0, kHotkeyCaptureClass, L"", kCaptureStyle, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_KEYS_CAPTURE)), instance, nullptr);
  if (capture) {
    // Placing the new window directly after the placeholder gives it the same spot in the tab
    // order; without this it would come last. The placeholder may go only after that. If creation
    // failed, it simply remains.
    SetWindowPos(capture, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(placeholder);
    KeyMap_SetHotkeyCaptureWindow(capture);
  }

  HWND commands = Item(IDC_KEYS_COMMANDS);
  SendMessageW(commands, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  RECT client;
  GetClientRect(commands, &client);
  InsertColumn(commands, 0, L"Command", client.right * 3 / 5);
  // Leaves room for a vertical scroll bar in advance. With a client width of 500 and a 17-pixel
  // bar the columns get 300 and 183, so no horizontal scroll bar appears once the list fills up.
  InsertColumn(commands, 1, L"Key", client.right - client.right * 3 / 5 - GetSystemMetrics(SM_CXVSCROLL));
  HWND usage = Item(IDC_KEYS_USAGE);
  SendMessageW(usage, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  InsertColumn(usage, 0, L"Context", 0);
  InsertColumn(usage, 1, L"Command", 0);
  InsertColumn(usage, 2, L"Key", 0);
  FitUsageColumns();

  balloon_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON,
                             0, 0, 0, 0, dialog, nullptr, instance, nullptr);
  if (balloon_) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // A tracking tooltip appears only when told to and at the exact screen position given, not on
    // mouse hover. The tool is identified by hwnd and a uId of 0, so ShowBalloon and HideBalloon
    // must fill in the same pair to reach it.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = dialog;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(balloon_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    GetClientRect(dialog, &client);
    SendMessageW(balloon_, TTM_SETMAXTIPWIDTH, 0, client.right * 2 / 3);
  }

  // The editor must be open before the combo and the rows are filled, as both read their contents
  // from it.
  editor_.Open(contexts_.data(), static_cast<int>(contexts_.size()));
  FillMapCombo();
  RebuildRows();

  // Measured after the capture control has replaced its placeholder, so that its own rectangle is
  // recorded. Layout works from these opening positions each time, which keeps rounding or
  // repeated resizing from adding up to a drift.
  GetClientRect(dialog, &initialClient_);
  for (const Anchor& anchor : kAnchors)
    if (HWND child = Item(anchor.id)) initialRects_.push_back({anchor.id, ChildRect(dialog, child)});
  RECT window;
  GetWindowRect(dialog, &window);
  // The opening size is also the smallest size allowed, enforced through WM_GETMINMAXINFO.
  minimumSize_ = {window.right - window.left, window.bottom - window.top};
  RefreshUsage();
}

// The usage list's context, command and key columns share its width (less
// four borders, and less its vertical scroll bar while one shows) 30, 50 and
// 20 to the hundred, at every size and with any number of rows.
void CQzKeysDlg::FitUsageColumns() {
  HWND usage = Item(IDC_KEYS_USAGE);
  RECT client{};
  GetClientRect(usage, &client);
  // The client rectangle already excludes a visible scroll bar, so only the borders are
  // subtracted. With 204 pixels and 1-pixel borders, 200 remain and the columns get 60, 100 and
  // 40. Division rounds down, so the sum can fall a little short but not exceed the width.
  const int width = client.right - 4 * GetSystemMetrics(SM_CXBORDER);
  for (const auto& [column, share] : kUsageColumnShares)
    SendMessageW(usage, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(width * share / 100, 0));
}

void CQzKeysDlg::Layout(int width, int height) {
  // WM_SIZE can arrive before OnInitDialog has recorded the opening positions; there is nothing to
  // place until then.
  if (initialRects_.empty()) return;
  const int dx = width - initialClient_.right, dy = height - initialClient_.bottom;
  for (const auto& [id, r] : initialRects_) {
    const Anchor* anchor = std::find_if(std::begin(kAnchors), std::end(kAnchors), [id](const Anchor& a) {
      return a.id == id;
    });
    RECT placed = r;
    placed.left += anchor->left ? dx : 0;
    placed.top += anchor->top ? dy : 0;
    placed.right += anchor->right ? dx : 0;
    placed.bottom += anchor->bottom ? dy : 0;
    MoveWindow(Item(id), placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, TRUE);
  }
  FitUsageColumns();
}

void CQzKeysDlg::FillMapCombo() {
  HWND combo = Item(IDC_KEYS_MAP);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const KeyMapEditor::Map& map : editor_.Maps())
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(map.displayName.c_str()));
  SendMessageW(combo, CB_SETCURSEL, editor_.SelectedMap(), 0);
  const int selected = editor_.SelectedMap();
  // The default map, recognised by its file name without regard to case, cannot be deleted, nor
  // can anything be deleted when no map is selected.
  const bool isDefault =
      selected < 0 || lstrcmpiW(editor_.Maps()[static_cast<size_t>(selected)].fileName.c_str(), kDefaultKeyMapFile) == 0;
  EnableWindow(Item(IDC_KEYS_DELETE), !isDefault);
}

// Makes one heading row per page, then one row per binding of each command, or a single unbound
// row for a command that has none. A command bound to two keys therefore takes two rows, and
// Replace and Remove can tell which binding is meant.
void CQzKeysDlg::RebuildRows() {
  const Row* keep = SelectedRow();
  // A copy, because keep points into rows_, which is cleared next. Page -1 marks that nothing was
  // selected.
  const Row kept = keep ? *keep : Row{-1, nullptr, false, {}};
  rows_.clear();
  for (int page = 0; page < editor_.PageCount(); ++page) {
    const KeyMapEditor::Page& p = editor_.PageAt(page);
    rows_.push_back({page, nullptr, false, {}});
    if (!p.commands) continue;
    for (const KeyCommandDesc* command : *p.commands) {
      bool any = false;
      for (int i = 0; i < KeyList_Count(p.shown); ++i) {
        const KeyBinding& binding = *KeyList_At(p.shown, i);
        if (binding.command != command->command) continue;
        rows_.push_back({page, command, true, binding});
        any = true;
      }
      if (!any) rows_.push_back({page, command, false, {}});
    }
  }
  HWND list = Item(IDC_KEYS_COMMANDS);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  // Reset before the list is emptied: the old index means nothing in the new rows, and it is set
  // again only if the kept row is found below.
  selected_ = -1;
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  lines_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    if (!row.command) {
      // Headings skip the filter and stay visible even when none of their commands match. Lines
      // are appended at lines_.size() and recorded straight after, which keeps lines_ in step with
      // the list.
      InsertLine(list, static_cast<int>(lines_.size()), editor_.PageAt(row.page).displayName, L"", L"",
                 static_cast<LPARAM>(i));
      lines_.push_back(static_cast<int>(i));
      continue;
    }
    const std::wstring label = KeyMapEditor::CommandLabel(*row.command);
    // filter_ was lowered when it was read from the edit, so lowering the label makes this a
    // substring search without case. Only the label is searched, not the key text.
    if (!filter_.empty() && Lower(label).find(filter_) == std::wstring::npos) continue;
    InsertLine(list, static_cast<int>(lines_.size()), L"    " + label,
               row.hasBinding ? KeyMap_FormatBinding(row.binding) : std::wstring(), L"", static_cast<LPARAM>(i));
    lines_.push_back(static_cast<int>(i));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  if (kept.page >= 0) {
    const int line = LineOfRow(kept.page, kept.command, kept.hasBinding ? &kept.binding : nullptr);
    if (line >= 0) {
      // Set by hand because rebuilding_ makes OnNotify skip OnRowSelected for the selection that
      // follows.
      selected_ = lines_[static_cast<size_t>(line)];
      rebuilding_ = true;  // the same row stays selected: the captured key stays
      SetLineSelected(list, line, true, true);
      rebuilding_ = false;
    }
  }
}

void CQzKeysDlg::SelectLine(int line) {
  HWND list = Item(IDC_KEYS_COMMANDS);
  // Line -1 addresses all items. Clearing first ensures that the line chosen next really changes
  // from unselected to selected, the only change OnNotify acts on; selecting it then runs
  // OnRowSelected before SendMessage returns.
  SetLineSelected(list, -1, false, false);
  if (line < 0) return;
  SetLineSelected(list, line, true, true);
  SendMessageW(list, LVM_ENSUREVISIBLE, line, FALSE);
}

// Returns true when the editor will not take this key on the page without a modifier, and has then
// already shown the balloon with the page's name in place of "%1". Callers still have to discard
// the key themselves.
bool CQzKeysDlg::PlainKeyRefused(int page, const KeyBinding& key) {
  if (!editor_.RefusesPlainKey(page, key)) return false;
  std::wstring text = KeysText(IDS_KEYS_NEEDS_MODIFIER);
  const size_t at = text.find(L"%1");
  if (at != std::wstring::npos) text.replace(at, 2, editor_.PageAt(page).displayName);
  ShowBalloon(text);
  return true;
}

void CQzKeysDlg::OnRowSelected(int rowIndex) {
  // After an edit or a map change selected_ is -1, so previousPage_ supplies the page last visited
  // for the heading test below.
  const int previousPage = selected_ >= 0 ? rows_[static_cast<size_t>(selected_)].page : previousPage_;
  selected_ = rowIndex;
  if (rowIndex < 0) {
    RefreshUsage();
    return;
  }
  const Row row = rows_[static_cast<size_t>(rowIndex)];
  HWND capture = Item(IDC_KEYS_CAPTURE);
  KeyBinding key = CapturedKey();
  if (row.command) {
    // An unbound command empties the capture control, ready for a new key. The key is then read
    // back, so the checks below see what the control now holds.
    SendMessageW(capture, QZHKM_SETKEY, 0, row.hasBinding ? reinterpret_cast<LPARAM>(&row.binding) : 0);
    key = CapturedKey();
  } else if (key.key != 0 && row.page != previousPage) {
    // A heading chosen while a key is held: go to that context's binding of the key.
    for (const Row& other : rows_)
      if (other.page == row.page && other.hasBinding && KeyMapEditor::SameKey(other.binding, key)) {
        // SelectLine re-enters this method for the binding found, and that inner call loads the
        // key and refreshes the usage list, hence the return. Example: with Ctrl+D captured in one
        // context, clicking another context's heading jumps to whatever Ctrl+D does there.
        previousPage_ = row.page;
        SelectLine(LineOfRow(other.page, other.command, &other.binding));
        return;
      }
  }
  previousPage_ = row.page;
  if (key.key != 0 && PlainKeyRefused(row.page, key))
    SendMessageW(capture, QZHKM_SETKEY, 0, 0);
  else
    HideBalloon();
  RefreshUsage();
}

void CQzKeysDlg::RefreshUsage() {
  HWND usage = Item(IDC_KEYS_USAGE);
  SendMessageW(usage, LVM_DELETEALLITEMS, 0, 0);
  const KeyBinding key = CapturedKey();
  if (key.key != 0) {
    const int page = SelectedRow() ? SelectedRow()->page : -1;
    std::vector<KeyUsage> usages = editor_.Usages(key);
    // Items of the selected context come first.
    std::stable_partition(usages.begin(), usages.end(), [page](const KeyUsage& u) { return u.page == page; });
    bool focused = false;
    for (size_t i = 0; i < usages.size(); ++i) {
      const KeyUsage& u = usages[i];
      const KeyMapEditor::Page& p = editor_.PageAt(u.page);
      std::wstring label;
      for (const KeyCommandDesc* command : *p.commands)
        if (command->command == u.binding.command) label = KeyMapEditor::CommandLabel(*command);
      const int line = InsertLine(usage, static_cast<int>(i), p.displayName, label, KeyMap_FormatBinding(u.binding),
                                  static_cast<LPARAM>(i));
      if (u.page == page) {
        // Every use in the selected context is highlighted, but only the first takes the focus and
        // is scrolled into view.
        SetLineSelected(usage, line, true, !focused);
        if (!focused) SendMessageW(usage, LVM_ENSUREVISIBLE, line, FALSE);
        focused = true;
      }
    }
  }
  // The rows may have brought the list's vertical scroll bar or taken it
  // away: the columns share the width that is left.
  FitUsageColumns();
  RefreshButtons();
}

void CQzKeysDlg::RefreshButtons() {
  const KeyBinding key = CapturedKey();
  const Row* row = SelectedRow();
  bool add = false, replace = false, remove = false;
  // A heading or an empty capture disables all three edit buttons. An unbound command allows only
  // Add. On a row bound to Ctrl+D, capturing Ctrl+D allows only Remove, while capturing Ctrl+E
  // allows Add and Replace.
  if (key.key != 0 && row && row->command) {
    if (row->hasBinding) {
      const bool same = KeyMapEditor::SameKey(row->binding, key);
      add = replace = !same;
      remove = same;
    } else {
      add = true;
    }
  }
  EnableWindow(Item(IDC_KEYS_ADD), add);
  EnableWindow(Item(IDC_KEYS_REPLACE), replace);
  EnableWindow(Item(IDC_KEYS_REMOVE), remove);
  EnableWindow(Item(IDC_KEYS_FIND), SendMessageW(Item(IDC_KEYS_USAGE), LVM_GETSELECTEDCOUNT, 0, 0) > 0);
  // The frame's status line shows the selected command's help.
  if (HWND owner = GetWindow(Window(), GW_OWNER))
    PostMessageW(owner, WM_MENUSELECT, row && row->command ? (row->command->command | kHiliteFlag) : kNoCommandSelected,
                 0);
}

void CQzKeysDlg::ApplyEdit(int id) {
  const Row* selected = SelectedRow();
  const KeyBinding key = CapturedKey();
  if (!selected || !selected->command || key.key == 0) return;
  // Copied because RebuildRows clears the rows that selected points into, while the page, command
  // and old binding are still needed afterwards.
  const Row row = *selected;
  const KeyBinding binding = editor_.MakeBinding(row.page, *row.command, key);
  HRESULT hr = S_OK;
  if (id == IDC_KEYS_ADD)
    hr = editor_.Add(row.page, binding);
  else if (id == IDC_KEYS_REMOVE)
    hr = editor_.Remove(row.page, binding);
  else
    hr = editor_.Replace(row.page, row.binding, binding);
  if (FAILED(hr)) return;
  // Keeps RebuildRows from restoring the old selection silently. The new line is then selected
  // through SelectLine, which also updates the capture control and the usage list.
  selected_ = -1;
  RebuildRows();
  int line = LineOfRow(row.page, row.command, &binding);
  if (line >= 0 && id != IDC_KEYS_REMOVE) {
    SelectLine(line);
    return;
  }
  line = LineOfRow(row.page, row.command, nullptr);
  // Reached after Remove, or when the new binding is not on display. If the command has lost its
  // last binding, its unbound row is selected. If other bindings remain, none is picked: the
  // captured key is cleared instead.
  if (line >= 0 && !RowOnLine(line)->hasBinding) {
    SelectLine(line);
    return;
  }
  SendMessageW(Item(IDC_KEYS_CAPTURE), QZHKM_SETKEY, 0, 0);
  RefreshUsage();
}

void CQzKeysDlg::FindUsage() {
  HWND usage = Item(IDC_KEYS_USAGE);
  const int item = static_cast<int>(SendMessageW(usage, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (item < 0) return;
  const KeyBinding key = CapturedKey();
  std::vector<KeyUsage> usages = editor_.Usages(key);
  const int page = SelectedRow() ? SelectedRow()->page : -1;
  // Must order the uses exactly as RefreshUsage does, because the selected item is only a position
  // in that list: item 2 on screen has to be usages[2] here.
  std::stable_partition(usages.begin(), usages.end(), [page](const KeyUsage& u) { return u.page == page; });
  if (item >= static_cast<int>(usages.size())) return;
  const KeyUsage found = usages[static_cast<size_t>(item)];
  for (const Row& row : rows_) {
    if (row.page != found.page || !row.hasBinding || !KeyMapEditor::SameKey(row.binding, found.binding)) continue;
    int line = LineOfRow(row.page, row.command, &row.binding);
    if (line < 0) {  // hidden by the filter
      SetDlgItemTextW(Window(), IDC_KEYS_FILTER, L"");
      filter_.clear();
      RebuildRows();
      line = LineOfRow(row.page, row.command, &row.binding);
    }
    SelectLine(line);
    return;
  }
}

void CQzKeysDlg::SaveAs() {
  const int selected = editor_.SelectedMap();
  std::wstring name = selected >= 0 ? editor_.Maps()[static_cast<size_t>(selected)].displayName : std::wstring();
  for (;;) {
    // name carries over from one round to the next, so the dialog reopens with the text just tried
    // rather than the original name. Cancel is the way out after a refusal.
    if (!AskMapName(&name)) return;
    const HRESULT hr = editor_.SaveAs(name);
    if (hr == QZKEYS_E_REFUSED) {
      ShowMessage(KeysText(editor_.LastRefusal()));
      continue;  // the naming dialog opens again
    }
    if (hr == S_FALSE) continue;  // not overwritten: choose another name
    break;
  }
  FillMapCombo();
}

void CQzKeysDlg::OnCommand(int id, int code) {
  switch (id) {
    case IDC_KEYS_MAP:
      if (code == CBN_SELCHANGE) {
        const int chosen = static_cast<int>(SendMessageW(Item(IDC_KEYS_MAP), CB_GETCURSEL, 0, 0));
        // The combo selection alone changes nothing until the editor accepts it. Refilling the
        // combo from the editor cannot loop back here, since CB_SETCURSEL sends no CBN_SELCHANGE.
        editor_.SelectMap(chosen);
        FillMapCombo();  // a kept map is selected again
        selected_ = -1;
        RebuildRows();
        RefreshUsage();
      }
      break;
    case IDC_KEYS_FILTER:
      if (code == EN_CHANGE) {
        wchar_t text[kFilterMax + 1] = {};
        GetDlgItemTextW(Window(), IDC_KEYS_FILTER, text, kFilterMax + 1);
        filter_ = Lower(text);
        RebuildRows();
      }
      break;
    case IDC_KEYS_CAPTURE:
      if (code == QZHKN_CHANGED) RefreshUsage();
      break;
    case IDC_KEYS_ADD:
    case IDC_KEYS_REPLACE:
    case IDC_KEYS_REMOVE:
      ApplyEdit(id);
      break;
    case IDC_KEYS_FIND:
      FindUsage();
      break;
    case IDC_KEYS_SAVE_AS:
      SaveAs();
      break;
    case IDC_KEYS_DELETE:
      // GetKeyState is negative while a key is down, so the argument is true when Delete is chosen
      // with Shift held.
      if (SUCCEEDED(editor_.DeleteSelected(GetKeyState(VK_SHIFT) < 0))) {
        FillMapCombo();
        selected_ = -1;
        RebuildRows();
        RefreshUsage();
      }
      break;
  }
}

LRESULT CQzKeysDlg::OnNotify(NMHDR* header) {
  if (header->idFrom == IDC_KEYS_COMMANDS && header->code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // The list also reports deselection and focus moves with this code; only a change from
    // unselected to selected counts. Losing the selection therefore leaves selected_ as it was.
    if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
        !(change->uOldState & LVIS_SELECTED)) {
      const Row* row = RowOnLine(change->iItem);
      if (row && !rebuilding_) OnRowSelected(static_cast<int>(row - rows_.data()));
    }
  } else if (header->idFrom == IDC_KEYS_USAGE) {
    if (header->code == LVN_ITEMCHANGED) RefreshButtons();
    if (header->code == NM_DBLCLK) FindUsage();
  } else if (header->idFrom == IDC_KEYS_CAPTURE && header->code == QZHKN_KEYTYPED) {
    auto* typed = reinterpret_cast<NMHOTKEYTYPED*>(header);
    KeyBinding key{};
    key.key = static_cast<uint16_t>(typed->key);
    key.flags = static_cast<uint16_t>(typed->modifiers);
    const int page = SelectedRow() ? SelectedRow()->page : -1;
    // Sent while a key is being typed, before it is accepted. Clearing QZHK_ACCEPT in the sender's
    // structure turns the key down. Backspace and a key of 0 leave a balloon that is showing in
    // place.
    if (page >= 0 && PlainKeyRefused(page, key))
      typed->flags &= ~QZHK_ACCEPT;
    else if (typed->key != 0 && typed->key != VK_BACK)
      HideBalloon();
  }
  return 0;
}

void CQzKeysDlg::ShowBalloon(const std::wstring& text) {
  balloonText_ = text;
  // The text and the flag are kept even without a tooltip window, so BalloonText reports the
  // message either way.
  balloonShown_ = true;
  if (!balloon_) return;
  HWND capture = Item(IDC_KEYS_CAPTURE);
  RECT r;
  GetWindowRect(capture, &r);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = Window();
  tool.lpszText = const_cast<wchar_t*>(balloonText_.c_str());
  SendMessageW(balloon_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(balloon_, TTM_TRACKPOSITION, 0, MAKELPARAM((r.left + r.right) / 2, r.bottom));
  SendMessageW(balloon_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  // Setting the timer again under the same id restarts it, so a new message gets its full ten
  // seconds. HideBalloon has to kill it, as the timer would otherwise keep firing.
  SetTimer(Window(), 1, kBalloonShowMs, nullptr);
}

void CQzKeysDlg::HideBalloon() {
  balloonShown_ = false;
  KillTimer(Window(), 1);
  if (!balloon_) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = Window();
  SendMessageW(balloon_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

INT_PTR CQzKeysDlg::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CQzDialog::DlgProc(dialog, message, wParam, lParam);
      OnInitDialog();
      return TRUE;
    case WM_SIZE:
      Layout(LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_GETMINMAXINFO:
      // This message also comes while the window is being created, before OnInitDialog has
      // measured it; the system's own limits apply until then.
      if (minimumSize_.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {minimumSize_.cx, minimumSize_.cy};
      }
      return TRUE;
    case WM_TIMER:
      HideBalloon();
      return TRUE;
    case WM_MENUSELECT:
      // Passes on menu selections made in the dialog's own menus, so the owner's status line
      // follows them as it does the commands posted by RefreshButtons.
      if (HWND owner = GetWindow(dialog, GW_OWNER)) PostMessageW(owner, message, wParam, lParam);
      return TRUE;
    case WM_DESTROY:
      KeyMap_SetHotkeyCaptureWindow(nullptr);
      if (balloon_) DestroyWindow(balloon_);
      // With balloon_ null, a later ShowBalloon or HideBalloon changes only the flag and the
      // timer.
      balloon_ = nullptr;
      break;
    case WM_NOTIFY:
      // A dialog procedure cannot return a notification's result directly; it has to be stored in
      // DWLP_MSGRESULT before returning TRUE.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, OnNotify(reinterpret_cast<NMHDR*>(lParam)));
      return TRUE;
    case WM_COMMAND:
      // Only OK commits. OK and Cancel both then go on to the base class instead of OnCommand.
      if (LOWORD(wParam) == IDOK) editor_.Commit();
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) {
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
      }
      break;
  }
  return CQzDialog::DlgProc(dialog, message, wParam, lParam);
}

INT_PTR KeyMap_ShowCustomizeDialog(HWND owner) {
  int count = 0;
  const KeyMapDialogContext* contexts = KeyMap_DialogContexts(&count);
  CQzKeysDlg dialog(contexts, count);
  const INT_PTR result = dialog.DoModal(owner);
  // Gives 1 for OK and 2 for Cancel; any other DoModal result, such as a failure to open the
  // dialog, is passed through unchanged.
  return result == IDOK ? 1 : result == IDCANCEL ? 2 : result;
}
