/*
 * Drives a property page built around one table that ties each checkbox row to a string id and a
 * field offset in the preferences block. Rows are drawn from the table, and ticking one writes
 * straight into `context->work` through its offset. The recent-files controls go through shared
 * support routines that take their own settings struct, so values are copied into it and back
 * around each call. Leaving the page or applying reads those controls once more before anything is
 * committed.
 */
#include "prefs/pages/generalpage.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "framework/appprefs.h"
#include "mediapool/prefs/prefsupport.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

// Stores the member's byte offset within AppPrefs, so a row can address the field in any block of
// that type, such as the working copy or the defaults.
#define ROW(label, member, metric) {label, static_cast<uint32_t>(offsetof(AppPrefs, member)), metric}

// A row's position here is its position in the list, and OnListChanged indexes the table by item
// number, so the list must not be sorted. Each member must be a 32-bit integer, because FieldOf
// reads it as one.
const GeneralCheckRow kGeneralPageRows[] = {
    ROW(17127, startup.openPreviousProject, 10004),
    ROW(17390, general.confirmDeleteMediaInUse, 10314),
    ROW(17406, general.savePrerendersOnClose, 10389),
    ROW(17358, startup.releaseMediaWhenInactive, 10401),
    ROW(16456, engine.closePortsOnFocusLoss, 10634),
    ROW(17544, general.updateNotices, 10513),
    ROW(17635, startup.enableAutoSave, 10486),
    ROW(18183, general.saveMediaUseRelations, 10827),
    ROW(18184, startup.useMediaDatabase, 10828),
    ROW(558, startup.checkFileAssociations, 10889),
    ROW(17847, startup.enableJoystick, 10718),
    ROW(17444, general.renderLargeWaveAsWave64, 10414),
    ROW(18408, general.allowWaveRendersUpTo4GB, 11004),
    ROW(18182, general.ignoreFactChunk, 10723),
    ROW(17854, general.allowInverseTelecine, 10727),
    ROW(44644, general.aafFrameUnitsForAudio, 10854),
    ROW(44678, general.aafClipBasedEnvelopes, 10965),
    ROW(559, editing.splitAnyAudioFormat, 10962),
    ROW(564, editing.splitStereoIntoMono, 11105),
    ROW(18369, general.longGopWithoutRecompression, 10977),
    ROW(17134, general.showPostRecordDialog, 10285),
    ROW(17135, general.undoFxParameterChanges, 10292),
    ROW(17811, engine.trackGraphSwitchOff, 10681),
    ROW(16286, general.autoNameMarkers, 10428),
    ROW(17636, linearScrub, 10586),
    ROW(17665, general.ctrlDragScrub, 10605),
    ROW(17639, general.spacebarPlayPause, 10590),
    ROW(17654, general.alwaysDrawMarkerLines, 10591),
    ROW(17864, general.dragEditCursor, 10734),
    ROW(16287, general.doubleClickLoadsTrimmer, 10352),
    ROW(16289, general.trimmerHistoryFileFirst, 10413),
    ROW(16285, general.trimmerSavesRegions, 10315),
};
constexpr int kRowCount = static_cast<int>(sizeof(kGeneralPageRows) / sizeof(kGeneralPageRows[0]));
// Stops the build when a row is added or dropped without updating the expected count.
static_assert(kRowCount == 32, "the General page lists 32 switches");

#undef ROW

// Turns a row's offset into a pointer inside `block`. Writes go directly into that block, with no
// change mark, so callers set the mark themselves.
int32_t* FieldOf(AppPrefs* block, const GeneralCheckRow& row) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(block) + row.offset);
}

HINSTANCE Module() { return GetModuleHandleW(nullptr); }

// The recent-files controls work on the page settings of the support routines.
PrefsPageSettings SettingsOf(const AppPrefs& block) {
  PrefsPageSettings s;
  s.recentFilesMenu = block.general.enableRecentFilesMenu;
  s.maxRecentFiles = static_cast<int32_t>(block.startup.maxRecentFiles);
  wcsncpy(s.tempFolder, block.startup.tempFolder, MAX_PATH - 1);
  wcsncpy(s.projectsFolder, block.startup.projectsFolder, MAX_PATH - 1);
  s.legacyPathBehavior = block.editing.legacyPathBehavior;
  return s;
}

// Brings back just the recent-files switch and count. The folders and path behavior that
// SettingsOf also fills are not copied back.
void TakeRecentFiles(const PrefsPageSettings& s, AppPrefs* block) {
  block->general.enableRecentFilesMenu = s.recentFilesMenu;
  block->startup.maxRecentFiles = static_cast<uint32_t>(s.maxRecentFiles);
}

void MakeList(HWND page) {
  HWND list = PageControls_Item(page, IDC_PREFS_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  RECT r{};
  GetClientRect(list, &r);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  // Leaves room for the vertical scroll bar, so a long list doesn't also need a horizontal one.
  column.cx = r.right - GetSystemMetrics(SM_CXVSCROLL);
  ListView_InsertColumn(list, 0, &column);
  for (int i = 0; i < kRowCount; ++i) {
    wchar_t label[256] = {};
    // If the label string can't be loaded, the row shows its metric number instead: the first row
    // would read 10004.
    if (!LoadStringW(Module(), kGeneralPageRows[i].label, label, 256)) swprintf(label, 256, L"%d", kGeneralPageRows[i].metricId);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = label;
    item.lParam = i;
    ListView_InsertItem(list, &item);
  }
}

// Shows the working copy in the controls. It runs at creation, whenever the page becomes active,
// and after a reset or a new temp folder.
void FillControls(HWND page, PrefsSheetContext* context) {
  // Setting a check state sends LVN_ITEMCHANGED and setting edit text sends EN_CHANGE; both
  // handlers return early while this is set, so filling doesn't mark the page changed.
  context->initialising = 1;
  HWND list = PageControls_Item(page, IDC_PREFS_LIST);
  for (int i = 0; i < kRowCount; ++i) ListView_SetCheckState(list, i, *FieldOf(context->work, kGeneralPageRows[i]) != 0);
  PrefsPageSettings s = SettingsOf(*context->work);
  Prefs_InitRecentFilesControls(&s, page);
  PageControls_Send(page, IDC_PREFS_RECENT_SPIN, UDM_SETPOS32, 0, s.maxRecentFiles);
  context->initialising = 0;
}

// Starts from the current working values, so whatever the support routine leaves alone is written
// back unchanged.
void ReadControls(HWND page, PrefsSheetContext* context) {
  PrefsPageSettings s = SettingsOf(*context->work);
  Prefs_ApplyRecentFiles(page, &s);
  TakeRecentFiles(s, context->work);
}

// Restores the listed switches by looping over the table, then a set of fields that have no row in
// it. A new preference outside the table must be added here by hand to be reset.
void ResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs* work = context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  // The const_cast is there only so FieldOf can take the defaults block; the loop reads from it
  // and never writes to it.
  for (const GeneralCheckRow& row : kGeneralPageRows) *FieldOf(work, row) = *FieldOf(const_cast<AppPrefs*>(&d), row);
  work->startup.hideSplash = d.startup.hideSplash;
  work->startup.maxRecentFiles = d.startup.maxRecentFiles;
  work->general.enableRecentFilesMenu = d.general.enableRecentFilesMenu;
  work->general.ignoreThirdPartyDvCodecs = d.general.ignoreThirdPartyDvCodecs;
  work->startup.createProjectBackups = d.startup.createProjectBackups;
  work->editing.legacyPathBehavior = d.editing.legacyPathBehavior;
  wcscpy(work->startup.tempFolder, d.startup.tempFolder);
  wcscpy(work->startup.projectsFolder, d.startup.projectsFolder);
  work->editing.showActiveTakeInfo = d.editing.showActiveTakeInfo;
  work->editing.showWaveforms = d.editing.showWaveforms;
  work->editing.showEventButtons = d.editing.showEventButtons;
  work->editing.showFadeLengths = d.editing.showFadeLengths;
  work->editing.showEdgeFramesInEdits = d.editing.showEdgeFramesInEdits;
  work->editing.buildPeaksForVisibleOnly = d.editing.buildPeaksForVisibleOnly;
  work->startup.enableOrvikExplorer = d.startup.enableOrvikExplorer;
  work->startup.enableDeviceExplorer = d.startup.enableDeviceExplorer;
  // Validation precedes FillControls, so the controls show the values as validated.
  AppPrefs_Validate(work);
  FillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

// Changes the working copy only when a different folder is chosen; cancelling, a failed path
// conversion or the same folder leaves everything as it was.
void BrowseTempFolder(HWND page, PrefsSheetContext* context) {
  wchar_t title[128] = {};
  LoadStringW(Module(), IDS_PREFS_TEMP_FOLDER_TITLE, title, 128);
  BROWSEINFOW info{};
  info.hwndOwner = page;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return;  // cancelled: nothing changes
  wchar_t path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(chosen, path);
  // The shell allocates the id list and the caller frees it. Freeing before `ok` is tested covers
  // both outcomes.
  CoTaskMemFree(chosen);
  if (!ok) return;
  // The comparison ignores case, so picking C:\Temp when c:\temp is stored doesn't count as a
  // change.
  if (_wcsicmp(path, context->work->startup.tempFolder) == 0) return;
  wcsncpy(context->work->startup.tempFolder, path, MAX_PATH - 1);
  FillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

// Receives each item change in the list, including selection and focus, and reduces them to real
// checkbox changes.
void OnListChanged(HWND page, PrefsSheetContext* context, const NMLISTVIEW* change) {
  if (context->initialising || !(change->uChanged & LVIF_STATE)) return;
  // A checkbox is kept as a state image: 1 is clear and 2 is ticked, so ticking turns 0x1000 into
  // 0x2000 and the masked difference is 0x3000. Merely selecting a row changes none of these bits.
  if (((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) == 0) return;
  if (change->iItem < 0 || change->iItem >= kRowCount) return;
  const int32_t on = ListView_GetCheckState(change->hdr.hwndFrom, change->iItem) ? 1 : 0;
  int32_t* field = FieldOf(context->work, kGeneralPageRows[change->iItem]);
  // When the field already holds the new state there is nothing to store, and the page stays
  // unmarked.
  if (*field == on) return;
  *field = on;
  PrefsPage_MarkChanged(page, context);
}

INT_PTR OnNotify(HWND page, PrefsSheetContext* context, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->idFrom == IDC_PREFS_LIST && header->code == LVN_ITEMCHANGED) {
    OnListChanged(page, context, reinterpret_cast<const NMLISTVIEW*>(lParam));
    return 0;
  }
  switch (header->code) {
    // The controls are filled again on each activation, so they follow any change made to the
    // shared working copy while another page was in front.
    case PSN_SETACTIVE:
      FillControls(page, context);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    case PSN_KILLACTIVE:
      ReadControls(page, context);
      // FALSE lets the sheet leave this page; the controls have already been read into the working
      // copy.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
      return TRUE;
    case PSN_APPLY:
      // The recent-files count lives only in its edit box until it is read, so this must come
      // before the commit.
      ReadControls(page, context);
      PrefsPage_Commit(context);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    case PSN_RESET:
      // The reset comes first, so the controls are refilled from the restored values.
      PrefsPage_Reset(context);
      FillControls(page, context);
      return TRUE;
  }
  return FALSE;
}

void OnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  switch (id) {
    case IDC_PREFS_RECENT_BOX: {
      const BOOL on = PageControls_IsChecked(page, IDC_PREFS_RECENT_BOX) == BST_CHECKED;
      PageControls_Enable(page, IDC_PREFS_RECENT_EDIT, on);
      // The edit and its spinner follow the box, so the count can't be changed while the menu is
      // off.
      PageControls_Enable(page, IDC_PREFS_RECENT_SPIN, on);
      context->work->general.enableRecentFilesMenu = on ? 1 : 0;
      PrefsPage_MarkChanged(page, context);
      return;
    }
    case IDC_PREFS_RECENT_EDIT: {
      if (code != EN_CHANGE) return;
      wchar_t text[64] = {};
      PageControls_GetText(page, IDC_PREFS_RECENT_EDIT, text, 64);
      // Only marks the page; the typed number is stored later by ReadControls. With 10 stored,
      // typing 10 again doesn't count as a change, while an empty edit reads as 0 and does.
      if (wcstol(text, nullptr, 10) != static_cast<long>(context->work->startup.maxRecentFiles)) {
        PrefsPage_MarkChanged(page, context);
      }
      return;
    }
    case IDC_PREFS_TEMP_BROWSE: return BrowseTempFolder(page, context);
    case IDC_PREFS_DEFAULTS: return ResetDefaults(page, context);
  }
}

}  // namespace

// Hands out the static table itself, so the caller must not free it. `count` may be null.
const GeneralCheckRow* GeneralPage_Rows(int* count) {
  if (count) *count = kRowCount;
  return kGeneralPageRows;
}

INT_PTR CALLBACK GeneralPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    MakeList(page);
    FillControls(page, context);
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: return OnNotify(page, context, lParam);
    case WM_COMMAND: OnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // The spinner reports through WM_VSCROLL. The support routine works on a copy, and its values
    // are taken over only when it has set `changed`.
    case WM_VSCROLL: {
      PrefsPageSettings s = SettingsOf(*context->work);
      Prefs_OnRecentFilesSpin(&s, LOWORD(wParam), reinterpret_cast<HWND>(lParam), page);
      if (s.changed) {
        TakeRecentFiles(s, context->work);
        context->changed = 1;
      }
      return TRUE;
    }
  }
  return FALSE;
}
