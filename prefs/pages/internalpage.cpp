/*
 * Shows the preference table as a list beside an edit box and writes edited values back by field
 * offset. Rows travel as indices: the filter picks table indices into the page's state, the
 * selected list item is mapped back through them, and the index under edit is remembered so a late
 * commit still reaches the right row. Values become text and text becomes bytes through one format
 * and parse pair, driven by each row's kind and size. Edits go to the sheet's working copy and
 * reach the live preferences only when the sheet applies. The `initialising` flag mutes
 * notifications the page causes itself.
 */
#include "prefs/pages/internalpage.h"

#include <commctrl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

constexpr int kFilterChars = 260;
constexpr int kValueChars = 520;

struct PageState {
  std::vector<int> shown;  // indices into the context's rows
  int editing = -1;        // the row the value edit holds, or -1
};

// Each open Internal page's state, found without a window property: a
// property read is a round trip to Wine's server, and the page is asked for
// its state at every message, hundreds of them while its list fills.
struct OpenState {
  HWND page;
  // Held by pointer so that the address StateOf hands out stays good when the vector grows or
  // another page's entry is erased.
  std::unique_ptr<PageState> state;
};
std::vector<OpenState> g_states;  // GUI thread only

PageState* StateOf(HWND page) {
  for (OpenState& open : g_states)
    if (open.page == page) return open.state.get();
  return nullptr;
}

// Does nothing when the page already has a state, so a page has at most one entry.
void KeepState(HWND page) {
  if (!StateOf(page)) g_states.push_back({page, std::make_unique<PageState>()});
}

// Frees the state as well, so no pointer from StateOf may be used for this page afterwards.
void DropState(HWND page) {
  g_states.erase(std::remove_if(g_states.begin(), g_states.end(), [page](const OpenState& open) { return open.page == page; }),
                 g_states.end());
}
HINSTANCE InternalPageModule() { return GetModuleHandleW(nullptr); }

uint16_t KindOf(const PrefRow& row) { return static_cast<uint16_t>(row.flags & PREF_F_KIND_MASK); }

const unsigned char* FieldOf(const AppPrefs& block, const PrefRow& row) {
  return reinterpret_cast<const unsigned char*>(&block) + row.offset;
}
unsigned char* FieldOf(AppPrefs* block, const PrefRow& row) {
  return reinterpret_cast<unsigned char*>(block) + row.offset;
}

// Copies the bytes out instead of casting the pointer, so the field's alignment and declared type
// don't matter. The caller must pick a T as wide as the row's field.
template <typename T>
T Get(const AppPrefs& block, const PrefRow& row) {
  T value;
  memcpy(&value, FieldOf(block, row), sizeof(T));
  return value;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Null or all-blank text gives an empty string. Otherwise L" 12\t" has its first kept character at
// 1 and its last at 2, so 2 - 1 + 1 = 2 characters are copied.
std::wstring Trimmed(const wchar_t* text) {
  std::wstring s(text ? text : L"");
  const size_t first = s.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return L"";
  return s.substr(first, s.find_last_not_of(L" \t") - first + 1);
}

// Accepts text only if the number uses all of it: "12x" stops at the x and fails. errno is cleared
// first because wcstoll sets it on overflow but never resets it. `out` may be written even on
// failure, so callers must look at the result first.
bool WholeInteger(const std::wstring& s, int base, long long* out) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  *out = std::wcstoll(s.c_str(), &end, base);
  return errno == 0 && end && *end == 0;
}

bool WholeUnsigned(const std::wstring& s, int base, unsigned long long* out) {
  // wcstoull accepts a minus sign and wraps the result, so "-1" would otherwise become the largest
  // 64-bit value.
  if (s.empty() || s[0] == L'-') return false;
  wchar_t* end = nullptr;
  errno = 0;
  *out = std::wcstoull(s.c_str(), &end, base);
  return errno == 0 && end && *end == 0;
}

bool WholeReal(const std::wstring& s, double* out) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  *out = std::wcstod(s.c_str(), &end);
  // The finite test refuses overflow, which wcstod returns as infinity, and also the words "inf"
  // and "nan", which it parses.
  return end && *end == 0 && std::isfinite(*out);
}

void AddColumns(HWND list) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  RECT r{};
  GetClientRect(list, &r);
  // Room for the vertical scroll bar is left out, so its appearance doesn't force a horizontal
  // one.
  const int width = r.right - GetSystemMetrics(SM_CXVSCROLL);
  const UINT titles[] = {IDS_PREFS_COLUMN_NAME, IDS_PREFS_COLUMN_VALUE, IDS_PREFS_COLUMN_DEFAULT};
  // The last column takes the rounding remainder: a width of 401 splits into 200, 100 and 101.
  const int widths[] = {width / 2, width / 4, width - width / 2 - width / 4};
  for (int i = 0; i < 3; ++i) {
    wchar_t title[64] = {};
    LoadStringW(InternalPageModule(), titles[i], title, 64);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = title;
    column.cx = widths[i];
    ListView_InsertColumn(list, i, &column);
  }
}

// A row without a name is a separator and gets blank cells; its field must not be read. The name
// column is left as it was inserted.
void SetRowTexts(HWND list, int item, const PrefsSheetContext& context, const PrefRow& row) {
  std::wstring value = row.name ? InternalPage_FormatValue(*context.work, row) : L"";
  std::wstring fallback = row.name ? InternalPage_FormatValue(AppPrefs_Defaults(), row) : L"";
  ListView_SetItemText(list, item, 1, value.data());
  ListView_SetItemText(list, item, 2, fallback.data());
}

// The rows whose names contain the filter (lower case), one separator
// between groups and none leading.
std::vector<int> Filtered(const PrefsSheetContext& context, const std::wstring& filter) {
  std::vector<int> kept;
  const std::wstring needle = Lower(filter);
  // True once a name was kept since the last separator. With rows a, b, separator, c, separator, d
  // and a filter matching only a and d, the first separator is kept, the second is dropped because
  // c was not, and the result is 0, 2, 5.
  bool namedSinceSeparator = false;
  for (int i = 0; i < context.internalCount; ++i) {
    const PrefRow& row = context.internalRows[i];
    if (!row.name) {
      if (namedSinceSeparator) kept.push_back(i);
      namedSinceSeparator = false;
      continue;
    }
    if (needle.empty() || Lower(row.name).find(needle) != std::wstring::npos) {
      kept.push_back(i);
      namedSinceSeparator = true;
    }
  }
  // One removal is enough, since two separators are never kept in a row.
  if (!kept.empty() && !context.internalRows[kept.back()].name) kept.pop_back();
  return kept;
}

// Translates the list position into a table index; the two differ as soon as the filter hides a
// row. The result may be a separator's index.
int SelectedRow(HWND page) {
  PageState* state = StateOf(page);
  const int item = ListView_GetNextItem(PageControls_Item(page, IDC_PREFS_LIST), -1, LVNI_SELECTED);
  if (!state || item < 0 || item >= static_cast<int>(state->shown.size())) return -1;
  return state->shown[item];
}

void ShowValue(HWND page, PrefsSheetContext* context, int rowIndex) {
  PageState* state = StateOf(page);
  // Cleared first and set again last, so a commit triggered while the edit is being changed or
  // disabled finds no row to write to.
  state->editing = -1;
  const bool named = rowIndex >= 0 && context->internalRows[rowIndex].name;
  context->initialising = 1;
  PageControls_SetText(page, IDC_PREFS_VALUE,
                  named ? InternalPage_FormatValue(*context->work, context->internalRows[rowIndex]).c_str() : L"");
  context->initialising = 0;
  PageControls_Enable(page, IDC_PREFS_VALUE, named);
  if (named) state->editing = rowIndex;
}

// Rebuilds the list for the current filter and selects `selectRow` if it is still shown, otherwise
// the first row. Passing -1 matches no row and so picks the first. The page's state must already
// exist.
void Refill(HWND page, PrefsSheetContext* context, int selectRow) {
  PageState* state = StateOf(page);
  HWND list = PageControls_Item(page, IDC_PREFS_LIST);
  wchar_t filter[kFilterChars + 1] = {};
  PageControls_GetText(page, IDC_PREFS_FILTER, filter, kFilterChars);
  state->shown = Filtered(*context, filter);
  // Drawing is held back while rows are deleted and inserted, which avoids a repaint for each one.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  int select = state->shown.empty() ? -1 : 0;
  for (int i = 0; i < static_cast<int>(state->shown.size()); ++i) {
    const PrefRow& row = context->internalRows[state->shown[i]];
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<wchar_t*>(row.name ? row.name : L"");
    ListView_InsertItem(list, &item);
    SetRowTexts(list, i, *context, row);
    if (state->shown[i] == selectRow) select = i;
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // Selecting the item sends LVN_ITEMCHANGED at once. The flag keeps that from committing and
  // showing a value in the middle of the refill; ShowValue is called once below instead.
  context->initialising = 1;
  if (select >= 0) {
    ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, select, FALSE);
  }
  context->initialising = 0;
  ShowValue(page, context, select >= 0 ? state->shown[select] : -1);
}

void RefreshValues(HWND page, PrefsSheetContext* context) {
  PageState* state = StateOf(page);
  HWND list = PageControls_Item(page, IDC_PREFS_LIST);
  for (int i = 0; i < static_cast<int>(state->shown.size()); ++i) {
    SetRowTexts(list, i, *context, context->internalRows[state->shown[i]]);
  }
}

// Takes the value edit's text into the working copy. False when it was refused.
bool TakeValue(HWND page, PrefsSheetContext* context) {
  PageState* state = StateOf(page);
  // Nothing under edit counts as success, so the page can be left or applied.
  if (!state || state->editing < 0) return true;
  const PrefRow& row = context->internalRows[state->editing];
  wchar_t text[kValueChars] = {};
  PageControls_GetText(page, IDC_PREFS_VALUE, text, kValueChars);
  const std::wstring before = InternalPage_FormatValue(*context->work, row);
  // Untouched text is never parsed back. Besides not marking the sheet changed, this preserves
  // digits the display drops: a double of 0.30000000000000004 is shown as 0.3 and would otherwise
  // be stored as 0.3.
  if (before == text) return true;
  if (!InternalPage_ParseValue(context->work, row, text)) {
    wchar_t format[256] = {}, message[1024] = {};
    LoadStringW(InternalPageModule(), IDS_PREFS_NOT_A_NUMBER, format, 256);
    swprintf(message, 1024, format, text, row.name);
    QzErrorHandler_ShowText(page, nullptr, message, MB_OK | MB_ICONEXCLAMATION);
    context->initialising = 1;
    // With the stored value back in the edit, the next attempt to leave or apply finds unchanged
    // text and goes through.
    PageControls_SetText(page, IDC_PREFS_VALUE, before.c_str());
    context->initialising = 0;
    return false;
  }
  AppPrefs_Validate(context->work);
  context->initialising = 1;
  // The edit shows the value as stored after validation, not as typed: "ff" in a four-byte hex row
  // turns into 0x000000FF if validation leaves it alone.
  PageControls_SetText(page, IDC_PREFS_VALUE, InternalPage_FormatValue(*context->work, row).c_str());
  context->initialising = 0;
  RefreshValues(page, context);
  PrefsPage_MarkChanged(page, context);
  return true;
}

INT_PTR InternalPageOnNotify(HWND page, PrefsSheetContext* context, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->idFrom == IDC_PREFS_LIST && header->code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // Moving the selection also reports the row that lost it, and focus changes arrive here too.
    // Only the row gaining the selection is acted on.
    if (!context->initialising && (change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED)) {
      // Must come before ShowValue, which replaces both the text and `editing`. TakeValue writes
      // to the row remembered there, not to the newly selected one. If the text is refused, the
      // selection still moves on.
      TakeValue(page, context);
      ShowValue(page, context, SelectedRow(page));
    }
    return 0;
  }
  switch (header->code) {
    case PSN_SETACTIVE:
      // The working copy is shared with the sheet's other pages, so values may have changed while
      // this page was hidden.
      RefreshValues(page, context);
      ShowValue(page, context, SelectedRow(page));
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    case PSN_KILLACTIVE:
      // A refused value keeps the page so the user can put it right.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, TakeValue(page, context) ? FALSE : TRUE);
      return TRUE;
    case PSN_APPLY:
      if (!TakeValue(page, context)) {
        // Stops the apply before the commit and keeps the sheet open on this page.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return TRUE;
      }
      PrefsPage_Commit(context);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    case PSN_RESET:
      // Text still in the edit is not taken here.
      PrefsPage_Reset(context);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// The kind picks the notation and the row's size the width read. Kinds not named in the switch are
// shown as signed integers.
std::wstring InternalPage_FormatValue(const AppPrefs& block, const PrefRow& row) {
  wchar_t text[64] = {};
  switch (KindOf(row)) {
    case PREF_TEXT: {
      const auto* field = reinterpret_cast<const wchar_t*>(FieldOf(block, row));
      // The length is capped at the field's size, so a field filled to the end without a
      // terminator is not read past.
      return std::wstring(field, wcsnlen(field, row.size / sizeof(wchar_t)));
    }
    case PREF_HEX:
      if (row.size == 8) swprintf(text, 64, L"0x%016llX", Get<unsigned long long>(block, row));
      else swprintf(text, 64, L"0x%08X", Get<uint32_t>(block, row));
      return text;
    case PREF_UINT: swprintf(text, 64, L"%u", Get<uint32_t>(block, row)); return text;
    case PREF_FLOAT:
    case PREF_DOUBLE:
      // Seven digits hide the noise of a float widened to double: 0.1f appears as 0.1, not
      // 0.100000001490116.
      if (row.size == 4) swprintf(text, 64, L"%.7g", static_cast<double>(Get<float>(block, row)));
      else swprintf(text, 64, L"%.15g", Get<double>(block, row));
      return text;
    default:
      if (row.size == 8) swprintf(text, 64, L"%lld", Get<long long>(block, row));
      else swprintf(text, 64, L"%d", Get<int32_t>(block, row));
      return text;
  }
}

// Each check comes before the first write to the field, which is what leaves the block unchanged
// on a refusal.
bool InternalPage_ParseValue(AppPrefs* block, const PrefRow& row, const wchar_t* raw) {
  unsigned char* field = FieldOf(block, row);
  if (KindOf(row) == PREF_TEXT) {
    const size_t capacity = row.size / sizeof(wchar_t);
    // One character is reserved for the terminator: a field of 64 bytes holds 32 wide characters,
    // so at most 31 of text. Text is stored untrimmed.
    if (wcslen(raw) >= capacity) return false;
    // Clearing the whole field terminates the new text and removes the tail of a longer old one.
    memset(field, 0, row.size);
    memcpy(field, raw, wcslen(raw) * sizeof(wchar_t));
    return true;
  }
  const std::wstring text = Trimmed(raw);
  switch (KindOf(row)) {
    case PREF_HEX: {
      unsigned long long value = 0;
      // The prefix is optional and needs at least one character after it to be stripped.
      const bool prefixed = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
      if (!WholeUnsigned(prefixed ? text.substr(2) : text, 16, &value)) return false;
      if (row.size == 4 && value > 0xFFFFFFFFull) return false;
      // For a four-byte row the low half of `value` is copied, which comes first in memory on
      // little-endian Windows.
      memcpy(field, &value, row.size == 8 ? 8 : 4);
      return true;
    }
    case PREF_UINT: {
      unsigned long long value = 0;
      // Parsed in 64 bits so that 4294967296 is refused instead of wrapping to 0.
      if (!WholeUnsigned(text, 10, &value) || value > 0xFFFFFFFFull) return false;
      const uint32_t v = static_cast<uint32_t>(value);
      memcpy(field, &v, 4);
      return true;
    }
    case PREF_FLOAT:
    case PREF_DOUBLE: {
      double value = 0;
      if (!WholeReal(text, &value)) return false;
      if (row.size == 4) {
        const float v = static_cast<float>(value);
        memcpy(field, &v, 4);
      } else {
        memcpy(field, &value, 8);
      }
      return true;
    }
    default: {
      long long value = 0;
      if (!WholeInteger(text, 10, &value)) return false;
      if (row.size == 8) {
        memcpy(field, &value, 8);
      } else {
        // Checked before narrowing: 2147483648 is refused rather than stored as a negative number.
        if (value < INT32_MIN || value > INT32_MAX) return false;
        const int32_t v = static_cast<int32_t>(value);
        memcpy(field, &v, 4);
      }
      return true;
    }
  }
}

INT_PTR CALLBACK InternalPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    // Must precede Refill, which uses the state without checking for it.
    KeepState(page);
    AddColumns(PageControls_Item(page, IDC_PREFS_LIST));
    // Setting the filter's text raises EN_CHANGE, which would otherwise start a refill of its own.
    context->initialising = 1;
    PageControls_SetText(page, IDC_PREFS_FILTER, L"");
    PageControls_Send(page, IDC_PREFS_FILTER, EM_LIMITTEXT, kFilterChars, 0);
    context->initialising = 0;
    Refill(page, context, -1);
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  // Handled ahead of the context check so the state is dropped even when the page has no context.
  if (message == WM_DESTROY) {
    DropState(page);
    return FALSE;
  }
  // Dialogs receive messages before WM_INITDIALOG, when neither context nor state is there yet.
  if (!context || !StateOf(page)) return FALSE;
  switch (message) {
    case WM_NOTIFY: return InternalPageOnNotify(page, context, lParam);
    case WM_COMMAND:
      if (context->initialising) return TRUE;
      if (LOWORD(wParam) == IDC_PREFS_FILTER && HIWORD(wParam) == EN_CHANGE) {
        // SelectedRow runs before Refill replaces `shown`, so the index still belongs to the old
        // list and the same preference stays selected if it passes the new filter.
        Refill(page, context, SelectedRow(page));
      } else if (LOWORD(wParam) == IDC_PREFS_VALUE && HIWORD(wParam) == EN_KILLFOCUS) {
        TakeValue(page, context);
      }
      return TRUE;
  }
  return FALSE;
}
