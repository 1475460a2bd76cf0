/*
 * Shows the entries of a CQzErrorLog in a one-column list with a severity filter and a small
 * toolbar. Refresh is the centre: setting a log, changing the filter, clearing, selecting a line
 * and enabling the control lead to it, and its options decide whether the list is rebuilt or just
 * the buttons are updated. List items carry pointers to the log's entries and fetch their text on
 * demand through OnNotify, so an entry must live as long as its item. The toolbar is optional:
 * where it could not be made, toolbar_ stays empty and the other methods work without it.
 */
#include "ui/errorlog/logctl.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "framework/application.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/toolbars/toolbar.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kIconCount = 3;
constexpr int kColumnPadding = 12;
constexpr int kTextBufferSize = 1039;
constexpr int kEntryTextMax = 780;
constexpr int kToolbarEdgeGap = 1;

// Texts of the log control and the error log dialog, by text id (not command ids,
// apart from the toolbar's).
struct LogTextRow {
  UINT id;
  const wchar_t* text;
};
// LogText returns the first match from the top, so an id used twice would hide its later row.
constexpr LogTextRow kLogTexts[] = {
    {33048, L"Message"},
    {33049, L"There is nothing to show."},
    {IDM_LOG_COPY, L"Copy"},
    {IDM_LOG_HELP, L"Help"},
    {IDM_LOG_CLEAR, L"Clear"},
    {33054, L"All entries"},
    {33055, L"Errors and warnings"},
    {33056, L"Errors only"},
    {33057, L"Close"},
    {33058, L"The skin could not be loaded completely. The problems found are listed below."},
    {33059, L"Problems were found. Fix the errors listed below before going on."},
    {33060, L"No problems were found."},
    {33061, L"Problems found"},
    {33062, L"Skin problems"},
    {33063, L"Log"},
};

// The filter's choices, by text id (not command ids).
constexpr struct {
  UINT textId;
  // Stored as the combo box item's data, from which FilterMask reads it back.
  UINT mask;
} kFilterChoices[] = {{33054, kLogFilterAll}, {33055, kLogFilterProblems}, {33056, kLogFilterErrors}};

int IconOf(const CQzErrorLogEntry& entry) {
  // Error is tested before warning, so an entry with both bits counts as an error; one with
  // neither gets the information icon.
  if (entry.kind & QZERRORLOG_ERROR) return kLogIconError;
  if (entry.kind & QZERRORLOG_WARNING) return kLogIconWarning;
  return kLogIconInfo;
}

// The built-in severity icons: a red disc, a yellow triangle and a blue disc.
HIMAGELIST MakeSeverityIcons() {
  HIMAGELIST list = ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, kIconCount, kIconCount);
  if (!list) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The loop counter becomes the image index, so the colours must stand in the order of the
  // kLogIcon values that IconOf returns.
  const COLORREF colours[kIconCount] = {RGB(200, 30, 30), RGB(230, 180, 0), RGB(40, 90, 200)};
  for (int i = 0; i < kIconCount; ++i) {
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would give a
    // monochrome result.
    HBITMAP image = CreateCompatibleBitmap(screen, kIconSize, kIconSize);
    HBITMAP mask = CreateBitmap(kIconSize, kIconSize, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    // White mask pixels are transparent, and the shape drawn in black on them becomes the visible
    // part.
    PatBlt(dc, 0, 0, kIconSize, kIconSize, WHITENESS);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    const POINT triangle[3] = {{8, 1}, {15, 14}, {1, 14}};
    if (i == kLogIconWarning)
      Polygon(dc, triangle, 3);
    else
      Ellipse(dc, 1, 1, 15, 15);
    SelectObject(dc, image);
    HBRUSH fill = CreateSolidBrush(colours[i]);
    RECT all{0, 0, kIconSize, kIconSize};
    // The whole square is filled; the mask cuts it down to the disc or triangle.
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, i == kLogIconInfo ? L"i" : L"!", 1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Taking the image out of the DC lets the image list read it and DeleteObject free it.
    // ImageList_Add copies both bitmaps, so they are deleted right after.
    SelectObject(dc, old);
    ImageList_Add(list, image, mask);
    DeleteObject(image);
    DeleteObject(mask);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return list;
}

const DLGTEMPLATE* LogControlTemplate() {
  // Static because the pointer returned leads into the builder's words; InstallLayout also hands
  // this same template to the resizer.
  static const DialogTemplateBuilder builder = [] {
    DialogTemplateBuilder b(WS_CHILD | DS_CONTROL, 240, 120, L"");
    b.Add(L"Static", L"Show:", IDC_LOG_FILTER_LABEL, WS_VISIBLE | SS_LEFT, 0, 2, 26, 10);
    b.Add(L"ComboBox", L"", IDC_LOG_FILTER, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 28, 0, 100, 60);
    b.Add(L"Static", L"", IDC_LOG_TOOLBAR, 0, 150, 0, 90, 14);
    b.Add(WC_LISTVIEWW, L"", IDC_LOG_LIST,
          WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 0, 16, 240, 104);
    return b;
  }();
  return builder.Template();
}

}  // namespace

// The log control's toolbar: its tips are the buttons' own names (the
// program's string table gives these command ids other texts).
class CQzLogToolBar : public CQzToolBar {
 public:
  BOOL GetToolTipText(wchar_t* buffer, int size, int commandId) override {
    const wchar_t* text = LogText(static_cast<UINT>(commandId));
    // An id without a text gives FALSE and leaves the buffer alone. A long text is cut to size - 1
    // characters and a terminator.
    if (!text || !*text || size <= 0) return FALSE;
    lstrcpynW(buffer, text, size);
    return TRUE;
  }
};

// Never returns null: an unknown id gives an empty string. The texts are literals, so a pointer to
// one stays valid for the whole run.
const wchar_t* LogText(UINT id) {
  for (const LogTextRow& row : kLogTexts)
    if (row.id == id) return row.text;
  return L"";
}

CQzString LogEntry_DisplayText(const CQzErrorLogEntry& entry) {
  CQzString text;
  // With a string id, the entry's text is the argument of that format string, and "%s" stands in
  // when the string is not found. With id 0 the text is shown as it is.
  if (entry.stringId != 0) {
    const HQZLANG language = g_pQzApp ? g_pQzApp->Language() : nullptr;
    const wchar_t* format = QzGetString(language, entry.stringId);
    text.Format(kEntryTextMax, format ? format : L"%s", static_cast<const wchar_t*>(entry.text));
  } else {
    text = entry.text;
  }
  return text;
}

CQzLogCtl::CQzLogCtl(UINT options, UINT logControlFlags) : logControlFlags_(logControlFlags), options_(options) {}

CQzLogCtl::~CQzLogCtl() {
  // The window is destroyed before an owned log, because its list items point at the log's
  // entries.
  if (Window()) DestroyWindow(Window());
  if (ownsLog_) delete log_;
  if (icons_) ImageList_Destroy(icons_);
}

HRESULT CQzLogCtl::Create(HWND parent, const LogCtlToolbarConfig* toolbarConfig, int controlId) {
  if (toolbarConfig) toolbarConfig_ = *toolbarConfig;
  return CreateIndirect(LogControlTemplate(), parent, controlId);
}

HWND CQzLogCtl::Toolbar() const { return toolbar_ ? toolbar_->Control() : nullptr; }

HWND CQzLogCtl::List() const { return Window() ? GetDlgItem(Window(), IDC_LOG_LIST) : nullptr; }

HRESULT CQzLogCtl::SetLog(CQzErrorLog* log) {
  // Returning here also protects an owned log, which would otherwise be deleted and then stored
  // again.
  if (log == log_) return QZLOGCTL_S_SAME_LOG;
  if (ownsLog_) delete log_;
  log_ = log;
  ownsLog_ = false;
  // Without a window there is no list to fill yet, so the log is just remembered.
  return Window() ? Refresh(QZLOGCTL_REFILL | QZLOGCTL_UPDATE_HELP | (options_ & QZLOGCTL_GROUP)) : S_OK;
}

HRESULT CQzLogCtl::CreateOwnLog(CQzErrorLog** log) {
  auto* own = new (std::nothrow) CQzErrorLog;
  if (!own) return E_OUTOFMEMORY;
  const HRESULT hr = own->Init();
  if (FAILED(hr)) {
    delete own;
    return hr;
  }
  SetLog(own);
  // Set after SetLog, which resets the flag. The caller may use the log returned but must not
  // delete it, as the control does so when another log is set or in its destructor.
  ownsLog_ = true;
  if (log) *log = own;
  return S_OK;
}

UINT CQzLogCtl::FilterMask() const {
  HWND filter = Window() ? GetDlgItem(Window(), IDC_LOG_FILTER) : nullptr;
  // A hidden filter does not count, whatever its combo box has selected.
  if (!filter || !(logControlFlags_ & QZLOGCTL_FILTER)) return kLogFilterAll;
  const LRESULT selection = SendMessageW(filter, CB_GETCURSEL, 0, 0);
  if (selection == CB_ERR) return kLogFilterAll;
  return static_cast<UINT>(SendMessageW(filter, CB_GETITEMDATA, selection, 0));
}

HRESULT CQzLogCtl::Refresh(UINT options) {
  HWND list = List();
  if (!list) return E_FAIL;
  const UINT mask = FilterMask();
  if (options & QZLOGCTL_REFILL) {
    if (!GetDlgItem(Window(), IDC_LOG_FILTER)) return E_FAIL;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    const bool grouped = (options & QZLOGCTL_GROUP) != 0;
    int errors = 0, warnings = 0, inserted = 0;
    if (log_) {
      for (auto it = log_->begin(mask), last = log_->end(mask); !(it == last); ++it) {
        CQzErrorLogEntry& entry = *it;
        const int icon = IconOf(entry);
        int at = inserted;
        // Grouping puts errors first, then warnings, then the rest, each in log order. For W1, E1,
        // I1, W2, E2 the positions are 0, 0, 2, 2, 1, which gives E1, E2, W1, W2, I1.
        if (grouped) at = icon == kLogIconError ? errors : icon == kLogIconWarning ? errors + warnings : inserted;
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = at;
        // The list asks for the text through LVN_GETDISPINFOW when it needs it, and OnNotify
        // builds it from the entry in lParam.
        item.pszText = LPSTR_TEXTCALLBACKW;
        item.iImage = icon;
        item.lParam = reinterpret_cast<LPARAM>(&entry);
        // A failed insert is not counted; the counters must match the rows really in the list, or
        // later positions would be wrong.
        if (SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) continue;
        ++inserted;
        if (icon == kLogIconError) ++errors;
        if (icon == kLogIconWarning) ++warnings;
      }
    }
    // The line for an empty list has a zero lParam, which tells the measuring below, the help
    // search and OnNotify that no entry stands behind it.
    if (inserted == 0) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      item.pszText = const_cast<wchar_t*>(LogText(33049));  // a text id, not a command
      item.iImage = kLogIconInfo;
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    RECT client;
    GetClientRect(list, &client);
    // The column is at least as wide as the list and grows with the longest text: with a client
    // width of 300, an icon of 16 and a text of 320, it becomes 16 + 320 + 12 = 348.
    int width = client.right;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = i;
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      const CQzString text = item.lParam ? LogEntry_DisplayText(*reinterpret_cast<CQzErrorLogEntry*>(item.lParam))
                                         : CQzString(LogText(33049));  // a text id, not a command
      const int textWidth =
          static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(
                                                                          static_cast<const wchar_t*>(text))));
      width = std::max(width, GetSystemMetrics(SM_CXSMICON) + textWidth + kColumnPadding);
    }
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, width);
  }
  if ((options & QZLOGCTL_UPDATE_HELP) && (logControlFlags_ & QZLOGCTL_HELP_BUTTON))
    EnableToolbarButton(IDM_LOG_HELP, SelectedLineHasHelp());
  // Copy depends on the entries that pass the filter and not on the selection, because the command
  // copies by the same mask. This runs whatever the options are.
  if (logControlFlags_ & QZLOGCTL_COPY_BUTTON) EnableToolbarButton(IDM_LOG_COPY, log_ && log_->Count(mask) > 0);
  return S_OK;
}

bool CQzLogCtl::SelectedLineHasHelp() const {
  HWND list = List();
  // The search starts before the first row with -1 and ends when the list answers -1. One selected
  // line with help is enough.
  for (int i = -1; (i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // An entry's first value is its help id.
    if (item.lParam && reinterpret_cast<CQzErrorLogEntry*>(item.lParam)->value1 != 0) return true;
  }
  return false;
}

void CQzLogCtl::EnableToolbarButton(int command, bool enable) {
  if (toolbar_) toolbar_->EnableButton(command, enable ? TRUE : FALSE);
}

void CQzLogCtl::ShowHelp(UINT helpId) {
  // The control opens no help itself; it passes the id on to its parent window, if there is one.
  if (HWND parent = GetParent(Window())) SendMessageW(parent, QZWM_LOG_HELP, helpId, 0);
}

void CQzLogCtl::OnInitDialog() {
  HWND list = List();
  icons_ = MakeSeverityIcons();
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons_));
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  RECT client;
  GetClientRect(list, &client);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<wchar_t*>(LogText(33048));  // a text id, not a command
  column.cx = client.right + 1;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

  HWND filter = GetDlgItem(Window(), IDC_LOG_FILTER);
  for (const auto& choice : kFilterChoices) {
    const LRESULT at = SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LogText(choice.textId)));
    // The mask is stored at the index CB_ADDSTRING returned, so it stays with its text.
    SendMessageW(filter, CB_SETITEMDATA, at, choice.mask);
  }
  // The first choice, all entries, is selected. CB_SETCURSEL sends no CBN_SELCHANGE, so this does
  // not start a Refresh.
  SendMessageW(filter, CB_SETCURSEL, 0, 0);
  const bool showFilter = (logControlFlags_ & QZLOGCTL_FILTER) != 0;
  ShowWindow(filter, showFilter ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(Window(), IDC_LOG_FILTER_LABEL), showFilter ? SW_SHOW : SW_HIDE);
  // The toolbar comes before InstallLayout, which looks at toolbar_ to decide whether to include
  // its row.
  CreateToolbar();
  LayoutToolbar();
  InstallLayout();
}

// The filter and its label keep their template place and size, the list keeps
// its template margins on all four sides and the toolbar its size at the top
// right; every distance and size is measured from the template.
void CQzLogCtl::InstallLayout() {
  constexpr QZRESIZEEDGE kFromClient{QZRESIZE_ALIGN, QZRESIZE_REF_DIALOG, QZRESIZE_FROM_TEMPLATE, 0, 0};
  constexpr QZRESIZEEDGE kOwnSize{QZRESIZE_FROM_OPPOSITE, QZRESIZE_FROM_TEMPLATE, 0, 0, 0};
  const bool showFilter = (logControlFlags_ & QZLOGCTL_FILTER) != 0;
  const auto row = [&](int id, QZRESIZEEDGE left, QZRESIZEEDGE top, QZRESIZEEDGE right, QZRESIZEEDGE bottom,
                       int32_t flags) {
    QZRESIZEENTRY entry{};
    entry.controlId = id;
    entry.minWidth = QZRESIZE_FROM_TEMPLATE;
    entry.minHeight = QZRESIZE_FROM_TEMPLATE;
    entry.left = left;
    entry.top = top;
    entry.right = right;
    entry.bottom = bottom;
    entry.flags = flags;
    return entry;
  };
  // The toolbar's row must stay last: without a toolbar the count passed is 3 instead of 4, which
  // drops the final row.
  QZRESIZEENTRY rows[] = {
      row(IDC_LOG_FILTER_LABEL, kFromClient, kFromClient, kOwnSize, kOwnSize,
          showFilter ? QZRESIZE_F_REPAINT : QZRESIZE_F_START_HIDDEN),
      row(IDC_LOG_FILTER, kFromClient, kFromClient, kOwnSize, kOwnSize, showFilter ? 0 : QZRESIZE_F_START_HIDDEN),
      row(IDC_LOG_LIST, kFromClient, kFromClient, kFromClient, kFromClient, 0),
      row(IDC_LOG_TOOLBAR, kOwnSize, kFromClient, kFromClient, kOwnSize, 0),
  };
  // Without its toolbar (it could not be made) the control lays out the rest.
  const int count = toolbar_ ? static_cast<int>(std::size(rows)) : static_cast<int>(std::size(rows)) - 1;
  resizer_.SetTemplate(LogControlTemplate());
  resizer_.SetRows(rows, count);
}

void CQzLogCtl::CreateToolbar() {
  constexpr DWORD kLogToolbarStyle =
      WS_CHILD | TBSTYLE_TRANSPARENT | TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER;
  constexpr DWORD kLogToolbarExtendedStyle = TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS;
  // Looked up before the toolbar exists, because the toolbar gets the same control id and a later
  // lookup could find it instead.
  HWND placeholder = GetDlgItem(Window(), IDC_LOG_TOOLBAR);
  const bool withImages = toolbarConfig_.normal != nullptr;
  struct Button {
    UINT flag;
    int command;
    int image;
  } const rows[] = {{QZLOGCTL_COPY_BUTTON, IDM_LOG_COPY, toolbarConfig_.copyImage},
                    {QZLOGCTL_HELP_BUTTON, IDM_LOG_HELP, toolbarConfig_.helpImage},
                    {QZLOGCTL_CLEAR_BUTTON, IDM_LOG_CLEAR, toolbarConfig_.clearImage}};
  std::vector<TBBUTTON> buttons;
  for (const Button& b : rows) {
    // Buttons without their flag are left out entirely, and those kept stay in the order copy,
    // help, clear.
    if (!(logControlFlags_ & b.flag)) continue;
    TBBUTTON button{};
    button.iBitmap = withImages ? b.image : I_IMAGENONE;
    button.idCommand = b.command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    button.iString = reinterpret_cast<INT_PTR>(LogText(b.command));
    buttons.push_back(button);
  }
  if (!toolbar_) toolbar_ = std::make_unique<CQzLogToolBar>();
  const HRESULT hr = toolbar_->Create(Window(), kLogToolbarStyle, kLogToolbarExtendedStyle, IDC_LOG_TOOLBAR,
                                      buttons.data(), static_cast<int>(buttons.size()), toolbarConfig_.normal,
                                      toolbarConfig_.hot, toolbarConfig_.disabled);
  if (FAILED(hr)) {
    // An empty toolbar_ is the sign for EnableToolbarButton, LayoutToolbar and InstallLayout that
    // there is no toolbar.
    toolbar_.reset();
  } else if (placeholder) {
    RECT place{};
    GetWindowRect(placeholder, &place);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&place), 2);
    // Placed behind the placeholder, the toolbar takes its spot in the window order before the
    // placeholder goes.
    SetWindowPos(toolbar_->Window(), placeholder, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOACTIVATE);
  }
  // The placeholder goes even when the toolbar failed, so no empty static stays behind.
  if (placeholder) DestroyWindow(placeholder);
  // Without images the bitmap size is set to zero, so the buttons keep no blank space beside their
  // text.
  if (toolbar_ && !withImages) SendMessageW(toolbar_->Control(), TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
}

// The toolbar as wide as its buttons and as high as the highest, a pixel
// from the top and right edges.
void CQzLogCtl::LayoutToolbar() {
  if (!toolbar_) return;
  RECT client;
  GetClientRect(Window(), &client);
  const SIZE extent = toolbar_->ButtonsExtent();
  const int toolbarWidth = extent.cx, toolbarHeight = extent.cy;
  // With a client width of 400 and buttons 120 wide, the toolbar starts at 400 - 1 - 120 = 279,
  // which leaves one pixel at the right.
  MoveWindow(toolbar_->Window(), client.right - kToolbarEdgeGap - toolbarWidth, kToolbarEdgeGap, toolbarWidth,
             toolbarHeight, TRUE);
}

void CQzLogCtl::OnCommand(int id, int code) {
  switch (id) {
    case IDC_LOG_FILTER:
      if (code == CBN_SELCHANGE) Refresh(options_);
      break;
    case IDM_LOG_CLEAR:
      // The items go before the entries they point at, so the list never asks for the text of a
      // removed entry.
      SendMessageW(List(), LVM_DELETEALLITEMS, 0, 0);
      if (log_) log_->RemoveAll();
      Refresh(QZLOGCTL_REFILL | QZLOGCTL_UPDATE_HELP | (options_ & QZLOGCTL_GROUP));
      break;
    case IDM_LOG_COPY:
      if (log_) log_->CopyToClipboard(g_pQzApp ? g_pQzApp->Language() : nullptr, FilterMask());
      break;
    case IDM_LOG_HELP: {
      HWND list = List();
      for (int i = -1; (i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // Each selected line with an entry sends its own help message, in list order; the line for
        // an empty list is passed over.
        if (item.lParam) ShowHelp(reinterpret_cast<CQzErrorLogEntry*>(item.lParam)->value1);
      }
      break;
    }
  }
}

LRESULT CQzLogCtl::OnNotify(NMHDR* header) {
  if (header->idFrom != IDC_LOG_LIST) return 0;
  if (header->code == LVN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    if ((info->item.mask & LVIF_TEXT) && info->item.iSubItem == 0 && info->item.lParam) {
      const CQzString text = LogEntry_DisplayText(*reinterpret_cast<CQzErrorLogEntry*>(info->item.lParam));
      // The list reads pszText after this method returns, so the text is copied into a member
      // buffer and not left in the local string. Texts over 1038 characters are cut.
      lstrcpynW(textBuffer_, text, kTextBufferSize);
      info->item.pszText = textBuffer_;
    }
  } else if (header->code == LVN_ITEMCHANGED) {
    // Only the buttons are updated here, since a refill would delete the rows and lose the
    // selection that has just changed.
    Refresh(QZLOGCTL_UPDATE_HELP);
  }
  return 0;
}

INT_PTR CQzLogCtl::DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The resizer sees every message first; a size it laid out is handled.
  LRESULT sizeHandled = 0;
  if (resizer_.HandleMessage(dialog, message, wParam, lParam, &sizeHandled, 0)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      CQzDialog::DlgProc(dialog, message, wParam, lParam);
      OnInitDialog();
      return TRUE;
    case WM_SIZE:
      LayoutToolbar();
      return TRUE;
    case WM_DESTROY:
      // Released while the dialog window still exists; the message then goes on to the base class.
      toolbar_.reset();
      break;
    case WM_ENABLE: {
      EnableWindow(GetDlgItem(dialog, IDC_LOG_FILTER), static_cast<BOOL>(wParam));
      EnableWindow(List(), static_cast<BOOL>(wParam));
      // This switches the three buttons alike. When enabling, the Refresh below then puts Help and
      // Copy back to what the selection and the log allow.
      for (int command : {IDM_LOG_COPY, IDM_LOG_HELP, IDM_LOG_CLEAR}) EnableToolbarButton(command, wParam != 0);
      if (wParam) Refresh(QZLOGCTL_UPDATE_HELP);
      return TRUE;
    }
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      // Windows sends these messages to top-level windows only, so the child controls learn of new
      // colours and settings through this forwarding.
      for (HWND child : {GetDlgItem(dialog, IDC_LOG_FILTER), List(), toolbar_ ? toolbar_->Window() : nullptr})
        if (child) SendMessageW(child, message, wParam, lParam);
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lParam));
  }
  return CQzDialog::DlgProc(dialog, message, wParam, lParam);
}
