#include "prefs/prefsheet.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "framework/skinservice.h"
#include "kernel/ui/qztrackbar.h"
#include "model/services/transport.h"
#include "prefs/pages/audiodevicepage.h"
#include "prefs/pages/audiopage.h"
#include "prefs/pages/cdsettingspage.h"
#include "prefs/pages/displaypage.h"
#include "prefs/pages/editingpage.h"
#include "prefs/pages/generalpage.h"
#include "prefs/pages/externalcontrolpage.h"
#include "prefs/pages/internalpage.h"
#include "prefs/pages/midipage.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/syncpage.h"
#include "prefs/pages/prefspage.h"
#include "prefs/pages/videopage.h"
#include "prefs/pages/vstpage.h"
#include "prefs/pages/previewdevicepage.h"
#include "prefs/pages/previewview.h"
#include "prefs/prefapply.h"
#include "prefs/sheetloop.h"
#include "prefs/sheetsync.h"
#include "prefs/table/prefstable.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

// In tab order; Internal stays last, since Shift alone decides whether it shows.
const PrefsPageEntry kPages[] = {
    {IDS_PREFS_PAGE_GENERAL, IDD_PREFS_GENERAL, GeneralPage_Proc, kPrefsPageGeneral, 99033},
    {IDS_PREFS_PAGE_VIDEO, IDD_PREFS_VIDEO, VideoPage_Proc, kPrefsPageVideo, 99035},
    {IDS_PREFS_PAGE_PREVIEW_DEVICE, IDD_PREFS_PREVIEW_DEVICE, PreviewDevicePage_Proc, kPrefsPagePreviewDevice, 99038},
    {17698, IDD_PREFS_AUDIO, AudioPage_Proc, kPrefsPageAudio, 99055},
    {16024, IDD_PREFS_AUDIO_DEVICE, AudioDevicePage_Proc, kPrefsPageAudioDevice, 99054},
    {1759, IDD_PREFS_MIDI, MidiPage_Proc, kPrefsPageMidi, 0},
    {16498, IDD_PREFS_VST, VstPage_Proc, kPrefsPageVstEffects, 99062},
    {IDS_PREFS_PAGE_EDITING, IDD_PREFS_EDITING, EditingPage_Proc, kPrefsPageEditing, 99036},
    {IDS_PREFS_PAGE_DISPLAY, IDD_PREFS_DISPLAY, DisplayPage_Proc, kPrefsPageDisplay, 99037},
    {IDS_PREFS_PAGE_CD_SETTINGS, IDD_PREFS_CD_SETTINGS, CdSettingsPage_Proc, kPrefsPageCdSettings, 0},
    {17397, IDD_PREFS_SYNC, SyncPage_Proc, kPrefsPageSync, 99058},
    {17431, IDD_PREFS_EXTERNAL, ExternalControlPage_Proc, kPrefsPageExternalControl, 99051},
    {IDS_PREFS_PAGE_INTERNAL, IDD_PREFS_INTERNAL, InternalPage_Proc, kPrefsPageInternal, 0},
};
constexpr int kPageCount = static_cast<int>(sizeof(kPages) / sizeof(kPages[0]));

HWND g_sheet = nullptr;
int g_commits = 0;

bool ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED) g_sheet = sheet;
  return 0;
}

// Every page takes the skin's look: its dialog skin sees each message first
// and the page's own procedure (found by the page's dialog template) runs
// when the skin left the message alone. The open pages are looked up here,
// not in window properties: a property read is a round trip to the window
// server under Wine, and a page takes hundreds of messages as it is made.
struct OpenPage {
  HWND dialog = nullptr;
  DLGPROC proc = nullptr;
  int helpTopic = 0;
  IQzDialogSkin* skin = nullptr;
};
std::vector<OpenPage> g_openPages;

OpenPage* OpenPageOf(HWND dialog) {
  for (OpenPage& page : g_openPages)
    if (page.dialog == dialog) return &page;
  return nullptr;
}

const PrefsPageEntry* EntryOf(const PROPSHEETPAGEW* page) {
  if (!page) return nullptr;
  for (const PrefsPageEntry& entry : kPages) {
    if (page->pszTemplate == MAKEINTRESOURCEW(entry.dialog)) return &entry;
  }
  return nullptr;
}

// F1 (WM_HELP) and the sheet's Help button (PSN_HELP) show the page's topic.
bool IsHelpRequest(UINT message, LPARAM lParam) {
  if (message == WM_HELP) return true;
  return message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_HELP);
}

INT_PTR CALLBACK SkinnedPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG && !OpenPageOf(dialog)) {
    const PrefsPageEntry* entry = EntryOf(reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    OpenPage opened;
    opened.dialog = dialog;
    opened.proc = entry ? entry->proc : nullptr;
    opened.helpTopic = entry ? entry->helpTopic : 0;
    opened.skin = QzDialogSkin_Create();
    g_openPages.push_back(opened);
    PageControls_KeepItems(dialog);
    if (opened.skin) opened.skin->DialogProc(dialog, message, wParam, lParam);
  }
  const OpenPage* open = OpenPageOf(dialog);
  if (!open) return FALSE;  // the messages before WM_INITDIALOG
  if (open->helpTopic && IsHelpRequest(message, lParam)) {
    PrefsPage_ShowHelp(dialog, open->helpTopic);
    return TRUE;
  }
  const DLGPROC proc = open->proc;
  IQzDialogSkin* skin = open->skin;
  INT_PTR result = 0;
  if (skin && message != WM_INITDIALOG) result = skin->DialogProc(dialog, message, wParam, lParam);
  if (!result && proc) result = proc(dialog, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    PageControls_ForgetItems(dialog);
    g_openPages.erase(std::remove_if(g_openPages.begin(), g_openPages.end(), [dialog](const OpenPage& p) { return p.dialog == dialog; }),
                      g_openPages.end());
    delete skin;
  }
  return result;
}

void Commit(AppPrefs* work, AppPrefs* live) {
  ++g_commits;
  Preferences_Apply(work, live);
}

// The named rows of the metric table, a run of unnamed rows between them
// kept as one separator (none leading or trailing).
std::vector<PrefRow> InternalRows() {
  std::vector<PrefRow> rows;
  const PrefRow* table = AppPrefs_Table();
  const int count = AppPrefs_TableSize();
  for (int i = 0; i < count; ++i) {
    if (table[i].name) {
      rows.push_back(table[i]);
    } else if (!rows.empty() && rows.back().name) {
      PrefRow separator = table[i];
      separator.name = nullptr;
      rows.push_back(separator);
    }
  }
  if (!rows.empty() && !rows.back().name) rows.pop_back();
  return rows;
}

struct PreferencesDialog final : IPreferencesDialog {
  HRESULT Show(HWND owner, AppPrefs* live, int pageKey) override { return PrefsSheet_Show(owner, live, pageKey); }
};
PreferencesDialog g_dialog;

}  // namespace

const PrefsPageEntry* PrefsSheet_Pages(int* count) {
  if (count) *count = kPageCount;
  return kPages;
}

HWND PrefsSheet_OpenSheet() { return g_sheet; }
int PrefsSheet_CommitCount() { return g_commits; }
IPreferencesDialog* PrefsSheet_Dialog() { return &g_dialog; }

HRESULT PrefsSheet_Show(HWND owner, AppPrefs* live, int pageKey) {
  if (!live) return E_INVALIDARG;
  if (TransportClient_IsRecording()) return 1;
  const bool withInternal = ShiftHeld();
  AppPrefs* work = new (std::nothrow) AppPrefs(*live);
  if (!work) return E_OUTOFMEMORY;
  AppPrefs_Validate(work);

  PrefsSheetContext context;
  context.work = work;
  context.live = live;
  context.commit = Commit;
  context.internalPage = withInternal ? 1 : 0;
  PreviewView_TakeFromWindow(&context);
  context.frameLayout = PrefsPage_FrameLayout();
  std::vector<PrefRow> internalRows;
  if (withInternal) {
    internalRows = InternalRows();
    context.internalRows = internalRows.data();
    context.internalCount = static_cast<int>(internalRows.size());
  }

  // The pages. list views, spinners and trackbars.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The Display page's level trackbars are the kernel's (a skin can paint them).
  Trackbar_Register();
  static wchar_t titles[kPageCount][32];
  static wchar_t sheetTitle[32];
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (!sheetTitle[0]) LoadStringW(module, IDS_PREFS_SHEET_TITLE, sheetTitle, 32);
  HPROPSHEETPAGE handles[kPageCount] = {};
  int made = 0, start = 0;
  for (int i = 0; i < kPageCount; ++i) {
    const PrefsPageEntry& entry = kPages[i];
    if (!entry.proc) continue;
    if (entry.key == kPrefsPageInternal && (!withInternal || internalRows.empty())) continue;
    if (!titles[i][0]) LoadStringW(module, entry.title, titles[i], 32);
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_USETITLE | (entry.helpTopic ? PSP_HASHELP : 0);
    page.hInstance = module;
    page.pszTemplate = MAKEINTRESOURCEW(entry.dialog);
    page.pszTitle = titles[i];
    page.pfnDlgProc = SkinnedPageProc;
    page.lParam = reinterpret_cast<LPARAM>(&context);
    // A page that cannot be made is left out; the start counts the pages made.
    if (HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page)) {
      if (entry.key == pageKey) start = made;
      handles[made++] = handle;
    }
  }

  // Nothing plays or follows a sync master while the preferences change under the engines.
  const SheetSyncStates sync = SheetSync_Suspend();
  TransportClient_StopPlayback();
  TransportClient_StopPreview();
  const bool held = TransportClient_Suspend() == S_OK;
  g_commits = 0;
  if (made > 0) {
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_MODELESS | PSH_USECALLBACK | PSH_NOCONTEXTHELP | PSH_HASHELP;
    header.hwndParent = owner;
    header.hInstance = module;
    header.pszCaption = sheetTitle;
    header.nPages = static_cast<UINT>(made);
    header.nStartPage = static_cast<UINT>(start);
    header.phpage = handles;
    header.pfnCallback = SheetCallback;
    Preferences_SetRepaintWindow(owner);
    // Modeless, run by the program's modal loop until OK or Cancel; a sheet
    // that cannot be made leaves the rest below to run all the same.
    HWND focus = GetFocus();
    const auto sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    if (sheet && sheet != reinterpret_cast<HWND>(-1)) {
      g_sheet = sheet;
      // The sheet's own buttons take the skin's controls as the pages' do.
      std::unique_ptr<IQzDialogSkin> sheetSkin(QzDialogSkin_Create());
      LRESULT ignored = 0;
      if (sheetSkin) sheetSkin->HandleMessage(sheet, WM_CREATE, 0, 0, &ignored);
      // Refused while another modal loop runs: the sheet goes at once, nothing applied.
      PrefsSheetLoop_Run(sheet, owner, focus);
      if (sheetSkin && IsWindow(sheet)) sheetSkin->HandleMessage(sheet, WM_DESTROY, 0, 0, &ignored);
      if (IsWindow(sheet)) DestroyWindow(sheet);
    }
    Preferences_SetRepaintWindow(nullptr);
    g_sheet = nullptr;
  }
  if (held) TransportClient_ResumeHeld();
  SheetSync_Resume(sync);
  delete work;
  return S_OK;
}
