/*
 * Shows the project's paths and folder names as a filterable two-column list, with one edit box
 * for the chosen row's value. A fixed table ties each row to a field of the
 * ProjectPropertiesWorkingCopy, and the table index travels in the list item's lParam, so that
 * selection, filter and edits agree on the field meant. InternalPage_Init has to run first,
 * because it creates the list the other page calls look up. Typed values go straight into the
 * working copy; the project itself changes only when ApplyFolders writes the folder fields and the
 * disc image name into it.
 */
#include "shell/files/projectproperties/projectpropertiesinternal.h"

#include <commctrl.h>

#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/text/qzlang.h"

namespace {

// Counts the terminating null, and matches the 260 characters ApplyFolders copies out of these
// fields.
constexpr int kProjectPropertiesInternalTextChars = 260;
constexpr int kLabelColumnWidth = 300;

enum class Field {
  kSeparator,
  kProjectPath,
  kOldBase,
  kNewBase,
  kFolderName,  // argument: index into kPropsFolderNameClasses
  kFolderPath,  // argument: folder kind
  kDiscImageName,
  kLegacyPreview,
  kLegacyRecord,
};

// A row's index in kRows is its number everywhere below, while its place in the list shifts with
// the filter. The argument has a meaning only for the two folder kinds of field.
struct Row {
  const wchar_t* label;
  Field field;
  int argument;
  bool editable;
};

// Labels as the settings are known by in the project file's own terms.
const Row kRows[] = {
    {L"Project File Path (szFilePath)", Field::kProjectPath, 0, false},
    {L"Old Base Path (szOldBasePath)", Field::kOldBase, 0, false},
    {L"New Base Path (szNewBasePath)", Field::kNewBase, 0, false},
    {L"", Field::kSeparator, 0, false},
    {L"Media Folder(szMediaFolderName)", Field::kFolderName, 0, true},
    {L"Generated Music Folder(szGeneratedMusicFolderName)", Field::kFolderName, 1, true},
    {L"Rendered Media Folder(szRenderedMediaFolderName)", Field::kFolderName, 2, true},
    {L"Recordings Folder(szRecordingsFolderName)", Field::kFolderName, 3, true},
    {L"Render Folder(szRenderFolderName)", Field::kFolderName, 4, true},
    {L"Prerender Folder(szPrerenderFolderName)", Field::kFolderName, 5, true},
    {L"Disc Images Folder(szDiscImagesFolderName)", Field::kFolderName, 6, true},
    {L"BD Burn Image Folder(szBDBurnImageFolderName)", Field::kFolderName, 7, true},
    {L"", Field::kSeparator, 0, false},
    {L"Media Path (szMediaPath)", Field::kFolderPath, 0, true},
    {L"Generated Music Path (szGeneratedMusicPath)", Field::kFolderPath, 1, true},
    {L"Rendered Media Path (szRenderedMediaPath)", Field::kFolderPath, 2, true},
    {L"Recordings Path (szRecordingsPath)", Field::kFolderPath, 5, true},
    {L"Render Path (szRenderPath)", Field::kFolderPath, 3, true},
    {L"Prerender Path (szPrerenderPath)", Field::kFolderPath, 4, true},
    {L"Imported Media Path (szImportedMediaPath)", Field::kFolderPath, 6, true},
    {L"", Field::kSeparator, 0, false},
    {L"Capture Path (szCapturePath)", Field::kFolderPath, 8, true},
    {L"VOB Import Path (szVOBImportDest", Field::kFolderPath, 7, true},
    {L"CD Extract Path (szCDExtractPath)", Field::kFolderPath, 9, true},
    {L"Get Media Path (szGetMediaPath)", Field::kFolderPath, 10, true},
    {L"Preview Snapshot Path (szSnapshotPath)", Field::kFolderPath, 11, true},
    {L"Mix to New Track Path (szMixToNewPath)", Field::kFolderPath, 13, true},
    {L"New Take Path (szNewTakePath)", Field::kFolderPath, 14, true},
    {L"Blu-ray Burn Image Path (szBDBurnImagePath)", Field::kFolderPath, 17, true},
    {L"VCD Burn Image Path (szVCDBurnImagePath)", Field::kFolderPath, 18, true},
    {L"Print to Tape Path (szPrintToTapeImagePath)", Field::kFolderPath, 19, true},
    {L"Kinto Render Path (szKintoRenderImagePath)", Field::kFolderPath, 20, true},
    {L"Multimedia Render Image Path (szMultimediaImagePath)", Field::kFolderPath, 21, true},
    {L"DAO Burn Image Path (szDAOBurnImagePath)", Field::kFolderPath, 22, true},
    {L"", Field::kSeparator, 0, false},
    {L"BD Burn ISO Filename (szBDBurnIsoFilename)", Field::kDiscImageName, 0, true},
    {L"", Field::kSeparator, 0, false},
    // Read from an older project file and kept only for it: what is typed
    // stays in the sheet's copy (the apply writes neither back).
    {L"Preview Path Legacy", Field::kLegacyPreview, 0, true},
    {L"Record Path Legacy", Field::kLegacyRecord, 0, true},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// Set while the code itself changes an edit box: the box sends EN_CHANGE before SetDlgItemTextW
// returns, and InternalPage_Command would otherwise take that for typing.
bool g_filling = false;

// Null gives an empty string. Filter and label both pass through here, which makes the search
// ignore case.
std::wstring Lower(const wchar_t* text) {
  std::wstring lower = text ? text : L"";
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return lower;
}

HWND Grid(HWND page) { return GetDlgItem(page, IDC_INTERNAL_GRID); }

// Gives the kRows index of the selection, or -1 without one. With the filter "legacy", the second
// item shown has position 1 but row 38.
int SelectedRow(HWND page) {
  HWND grid = Grid(page);
  const int item = ListView_GetNextItem(grid, -1, LVNI_SELECTED);
  if (item < 0) return -1;
  LVITEMW lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  if (!ListView_GetItem(grid, &lv)) return -1;
  return static_cast<int>(lv.lParam);
}

void ShowValue(HWND page, ProjectPropertiesWorkingCopy* work) {
  const int row = SelectedRow(page);
  const wchar_t* value = row >= 0 ? InternalPage_RowField(work, row) : nullptr;
  g_filling = true;
  SetDlgItemTextW(page, IDC_INTERNAL_VALUE, value ? value : L"");
  g_filling = false;
  // With no row chosen the box is blank and read-only, so nothing can be typed that has no field
  // to go to.
  SendDlgItemMessageW(page, IDC_INTERNAL_VALUE, EM_SETREADONLY, row >= 0 && InternalPage_RowIsEditable(row) ? FALSE : TRUE,
                      0);
}

// The visible rows for the filter's text, the chosen row kept when still shown.
void FillRows(HWND page, ProjectPropertiesWorkingCopy* work) {
  HWND grid = Grid(page);
  // Read before the items are deleted, since the selection goes with them.
  const int chosen = SelectedRow(page);
  wchar_t filter[kProjectPropertiesInternalTextChars] = {};
  GetDlgItemTextW(page, IDC_INTERNAL_FILTER, filter, kProjectPropertiesInternalTextChars);
  // Room for the whole table is enough, as the filter lists a row at most once.
  int rows[kRowCount] = {};
  const int count = InternalPage_FilterRows(filter, rows, kRowCount);
  SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(grid);
  int select = -1, firstRow = -1;
  for (int i = 0; i < count; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.lParam = rows[i];
    item.pszText = const_cast<wchar_t*>(kRows[rows[i]].label);
    const int at = ListView_InsertItem(grid, &item);
    if (at < 0) continue;
    if (const wchar_t* value = InternalPage_RowField(work, rows[i]))
      ListView_SetItemText(grid, at, 1, const_cast<wchar_t*>(value));
    if (kRows[rows[i]].field == Field::kSeparator) continue;
    if (firstRow < 0) firstRow = at;
    if (rows[i] == chosen) select = at;
  }
  // When the filter hides the chosen row, the first row that is not a separator takes its place;
  // select stays -1 if nothing matches.
  if (select < 0) select = firstRow;
  if (select >= 0) {
    ListView_SetItemState(grid, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(grid, nullptr, TRUE);
  // Needed for an empty result above all: no item is selected then, so no selection notice would
  // clear the old value from the box.
  ShowValue(page, work);
}

}  // namespace

int InternalPage_RowCount() { return kRowCount; }

const wchar_t* InternalPage_RowLabel(int row) { return row >= 0 && row < kRowCount ? kRows[row].label : nullptr; }

bool InternalPage_RowIsEditable(int row) { return row >= 0 && row < kRowCount && kRows[row].editable; }

// Returns a pointer into the working copy, not a copy, so a caller writing through it changes the
// sheet's data. Separators and rows out of range give null, which lets callers pass SelectedRow's
// -1 unchecked.
wchar_t* InternalPage_RowField(ProjectPropertiesWorkingCopy* work, int row) {
  if (!work || row < 0 || row >= kRowCount) return nullptr;
  const Row& r = kRows[row];
  switch (r.field) {
    case Field::kProjectPath: return work->projectPath;
    case Field::kOldBase: return work->oldBaseFolder;
    case Field::kNewBase: return work->newBaseFolder;
    case Field::kFolderName: return work->folderNames[r.argument];
    case Field::kFolderPath:
      // The argument is a folder kind, not a position, so the slot is found by searching
      // kPropsFolderKinds; folder names above are indexed directly.
      for (int i = 0; i < kPropsFolderCount; ++i)
        if (kPropsFolderKinds[i] == r.argument) return work->folders[i];
      return nullptr;
    case Field::kDiscImageName: return work->discImageName;
    case Field::kLegacyPreview: return work->legacyPreviewPath;
    case Field::kLegacyRecord: return work->legacyRecordPath;
    case Field::kSeparator: break;
  }
  return nullptr;
}

// Writes the kRows indexes of the rows to show and returns their count. An empty filter matches
// every row. A separator is held back until a later row matches, so none comes first, last or next
// to another: "bd burn" matches rows 11 and 35, passes separators 12, 20 and 34, and gives 11, 34,
// 35.
int InternalPage_FilterRows(const wchar_t* filter, int* rows, int capacity) {
  const std::wstring needle = Lower(filter);
  int count = 0;
  int separator = -1;  // the separator to show before the next row shown
  for (int i = 0; i < kRowCount && count < capacity; ++i) {
    if (kRows[i].field == Field::kSeparator) {
      if (count > 0) separator = i;
      continue;
    }
    if (!needle.empty() && Lower(kRows[i].label).find(needle) == std::wstring::npos) continue;
    if (separator >= 0) {
      // The separator and its row need two places; with only one left, stopping here avoids ending
      // on a separator.
      if (count + 1 >= capacity) break;
      rows[count++] = separator;
      separator = -1;
    }
    rows[count++] = i;
  }
  return count;
}

void InternalPage_Init(HWND page, ProjectPropertiesWorkingCopy* work) {
  // The list takes the place of the frame the dialog keeps for it.
  HWND frame = GetDlgItem(page, IDC_INTERNAL_GRID);
  RECT r{0, 0, 200, 100};
  if (frame) {
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    // The placeholder has the same control ID as the list, so it must go for Grid to find the list
    // instead.
    DestroyWindow(frame);
  }
  HWND grid = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                  LVS_NOSORTHEADER,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, page,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_INTERNAL_GRID)), nullptr, nullptr);
  if (!grid) return;
  // A window made by CreateWindowExW does not take over the dialog's font by itself.
  SendMessageW(grid, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), FALSE);
  ListView_SetExtendedListViewStyle(grid, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // Below the filter in the tab order.
  SetWindowPos(grid, GetDlgItem(page, IDC_INTERNAL_FILTER), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = kLabelColumnWidth;
  column.pszText = const_cast<wchar_t*>(L"Setting");
  ListView_InsertColumn(grid, 0, &column);
  // The value column takes what the label column and a vertical scroll bar leave: in a list 600
  // wide with a 17 pixel bar, 600 - 300 - 17 - 4 = 279.
  column.cx = r.right - r.left - kLabelColumnWidth - GetSystemMetrics(SM_CXVSCROLL) - 4;
  column.pszText = const_cast<wchar_t*>(L"Value");
  ListView_InsertColumn(grid, 1, &column);
  // One less than the buffer, leaving room for the null, so typed text is not cut when read back.
  SendDlgItemMessageW(page, IDC_INTERNAL_VALUE, EM_LIMITTEXT, kProjectPropertiesInternalTextChars - 1, 0);
  // The flag keeps this reset from filling the list through InternalPage_Command; the call below
  // fills it once.
  g_filling = true;
  SetDlgItemTextW(page, IDC_INTERNAL_FILTER, L"");
  g_filling = false;
  FillRows(page, work);
}

// Returns true only when a value in the working copy was written; a filter change rebuilds the
// list but returns false.
bool InternalPage_Command(HWND page, ProjectPropertiesWorkingCopy* work, int id, int code) {
  if (g_filling || code != EN_CHANGE) return false;
  if (id == IDC_INTERNAL_FILTER) {
    FillRows(page, work);
    return false;
  }
  if (id != IDC_INTERNAL_VALUE) return false;
  const int row = SelectedRow(page);
  wchar_t* field = InternalPage_RowField(work, row);
  if (!field || !InternalPage_RowIsEditable(row)) return false;
  // Stored at each change, so choosing another row loses nothing. An emptied folder path or folder
  // name is passed over by ApplyFolders and the project keeps its own, while an emptied disc image
  // name is stored.
  GetDlgItemTextW(page, IDC_INTERNAL_VALUE, field, kProjectPropertiesInternalTextChars);
  // The list wants the item's position here, not the table row found above.
  const int item = ListView_GetNextItem(Grid(page), -1, LVNI_SELECTED);
  if (item >= 0) ListView_SetItemText(Grid(page), item, 1, field);
  return true;
}

// Returns true for every notification from the list, acted on or not, and false for other
// controls.
bool InternalPage_Notify(HWND page, ProjectPropertiesWorkingCopy* work, const NMHDR* header) {
  if (header->idFrom != IDC_INTERNAL_GRID) return false;
  if (header->code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // A change of choice also reports the item losing its selection; only the one gaining it
    // matters here.
    if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED)) {
      // A separator is not a row to choose: the choice stays where it was.
      if (change->lParam >= 0 && change->lParam < kRowCount && kRows[change->lParam].field == Field::kSeparator) {
        ListView_SetItemState(Grid(page), change->iItem, 0, LVIS_SELECTED);
      } else {
        ShowValue(page, work);
      }
    }
  }
  return true;
}

void InternalPage_Commit(HWND page, ProjectPropertiesWorkingCopy* work) {
  // Typed text goes into the working copy as it is typed; what is left is
  // the edit the user is in.
  const int row = SelectedRow(page);
  wchar_t* field = InternalPage_RowField(work, row);
  // A read-only row or no selection leaves the working copy as it is.
  if (field && InternalPage_RowIsEditable(row)) GetDlgItemTextW(page, IDC_INTERNAL_VALUE, field, kProjectPropertiesInternalTextChars);
}
