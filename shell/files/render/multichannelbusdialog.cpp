/*
 * Runs a modal list of bus signals whose check marks and order decide which output channels they
 * get. The candidates are collected once when the dialog opens, and checking or moving a row
 * changes only that working copy, after which FillList sorts and numbers the rows again. Rows are
 * matched to candidates through the sorted array, so a row number must go through it before it is
 * used as a candidate index. OK writes the copy back to the bus contexts through Store; Cancel
 * skips that step.
 */
#include "shell/files/render/multichannelbusdialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

#include "audio/mixer/outputrouting.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/multichannelmap.h"
#include "shell/app/programstate.h"
#include "shell/jobs/helptopic.h"

namespace {

struct DialogText {
  UINT id;
  const wchar_t* english;
};
constexpr DialogText kBusColumn{18363, L"Bus"};
constexpr DialogText kChannelsColumn{18364, L"Channels"};
constexpr DialogText kStereoDownmix{18365, L" (stereo downmix)"};
constexpr DialogText kMonoDownmix{18366, L" (mono downmix)"};
constexpr int kChannelMappingHelpTopic = 99043;
constexpr int kNameChars = 128;
constexpr int kNameColumnThirds = 2;
constexpr int kColumnThirds = 3;
// List view state images: 1 unchecked, 2 checked.
constexpr UINT kCheckedImage = 2;

// Falls back to the English text when the string table gives null or an empty string, so a column
// or suffix is not left blank.
std::wstring Text(const DialogText& text) {
  const wchar_t* s = QzGetString(nullptr, text.id);
  return s && *s ? s : text.english;
}

// Owned by MultichannelBusDialog_Show for the length of the modal call. The names array runs
// parallel to candidates.entries, not to the rows, so reordering never has to touch it. While
// filling is set, OnItemChanged ignores the notices that FillList itself causes.
struct DialogState {
  QZPROJECT* project;
  MultichannelCandidates candidates;
  wchar_t names[kMultichannelMaxCandidates][kNameChars];
  int32_t sorted[kMultichannelMaxCandidates];  // candidate indexes in list order
  bool filling;
};

void NameCandidates(DialogState* s) {
  for (int32_t i = 0; i < s->candidates.count; ++i) {
    const MultichannelCandidate& c = s->candidates.entries[i];
    std::wstring name;
    wchar_t own[kNameChars] = L"";
    if (c.context && c.context->channel) Output_GetDisplayName(s->project, c.context->channel, own, kNameChars);
    name = own;
    // Relies on the collected order, in which a bus's surround entry comes directly before its
    // stereo one. Stereo is called a downmix only in that case, while a mono entry always gets its
    // suffix.
    const bool afterSurround = i > 0 && s->candidates.entries[i - 1].context == c.context &&
                               s->candidates.entries[i - 1].channels == kMultichannelSurround;
    if (c.channels == kMultichannelStereo && afterSurround) name += Text(kStereoDownmix);
    if (c.channels == kMultichannelMono) name += Text(kMonoDownmix);
    lstrcpynW(s->names[i], name.c_str(), kNameChars);
  }
}

// Candidates with no place yet take consecutive places after the highest.
void GiveOrders(DialogState* s) {
  // Starting at 0 makes the first place 1 when nothing has been ordered yet. Orders 0, 4, 0 become
  // 5, 4, 6: existing places stay, and the new ones follow in candidate order.
  int32_t highest = 0;
  for (int32_t i = 0; i < s->candidates.count; ++i) highest = std::max(highest, s->candidates.entries[i].order);
  for (int32_t i = 0; i < s->candidates.count; ++i)
    if (s->candidates.entries[i].order <= 0) s->candidates.entries[i].order = ++highest;
}

int32_t SelectedRow(HWND list) { return int32_t(ListView_GetNextItem(list, -1, LVNI_SELECTED)); }

// A row of -1, meaning no selection, disables both buttons, and so does a list with a single row.
void UpdateMoveButtons(HWND dialog, int32_t row, int32_t rows) {
  EnableWindow(GetDlgItem(dialog, IDC_MULTICHANNEL_UP), row > 0);
  EnableWindow(GetDlgItem(dialog, IDC_MULTICHANNEL_DOWN), row >= 0 && row < rows - 1);
}

// The rows in order with their channel numbers; `keep` (a candidate index,
// or -1) stays selected and in view.
void FillList(HWND dialog, DialogState* s, int32_t keep) {
  HWND list = GetDlgItem(dialog, IDC_MULTICHANNEL_LIST);
  const int32_t n = s->candidates.count;
  for (int32_t i = 0; i < n; ++i) s->sorted[i] = i;
  // Stable, so candidates that share an order keep their collected sequence and do not jump about
  // between refills.
  std::stable_sort(s->sorted, s->sorted + n, [s](int32_t a, int32_t b) {
    return s->candidates.entries[a].order < s->candidates.entries[b].order;
  });
  s->filling = true;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  int32_t channel = 0, keptRow = -1;
  for (int32_t row = 0; row < n; ++row) {
    const int32_t i = s->sorted[row];
    const MultichannelCandidate& c = s->candidates.entries[i];
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = s->names[i];
    ListView_InsertItem(list, &item);
    std::wstring numbers;
    if (c.enabled) {
      // The channel counter runs on across rows, and unchecked rows take no numbers. Checked rows
      // of 6, 2 and 1 channels show 1 to 6, then 7, 8, then 9; with the 2-channel row unchecked,
      // the last one shows 7. At the channel limit the numbers stop, so a row there may show fewer
      // than it has channels, or none.
      for (int32_t k = 0; k < c.channels && channel < kMultichannelMaxChannels; ++k) {
        wchar_t number[16];
        swprintf(number, 16, numbers.empty() ? L"%d" : L", %d", ++channel);
        numbers += number;
      }
    }
    ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(numbers.c_str()));
    // Setting the check state sends LVN_ITEMCHANGED back to the dialog before it returns. Without
    // the filling flag that would count as a user's click and post another refill, without end.
    ListView_SetCheckState(list, row, c.enabled ? TRUE : FALSE);
    if (i == keep) keptRow = row;
  }
  if (keptRow >= 0) {
    ListView_SetItemState(list, keptRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, keptRow, FALSE);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  s->filling = false;
  UpdateMoveButtons(dialog, keptRow, n);
}

void SetUpList(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_MULTICHANNEL_LIST);
  if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)))
    SendMessageW(list, WM_SETFONT, WPARAM(font), FALSE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES |
                                              LVS_EX_GRIDLINES);
  RECT client{};
  GetClientRect(list, &client);
  // Room for the vertical scroll bar is taken off beforehand, so that its appearance does not
  // force a horizontal one.
  const int width = client.right - client.left - GetSystemMetrics(SM_CXVSCROLL);
  const std::wstring bus = Text(kBusColumn), channels = Text(kChannelsColumn);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width * kNameColumnThirds / kColumnThirds;
  column.pszText = const_cast<wchar_t*>(bus.c_str());
  ListView_InsertColumn(list, 0, &column);
  // Takes what the first column left, so rounding loses no pixel: a width of 301 splits into 200
  // and 101.
  column.cx = width - width * kNameColumnThirds / kColumnThirds;
  column.pszText = const_cast<wchar_t*>(channels.c_str());
  ListView_InsertColumn(list, 1, &column);
}

// Up (-1) or Down (1): the selected row trades places with its neighbour.
void Move(HWND dialog, DialogState* s, int32_t step) {
  const int32_t row = SelectedRow(GetDlgItem(dialog, IDC_MULTICHANNEL_LIST));
  const int32_t other = row + step;
  // With no selection row is -1, and stepping down would make other 0, a valid row; hence row is
  // tested as well.
  if (row < 0 || other < 0 || other >= s->candidates.count) return;
  MultichannelCandidate& a = s->candidates.entries[s->sorted[row]];
  MultichannelCandidate& b = s->candidates.entries[s->sorted[other]];
  std::swap(a.order, b.order);
  // Example: both rows hold 3. Down lowers the neighbour to 2 and Up raises it to 4, so in either
  // case it sorts to the other side of the selected row.
  if (a.order == b.order) b.order += step > 0 ? -1 : 1;  // two rows of one place: the move still shows
  // The sorted array still has the old sequence here, so sorted[row] is the moved candidate and
  // the selection follows it to its new row.
  FillList(dialog, s, s->sorted[row]);
}

void OnItemChanged(HWND dialog, DialogState* s, const NMLISTVIEW* change) {
  if (change->iItem < 0 || change->iItem >= s->candidates.count) return;
  if (change->uChanged & LVIF_STATE) {
    // The check box is the item's state image, so a change in those bits is a click on the box.
    // Other state changes, such as selection, fall through to the button update below.
    if ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK && !s->filling) {
      MultichannelCandidate& c = s->candidates.entries[s->sorted[change->iItem]];
      c.enabled = (change->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(kCheckedImage) ? 1 : 0;
      const int32_t keep = s->sorted[change->iItem];
      // The list is filled again once the control is done with its notice.
      PostMessageW(dialog, WM_APP, WPARAM(keep), 0);
      return;
    }
    if (!s->filling) UpdateMoveButtons(dialog, SelectedRow(change->hdr.hwndFrom), s->candidates.count);
  }
}

// The choice is stored with the project: a changed one leaves the project
// to be saved (the bus rows' view state takes no undo step).
void Store(DialogState* s) {
  bool changed = false;
  for (int32_t i = 0; i < s->candidates.count; ++i) {
    const MultichannelCandidate& c = s->candidates.entries[i];
    if (!c.context) continue;
    // The comparison must come before the two setters, which overwrite the stored values it reads.
    // Both sides of the check test are reduced to bool, so differing nonzero values do not count
    // as a change.
    changed = changed || c.context->GetRenderChannelOrder(c.channels) != c.order ||
              (c.context->IsRenderChannelSet(c.channels) != FALSE) != (c.enabled != 0);
    c.context->SetRenderChannelOrder(c.channels, c.order);
    c.context->SetRenderChannel(c.channels, c.enabled ? TRUE : FALSE);
  }
  Project_SetChanged(s->project, QZCHANGE_BUSES);
  if (changed) Project_MarkModifiedWithoutUndo(s->project);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      s = reinterpret_cast<DialogState*>(lParam);
      // Stored before the list is filled: the notices sent during the fill re-enter this procedure
      // and fetch the state from DWLP_USER. Messages that arrive before WM_INITDIALOG find null
      // there.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // The master has a row only once the timeline shows it: the dialog gives it one.
      MultichannelMap_Collect(s->project, &s->candidates, true);
      // Orders must be complete before FillList sorts by them.
      GiveOrders(s);
      NameCandidates(s);
      SetUpList(dialog);
      // The 0 is a candidate index, not a row, so the selection starts on the first collected
      // candidate wherever its order places it.
      FillList(dialog, s, s->candidates.count ? 0 : -1);
      return TRUE;
    case WM_APP:
      if (s) FillList(dialog, s, int32_t(wParam));
      return TRUE;
    case WM_HELP:
      QzHelp_ContextHelp(kHelpContextTopic, dialog, kChannelMappingHelpTopic, 0, 0);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (s && header->idFrom == IDC_MULTICHANNEL_LIST && header->code == LVN_ITEMCHANGED)
        OnItemChanged(dialog, s, reinterpret_cast<const NMLISTVIEW*>(lParam));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_MULTICHANNEL_UP:
          Move(dialog, s, -1);
          return TRUE;
        case IDC_MULTICHANNEL_DOWN:
          Move(dialog, s, 1);
          return TRUE;
        case IDOK:
          Store(s);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool MultichannelBusDialog_Show(HWND owner, QZPROJECT* project) {
  if (!project) return false;
  auto* state = new (std::nothrow) DialogState{};
  if (!state) return false;
  state->project = project;
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MULTICHANNEL_BUSES), owner, DialogProc,
                                         reinterpret_cast<LPARAM>(state));
  delete state;
  // A dialog that could not be created returns 0 or -1 and so counts as not confirmed.
  return result == IDOK;
}
