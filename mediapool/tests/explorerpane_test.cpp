// The Explorer pane as a user drives it: a folder of real media files shown
// filtered, a file's summary and regions, a double click that adds media to
// the project, a rename in place that takes the side files along, a delete
// that asks, a file written into the shown folder appearing at once, drags
// between folders, the item menu, and the view, recent folders and
// favourites kept between sessions.
#include <algorithm>
#include <gtest/gtest.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/ui/qzexpstoragefs.h"
#include "kernel/ui/tests/hiddenextensions.h"
#include "kernel/ui/tests/layoutcheck.h"
#include "kernel/tests/menuletters.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/explorer/explorerpane.h"
#include "mediapool/explorer/sourceproject.h"
#include "model/core/projectaccessors.h"
#include "mediapool/tests/poolfixture.h"
#include "mediapool/tests/sourceprojectfakes.h"
#include "mediapool/tests/windowshot.h"
#include "timeline/edit/openers/eventopeners.h"
#include "ui/keymap/keybinding.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

// A WAVE file with a cue point list and labels: one marker and one region.
void WriteWavWithRegions(const std::wstring& path) {
  std::vector<uint8_t> bytes = test_wav::PcmBytes(44100, 2, 44100, 5);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  auto text = [&](const char* t) {
    const size_t n = strlen(t) + 1;
    bytes.insert(bytes.end(), t, t + n);
    if (n & 1) bytes.push_back(0);
  };
  tag("cue ");
  u32(4 + 2 * 24);
  u32(2);
  for (uint32_t id : {1u, 2u}) {
    u32(id);
    u32(0);
    tag("data");
    u32(0);
    u32(0);
    u32(id == 1 ? 4410 : 22050);
  }
  const size_t listAt = bytes.size();
  tag("LIST");
  u32(0);
  tag("adtl");
  tag("labl");
  u32(4 + 6);
  u32(1);
  text("Intro");
  tag("labl");
  u32(4 + 7);
  u32(2);
  text("Chorus");
  tag("ltxt");
  u32(20);
  u32(2);
  u32(11025);
  tag("rgn ");
  u16(0);
  u16(0);
  u16(0);
  u16(0);
  const uint32_t listSize = static_cast<uint32_t>(bytes.size() - listAt - 8);
  std::memcpy(bytes.data() + listAt + 4, &listSize, 4);
  const uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
  std::memcpy(bytes.data() + 4, &riffSize, 4);
  test_media::WriteBytes(path, bytes);
}

struct MenuSeen {
  std::vector<std::pair<UINT, bool>> items;  // command, enabled
  std::vector<std::pair<UINT, std::wstring>> texts;
  UINT choose = 0;
  int shown = 0;
  bool Enabled(UINT command) const {
    for (const auto& [c, on] : items)
      if (c == command) return on;
    return false;
  }
  bool Has(UINT command) const {
    for (const auto& item : items)
      if (item.first == command) return true;
    return false;
  }
  std::wstring Text(UINT command) const {
    for (const auto& [c, text] : texts)
      if (c == command) return text;
    return L"";
  }
};
MenuSeen g_menu;

// Every menu the pane shows (the item, background, folder tree, region and
// views menus) gives each letter to one item of its popup.
UINT TrackMenu(HMENU menu, POINT) {
  ++g_menu.shown;
  for (const std::string& clash : menuletters::Clashes(menu, "Explorer menu")) ADD_FAILURE() << clash;
  g_menu.items.clear();
  g_menu.texts.clear();
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    g_menu.items.emplace_back(id, !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED));
    wchar_t text[MAX_PATH] = {};
    GetMenuStringW(menu, id, text, MAX_PATH, MF_BYCOMMAND);
    g_menu.texts.emplace_back(id, text);
  }
  return g_menu.choose;
}
QzMenuChooserCall g_trackMenu([](HMENU menu, HWND, POINT screen) { return TrackMenu(menu, screen); });

class ExplorerPaneTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    wav = Wav(L"drums.wav");
    png = Png(L"still.png");
    Write(folder_.Path() + L"\\notes.xyz");
    ASSERT_EQ(GetCExpStorageFS(&storage), S_OK);
    Explorer_SetStorage(storage);
    g_menu = MenuSeen{};
    ExplorerPane_InstallMenuChooser(&g_trackMenu);
    Open(nullptr);
    Show(folder_.Path());
  }
  void TearDown() override {
    ExplorerPane_InstallMenuChooser(nullptr);
    const AppStartupPrefs defaults;
    g_appPrefs.startup.explorerAutoRefresh = defaults.explorerAutoRefresh;
    g_appPrefs.startup.explorerRefreshNetwork = defaults.explorerRefreshNetwork;
    g_appPrefs.startup.explorerRefreshOnMediaChange = defaults.explorerRefreshOnMediaChange;
    if (pane) DestroyWindow(pane);
    for (const std::wstring& made : subfolders) RemoveTree(made);  // the scratch folder removes files only
    EXPECT_EQ(ExplorerPane_Window(), nullptr);
    Explorer_SetStorage(nullptr);
    if (storage) storage->Release();
    PoolTest::TearDown();
  }
  void Open(HQZMETRIC settings) {
    pane = ExplorerPane_Create(nullptr, project, nullptr, settings);
    ASSERT_NE(pane, nullptr);
    SetWindowPos(pane, nullptr, 0, 0, 800, 500, SWP_NOZORDER);
    control = ExplorerPane_Control();
    ASSERT_NE(control, nullptr);
    list = Child(kExpChildList);
    Pump();
  }
  // The pane made again over a settings store of its own, empty at first.
  void ReopenWithSettings(const wchar_t* product, HQZMETRIC* settings) {
    QzMetric_DeleteUserMetrics(product, 1);
    ASSERT_EQ(QzMetric_Open(product, 1, L"Explorer", settings), S_OK);
    DestroyWindow(pane);
    Open(*settings);
  }
  HWND Child(int which) { return reinterpret_cast<HWND>(SendMessageW(control, QZEXP_GETCHILD, which, 0)); }
  // Types the folder into the path box and presses Enter.
  void Show(const std::wstring& folder) {
    HWND edit = FindWindowExW(Child(kExpChildPathBox), nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, folder.c_str());
    Key(edit, VK_RETURN);
    Pump();
    ASSERT_EQ(Current(), folder);
  }
  std::wstring Current() {
    wchar_t path[MAX_PATH] = {};
    SendMessageW(control, QZEXP_GETPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
    return path;
  }
  void Write(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  }
  static void RemoveTree(const std::wstring& path) {
    std::wstring from = path;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationW(&op);
  }
  // A folder in the scratch folder, shown in the list.
  std::wstring Subfolder(const wchar_t* name) {
    const std::wstring path = folder_.Path() + L"\\" + name;
    subfolders.push_back(path);
    RemoveTree(path);  // left by a run that stopped early
    EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    SendMessageW(control, QZEXP_REFRESH, 0, 0);
    Pump();
    return path;
  }
  bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::vector<std::wstring> Rows() {
    std::vector<std::wstring> out;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
      wchar_t text[MAX_PATH] = {};
      ListView_GetItemText(list, i, 0, text, MAX_PATH);
      out.push_back(text);
    }
    return out;
  }
  int RowOf(const wchar_t* name) {
    const std::vector<std::wstring> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) return static_cast<int>(i);
    return -1;
  }
  POINT RowPoint(int row) {
    RECT r{};
    ListView_GetItemRect(list, row, &r, LVIR_LABEL);
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
  }
  void ClickRow(int row) { Click(list, RowPoint(row)); }
  void RightClickRow(int row) {
    const POINT p = RowPoint(row);
    if (row >= 0) ClickRow(row);
    POINT screen = p;
    ClientToScreen(list, &screen);
    SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(screen.x, screen.y));
    Pump();
  }
  void PressTool(UINT command) {
    HWND toolbar = Child(kExpChildToolbar);
    RECT r{};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r)));
    Click(toolbar, Centre(r));
  }
  std::wstring Summary() {
    wchar_t text[1024] = {};
    GetWindowTextW(Child(kExpChildSummary), text, 1024);
    return text;
  }
  QzExpState State() {
    QzExpState state{};
    SendMessageW(control, QZEXP_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    return state;
  }

  IExpStorage* storage = nullptr;
  std::vector<std::wstring> subfolders;
  HWND pane = nullptr, control = nullptr, list = nullptr;
  std::wstring wav, png;
};

TEST_F(ExplorerPaneTest, ShowsTheFolderFilteredWithASummaryOfTheClickedFile) {
  EXPECT_GE(RowOf(L"drums.wav"), 0);
  EXPECT_GE(RowOf(L"still.png"), 0);
  EXPECT_EQ(RowOf(L"notes.xyz"), -1);  // not a kind the program reads
  ClickRow(RowOf(L"drums.wav"));
  EXPECT_NE(Summary().find(L"Audio: 44100 Hz"), std::wstring::npos) << testing::PrintToString(Summary());
  ClickRow(RowOf(L"still.png"));
  EXPECT_NE(Summary().find(L"64"), std::wstring::npos) << testing::PrintToString(Summary());
  SaveWindowShot(pane, L"explorer-pane");
  // The toolbar's tooltips are the pane's words.
  NMTTDISPINFOW tip{};
  tip.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageW(Child(kExpChildToolbar), TB_GETTOOLTIPS, 0, 0));
  tip.hdr.idFrom = kExpCmdStartPreview;
  tip.hdr.code = TTN_GETDISPINFOW;
  SendMessageW(control, WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
  EXPECT_STREQ(tip.lpszText, L"Start Preview");
  // All files, from the views menu of the toolbar: the unknown kind shows too.
  g_menu.choose = CMD_EXPLORER_VIEW_LAST;
  PressTool(kExpCmdViews);
  EXPECT_EQ(g_menu.shown, 1);
  EXPECT_GE(RowOf(L"notes.xyz"), 0);
  EXPECT_EQ(State().viewFlags & kExpViewFiltered, 0u);
}

TEST_F(ExplorerPaneTest, TheRegionListShowsTheMarkersOfTheFocusedFile) {
  const std::wstring marked = folder_.Path() + L"\\song.wav";
  WriteWavWithRegions(marked);
  SendMessageW(control, WM_COMMAND, kExpCmdToggleRegions, 0);
  SendMessageW(control, QZEXP_REFRESH, 0, reinterpret_cast<LPARAM>(marked.c_str()));
  Pump();
  HWND regions = Child(kExpChildRegions);
  ASSERT_TRUE(IsWindowVisible(regions));
  ClickRow(RowOf(L"song.wav"));
  ASSERT_EQ(ListView_GetItemCount(regions), 2);
  wchar_t text[64] = {};
  ListView_GetItemText(regions, 0, 0, text, 64);
  EXPECT_STREQ(text, L"Intro");
  ListView_GetItemText(regions, 1, 0, text, 64);
  EXPECT_STREQ(text, L"Chorus");
  ListView_GetItemText(regions, 1, 1, text, 64);
  EXPECT_STREQ(text, L"0:00.500");
  ListView_GetItemText(regions, 1, 2, text, 64);
  EXPECT_STREQ(text, L"0:00.250");
  SaveWindowShot(pane, L"explorer-regions");
  // Another file: its own (no) regions.
  ClickRow(RowOf(L"drums.wav"));
  EXPECT_EQ(ListView_GetItemCount(regions), 0);
}

TEST_F(ExplorerPaneTest, DoubleClickingMediaAddsThemToTheProject) {
  const int before = project->mediaList.GetCount();
  DoubleClick(list, RowPoint(RowOf(L"drums.wav")));
  Pump();
  EXPECT_EQ(project->mediaList.GetCount(), before + 1);
  EXPECT_NE(Media_FindInList(project, wav.c_str()), nullptr);
}

TEST_F(ExplorerPaneTest, RenamingInPlaceTakesThePeakFileAlong) {
  Write(folder_.Path() + L"\\drums.qzk");
  ClickRow(RowOf(L"drums.wav"));
  Key(list, VK_F2);
  HWND edit = ListView_GetEditControl(list);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"groove.wav");
  Key(edit, VK_RETURN);
  Pump();
  EXPECT_GE(RowOf(L"groove.wav"), 0);
  EXPECT_EQ(RowOf(L"drums.wav"), -1);
  EXPECT_NE(GetFileAttributesW((folder_.Path() + L"\\groove.qzk").c_str()), INVALID_FILE_ATTRIBUTES);
}

// With the shell hiding extensions the list shows the names without them; a
// name typed in place keeps the file's extension (its peak file goes along),
// and Enter on the name as shown renames nothing and asks nothing.
TEST_F(ExplorerPaneTest, RenamingInPlaceKeepsAHiddenExtension) {
  Write(folder_.Path() + L"\\drums.qzk");
  const HiddenExtensionsScope hidden(1);
  ASSERT_TRUE(hidden.Redirected());
  SendMessageW(control, QZEXP_REFRESH, 0, 0);
  Pump();
  ASSERT_GE(RowOf(L"drums"), 0) << testing::PrintToString(Rows());
  EXPECT_EQ(RowOf(L"drums.wav"), -1);
  struct Case {
    const wchar_t* shown;
    const wchar_t* typed;
    const wchar_t* file;  // on disk afterwards
  };
  const Case cases[] = {
      {L"drums", L"drums", L"drums.wav"},
      {L"drums", L"groove", L"groove.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
    asked.clear();
    ClickRow(RowOf(c.shown));
    Key(list, VK_F2);
    HWND edit = ListView_GetEditControl(list);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, c.typed);
    Key(edit, VK_RETURN);
    Pump();
    EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
    EXPECT_TRUE(Exists(folder_.Path() + L"\\" + c.file));
    EXPECT_GE(RowOf(c.typed), 0) << testing::PrintToString(Rows());
  }
  EXPECT_FALSE(Exists(folder_.Path() + L"\\drums.wav"));
  EXPECT_FALSE(Exists(folder_.Path() + L"\\groove"));
  EXPECT_TRUE(Exists(folder_.Path() + L"\\groove.qzk"));
}

TEST_F(ExplorerPaneTest, DeleteAsksAndAWrittenFileAppears) {
  ClickRow(RowOf(L"still.png"));
  answer = IDNO;
  Key(list, VK_DELETE);
  EXPECT_GE(RowOf(L"still.png"), 0);
  answer = IDYES;
  Key(list, VK_DELETE);
  EXPECT_EQ(RowOf(L"still.png"), -1);
  EXPECT_FALSE(Exists(png));
  // A render writes into the shown folder: the program tells the pane.
  const std::wstring rendered = Wav(L"render.wav");
  EXPECT_EQ(RowOf(L"render.wav"), -1);
  Explorer_NotifyFileWritten(rendered.c_str(), FALSE);
  EXPECT_GE(RowOf(L"render.wav"), 0);
  // With auto-refresh off only a forced notice reads the folder again.
  g_appPrefs.startup.explorerAutoRefresh = 0;
  const std::wstring late = Wav(L"late.wav");
  Explorer_NotifyFileWritten(late.c_str(), FALSE);
  EXPECT_EQ(RowOf(L"late.wav"), -1);
  Explorer_NotifyFileWritten(late.c_str(), TRUE);
  EXPECT_GE(RowOf(L"late.wav"), 0);
}

// A disc put in or taken out makes the view read its drives again only under
// "Refresh Explorer on Media Change"; a notice of another device kind, or of
// a volume that is no removable medium, never does.
TEST_F(ExplorerPaneTest, AMediaChangeRefreshesTheDrivesOnlyWhenThePreferenceAsks) {
  HWND control = ExplorerPane_Control();
  ASSERT_NE(control, nullptr);
  static std::vector<WPARAM> seen;
  seen.clear();
  const SUBCLASSPROC spy = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) -> LRESULT {
    if (message == QZEXP_MEDIACHANGE) {
      seen.push_back(wParam);
      return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
  };
  ASSERT_TRUE(SetWindowSubclass(control, spy, 1, 0));
  struct Case {
    const char* name;
    int32_t preference;
    UINT event;
    DWORD deviceType;
    WORD flags;
    std::vector<WPARAM> expected;
  } const cases[] = {
      {"a disc arrives", 1, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, DBTF_MEDIA, {1}},
      {"a disc goes", 1, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, DBTF_MEDIA, {0}},
      {"a disc arrives, the preference off", 0, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, DBTF_MEDIA, {}},
      {"a disc goes, the preference off", 0, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, DBTF_MEDIA, {}},
      {"a fixed volume arrives", 1, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 0, {}},
      {"a port arrives", 1, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, DBTF_MEDIA, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    g_appPrefs.startup.explorerRefreshOnMediaChange = c.preference;
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = c.deviceType;
    volume.dbcv_unitmask = 1u << 4;  // E:
    volume.dbcv_flags = c.flags;
    Explorer_OnDeviceChange(c.event, reinterpret_cast<const DEV_BROADCAST_HDR*>(&volume));
    EXPECT_EQ(seen, c.expected);
  }
  RemoveWindowSubclass(control, spy, 1);
}

// Which written files make the view read a folder again, by the two refresh
// preferences: a network path (two backslashes and a server) only with the
// network switch, two backslashes alone counting as a local path; a forced
// notice always.
TEST_F(ExplorerPaneTest, AWrittenFileRefreshesByTheAutoRefreshAndNetworkPreferences) {
  HWND control = ExplorerPane_Control();
  ASSERT_NE(control, nullptr);
  static int refreshes = 0;
  const SUBCLASSPROC spy = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) -> LRESULT {
    if (message == QZEXP_REFRESH) {
      ++refreshes;
      return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
  };
  ASSERT_TRUE(SetWindowSubclass(control, spy, 2, 0));
  struct Case {
    const char* name;
    int32_t autoRefresh, network;
    const wchar_t* path;
    BOOL force;
    int expected;
  } const cases[] = {
      {"a local file", 1, 0, L"C:\\takes\\a.wav", FALSE, 1},
      {"a local file, auto refresh off", 0, 1, L"C:\\takes\\a.wav", FALSE, 0},
      {"a local file, auto refresh off, forced", 0, 0, L"C:\\takes\\a.wav", TRUE, 1},
      {"a network file", 1, 0, L"\\\\server\\share\\a.wav", FALSE, 0},
      {"a network file with the network switch", 1, 1, L"\\\\server\\share\\a.wav", FALSE, 1},
      {"a network file, forced", 0, 0, L"\\\\server\\share\\a.wav", TRUE, 1},
      {"two backslashes alone", 1, 0, L"\\\\", FALSE, 1},
      {"no path: the view", 1, 0, nullptr, FALSE, 1},
      {"no path, auto refresh off", 0, 0, nullptr, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refreshes = 0;
    g_appPrefs.startup.explorerAutoRefresh = c.autoRefresh;
    g_appPrefs.startup.explorerRefreshNetwork = c.network;
    Explorer_NotifyFileWritten(c.path, c.force);
    EXPECT_EQ(refreshes, c.expected);
  }
  RemoveWindowSubclass(control, spy, 2);
}

TEST_F(ExplorerPaneTest, DraggingAFileOntoAFolderMovesItAndDroppedFilesAreCopied) {
  Subfolder(L"Takes");
  const int folderRow = RowOf(L"Takes");
  ASSERT_EQ(folderRow, 0) << "folders come first";
  const POINT from = RowPoint(RowOf(L"drums.wav")), to = RowPoint(folderRow);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 20, from.y + 20));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  Pump();
  EXPECT_TRUE(Exists(folder_.Path() + L"\\Takes\\drums.wav"));
  EXPECT_FALSE(Exists(wav));
  EXPECT_EQ(RowOf(L"drums.wav"), -1);

  // Files dropped from elsewhere onto the folder's row are copied into it.
  tQZLIST* files = QzExp_CreateEntryList();
  QzExplorerEntry entry{};
  lstrcpynW(entry.path, png.c_str(), MAX_PATH);
  QzList_InsertList(files, 0, &entry, 1);
  POINT at = RowPoint(RowOf(L"Takes"));
  MapWindowPoints(list, control, &at, 1);
  EXPECT_EQ(SendMessageW(control, QZEXP_DROPFEEDBACK, reinterpret_cast<WPARAM>(files), MAKELPARAM(at.x, at.y)), 1);
  EXPECT_EQ(SendMessageW(control, QZEXP_DROPFILES, reinterpret_cast<WPARAM>(files), MAKELPARAM(at.x, at.y)), 1);
  QzList_Destroy(files);
  EXPECT_TRUE(Exists(folder_.Path() + L"\\Takes\\still.png"));
  EXPECT_TRUE(Exists(png));

  // Into the folder by a double click; Backspace goes up again.
  DoubleClick(list, RowPoint(RowOf(L"Takes")));
  EXPECT_EQ(Current(), folder_.Path() + L"\\Takes");
  EXPECT_GE(RowOf(L"drums.wav"), 0);
  Key(list, VK_BACK);
  EXPECT_EQ(Current(), folder_.Path());
}

TEST_F(ExplorerPaneTest, TheItemMenuOffersWhatTheSelectionAllows) {
  Subfolder(L"Takes");
  struct Case {
    const wchar_t* row;  // null: the background
    UINT command;
    bool present, enabled;
  } cases[] = {
      {L"drums.wav", CMD_EXPLORER_ADD_TO_PROJECT, true, true},
      {L"drums.wav", CMD_EXPLORER_ADD_TO_PROJECT + 3, true, true},  // play
      {L"drums.wav", CMD_EXPLORER_OPEN_PROJECT, true, false},
      {L"drums.wav", CMD_EXPLORER_FAVORITES_ADD, true, false},
      {L"drums.wav", CMD_EXPLORER_DELETE, true, true},
      {L"Takes", CMD_EXPLORER_ADD_TO_PROJECT, true, false},
      {L"Takes", CMD_EXPLORER_FAVORITES_ADD, true, true},
      {nullptr, CMD_EXPLORER_DELETE, false, false},
      {nullptr, CMD_EXPLORER_RENAME + 2, true, true},  // new folder
      {nullptr, CMD_EXPLORER_FAVORITES_ADD, true, false},
  };
  for (const Case& c : cases) {
    if (c.row) {
      RightClickRow(RowOf(c.row));
    } else {
      ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
      RightClickRow(-1);
    }
    const std::wstring what = std::wstring(c.row ? c.row : L"(none)") + L" " + std::to_wstring(c.command);
    EXPECT_EQ(g_menu.Has(c.command), c.present) << testing::PrintToString(what);
    EXPECT_EQ(g_menu.Enabled(c.command), c.enabled) << testing::PrintToString(what);
  }
  // The folder tree's menu for the shown folder.
  HWND tree = Child(kExpChildTree);
  ASSERT_NE(tree, nullptr);
  HTREEITEM selected = TreeView_GetSelection(tree);
  ASSERT_NE(selected, nullptr);
  RECT r{};
  TreeView_GetItemRect(tree, selected, &r, TRUE);
  POINT at = Centre(r);
  ClientToScreen(tree, &at);
  const int before = g_menu.shown;
  SendMessageW(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(at.x, at.y));
  Pump();
  EXPECT_EQ(g_menu.shown, before + 1);
  EXPECT_TRUE(g_menu.Enabled(CMD_EXPLORER_DELETE));
  EXPECT_TRUE(g_menu.Enabled(CMD_EXPLORER_FAVORITES_ADD));
  // The menu's add puts the media into the project.
  g_menu.choose = CMD_EXPLORER_ADD_TO_PROJECT;
  RightClickRow(RowOf(L"drums.wav"));
  EXPECT_NE(Media_FindInList(project, wav.c_str()), nullptr);
}

// Without the legacy path behaviour an untitled project takes no media from
// the item menu: its add is greyed, and chosen anyway it adds nothing.
TEST_F(ExplorerPaneTest, AnUntitledProjectTakesNoMediaWithoutTheLegacyPathBehaviour) {
  const int32_t legacy = g_appPrefs.editing.legacyPathBehavior;
  const int32_t untitled = Project_IsUntitled(project);
  const struct {
    int32_t legacy, untitled;
    bool enabled;
  } cases[] = {{1, 1, true}, {1, 0, true}, {0, 0, true}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "legacy " << c.legacy << ", untitled " << c.untitled);
    g_appPrefs.editing.legacyPathBehavior = c.legacy;
    Project_SetUntitled(project, c.untitled);
    RightClickRow(RowOf(L"drums.wav"));
    EXPECT_EQ(g_menu.Enabled(CMD_EXPLORER_ADD_TO_PROJECT), c.enabled);
    EXPECT_TRUE(g_menu.Enabled(CMD_MEDIAPOOL_OPEN_IN_TRIMMER)) << "the rest of the menu stays";
  }
  // Chosen while refused, then while allowed.
  for (const int32_t allowed : {0, 1}) {
    g_appPrefs.editing.legacyPathBehavior = allowed;
    Project_SetUntitled(project, 1);
    g_menu.choose = CMD_EXPLORER_ADD_TO_PROJECT;
    RightClickRow(RowOf(L"drums.wav"));
    g_menu.choose = 0;
    EXPECT_EQ(Media_FindInList(project, wav.c_str()) != nullptr, allowed == 1) << "legacy " << allowed;
  }
  g_appPrefs.editing.legacyPathBehavior = legacy;
  Project_SetUntitled(project, untitled);
}

using pool_test::RecordingProjectOpener;
using pool_test::WriteProjectLink;

// Edit Source Project on the item menu: one rendered file's link names its
// project in the item (with the application of a known project kind), which
// opens it through the opener; a file without a link, a folder or two files
// grey it; a linked project that is gone shows the box naming it.
TEST_F(ExplorerPaneTest, EditSourceProjectOpensTheProjectOfTheOneLinkedFile) {
  const std::wstring tav = folder_.Path() + L"\\cut one.tav";
  test_media::WriteBytes(tav, {'M', 'Z'});
  const std::wstring fromTav = Wav(L"from tav.wav"), fromGone = Wav(L"from gone.wav");
  ASSERT_NO_FATAL_FAILURE(WriteProjectLink(fromTav, tav));
  ASSERT_NO_FATAL_FAILURE(WriteProjectLink(fromGone, folder_.Path() + L"\\gone.tav"));
  Subfolder(L"Takes");  // refreshes the list with the new files
  constexpr UINT kEditSource = CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT;
  const struct {
    std::vector<const wchar_t*> rows;
    const wchar_t* text;
    bool enabled;
  } cases[] = {
      {{L"drums.wav"}, L"Edit Source Pro&ject", false},
      {{L"from tav.wav"}, L"Edit Source Pro&ject in Tavro (cut one.tav)", true},
      {{L"from gone.wav"}, L"Edit Source Pro&ject in Tavro (gone.tav)", true},
      {{L"Takes"}, L"Edit Source Pro&ject", false},
      {{L"from tav.wav", L"drums.wav"}, L"Edit Source Pro&ject", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows.size() << " rows from " << testing::PrintToString(c.rows[0]));
    ASSERT_GE(RowOf(c.rows[0]), 0);
    RightClickRow(RowOf(c.rows[0]));
    if (c.rows.size() > 1) {
      for (const wchar_t* row : c.rows) ListView_SetItemState(list, RowOf(row), LVIS_SELECTED, LVIS_SELECTED);
      RightClickRow(-1);
    }
    ASSERT_TRUE(g_menu.Has(kEditSource));
    EXPECT_EQ(g_menu.Text(kEditSource), c.text);
    EXPECT_EQ(g_menu.Enabled(kEditSource), c.enabled);
  }
  RecordingProjectOpener opener;
  g_menu.choose = kEditSource;
  RightClickRow(RowOf(L"from tav.wav"));
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], tav);
  EXPECT_TRUE(asked.empty());
  RightClickRow(RowOf(L"from gone.wav"));
  EXPECT_EQ(opener.opened.size(), 1u) << "a project that is gone opens nothing";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"gone.tav"), std::wstring::npos) << "the box names the project";
  g_menu.choose = 0;
}

// The image editor the item menu hands pictures to, keeping what it was asked.
class RecordingEditors final : public ITrackViewExternalEditors {
 public:
  RecordingEditors() : previous_(TrackView_InstallExternalEditors(this)) {}
  ~RecordingEditors() { TrackView_InstallExternalEditors(previous_); }
  RecordingEditors(const RecordingEditors&) = delete;
  RecordingEditors& operator=(const RecordingEditors&) = delete;
  HRESULT OpenAudio(const wchar_t* path, int64_t start, int64_t length) override {
    audio.push_back({path, start, length});
    return audioResult;
  }
  HRESULT OpenImage(const wchar_t* path) override {
    image.push_back(path);
    return S_OK;
  }
  BOOL HasImageEditor() override { return imageEditor; }
  int AudioEditorKind() override { return 0; }
  struct Opened {
    std::wstring path;
    int64_t start, length;
    bool operator==(const Opened&) const = default;
  };
  std::vector<std::wstring> image;
  std::vector<Opened> audio;
  HRESULT audioResult = S_OK;
  BOOL imageEditor = TRUE;

 private:
  ITrackViewExternalEditors* previous_;
};

// The item menu's image editor: offered for a picture only while one is set;
// chosen for a sound and a picture together, the editor gets the picture.
TEST_F(ExplorerPaneTest, TheItemMenuHandsPicturesToTheImageEditor) {
  RecordingEditors editors;
  Subfolder(L"Takes");
  constexpr UINT kImageEditor = CMD_EXPLORER_ADD_TO_PROJECT + 5;
  const struct {
    std::vector<const wchar_t*> rows;
    BOOL imageEditorSet;
    bool shown;
  } cases[] = {
      {{L"still.png"}, TRUE, true},        {{L"still.png"}, FALSE, false},
      {{L"drums.wav"}, TRUE, false},       {{L"Takes"}, TRUE, false},
      {{L"drums.wav", L"still.png"}, TRUE, true},
  };
  // The first row clicked with the right button, then (for several) the
  // menu asked again with all selected; `chosen` is chosen on the last menu.
  auto rightClick = [&](const std::vector<const wchar_t*>& rows, UINT chosen = 0) {
    g_menu.choose = rows.size() < 2 ? chosen : 0;
    RightClickRow(RowOf(rows[0]));
    g_menu.choose = chosen;
    if (rows.size() > 1) {
      for (const wchar_t* row : rows) ListView_SetItemState(list, RowOf(row), LVIS_SELECTED, LVIS_SELECTED);
      RightClickRow(-1);
    }
    g_menu.choose = 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows.size() << " rows from " << testing::PrintToString(c.rows[0])
                                    << (c.imageEditorSet ? "" : ", no image editor"));
    for (const wchar_t* row : c.rows) ASSERT_GE(RowOf(row), 0) << testing::PrintToString(row);
    editors.imageEditor = c.imageEditorSet;
    rightClick(c.rows);
    EXPECT_EQ(g_menu.Has(kImageEditor), c.shown);
    if (c.shown) EXPECT_TRUE(g_menu.Enabled(kImageEditor));
  }
  editors.imageEditor = TRUE;
  rightClick({L"drums.wav", L"still.png"}, kImageEditor);
  EXPECT_EQ(editors.image, std::vector<std::wstring>{png});
}

// The audio editor's item: offered for sounds (greyed beside a project),
// not for a picture or a folder; chosen, the sounds among the items go to the
// editor whole, in order, until one does not open. The region list's menu
// hands the chosen region over as samples of its file.
TEST_F(ExplorerPaneTest, TheItemAndRegionMenusHandSoundsToTheAudioEditor) {
  RecordingEditors editors;
  const std::wstring tav = folder_.Path() + L"\\cut.tav";
  test_media::WriteBytes(tav, {'M', 'Z'});
  const std::wstring second = Wav(L"second.wav");
  Subfolder(L"Takes");
  constexpr UINT kAudioEditor = CMD_EXPLORER_ADD_TO_PROJECT + 2;
  const struct {
    std::vector<const wchar_t*> rows;
    bool shown, enabled;
  } cases[] = {
      {{L"drums.wav"}, true, true},  {{L"still.png"}, false, false},
      {{L"Takes"}, false, false},    {{L"drums.wav", L"still.png"}, true, true},
      {{L"drums.wav", L"cut.tav"}, true, false},
  };
  auto rightClick = [&](const std::vector<const wchar_t*>& rows, UINT chosen = 0) {
    g_menu.choose = rows.size() < 2 ? chosen : 0;
    RightClickRow(RowOf(rows[0]));
    g_menu.choose = chosen;
    if (rows.size() > 1) {
      for (const wchar_t* row : rows) ListView_SetItemState(list, RowOf(row), LVIS_SELECTED, LVIS_SELECTED);
      RightClickRow(-1);
    }
    g_menu.choose = 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows.size() << " rows from " << testing::PrintToString(c.rows[0]));
    for (const wchar_t* row : c.rows) ASSERT_GE(RowOf(row), 0) << testing::PrintToString(row);
    rightClick(c.rows);
    EXPECT_EQ(g_menu.Has(kAudioEditor), c.shown);
    EXPECT_EQ(g_menu.Enabled(kAudioEditor), c.enabled);
    if (c.shown)
      EXPECT_EQ(g_menu.Text(kAudioEditor), L"Open in A&udio Editor\bCtrl+E") << "with the audio editor command's keys";
  }
  {
    // A key the user bound to the command in the Explorer's own list (the
    // key that reaches it there) is named too.
    SCOPED_TRACE("a key bound in the Explorer's list");
    tQZLIST* own = const_cast<tQZLIST*>(Explorer_ShortcutKeyLists()[kExplorerOwnShortcutList]);
    ASSERT_NE(own, nullptr);
    KeyBinding bound{VK_F12, 0, FHK_CTRL | FHK_SHIFT, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR};
    ASSERT_EQ(KeyMap_ApplyOverrides(own, &bound, 1), S_OK);
    rightClick({L"drums.wav"});
    bound.command = 0;
    ASSERT_EQ(KeyMap_ApplyOverrides(own, &bound, 1), S_OK);
    const std::wstring text = g_menu.Text(kAudioEditor);
    EXPECT_NE(text.find(L"Ctrl+E"), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.find(L"F12"), std::wstring::npos) << testing::PrintToString(text);
  }
  using Opened = RecordingEditors::Opened;
  rightClick({L"drums.wav", L"still.png", L"second.wav"}, kAudioEditor);
  EXPECT_EQ(editors.audio, (std::vector<Opened>{{wav, -1, -1}, {second, -1, -1}}));
  editors.audio.clear();
  editors.audioResult = S_FALSE;
  rightClick({L"drums.wav", L"second.wav"}, kAudioEditor);
  EXPECT_EQ(editors.audio, (std::vector<Opened>{{wav, -1, -1}})) << "the walk stops at the file that did not open";
  editors.audio.clear();
  editors.audioResult = S_OK;
  EXPECT_TRUE(editors.image.empty());

  // The region list: the chorus (0.5 s for 0.25 s at 44,100 Hz).
  const std::wstring marked = folder_.Path() + L"\\song.wav";
  WriteWavWithRegions(marked);
  SendMessageW(control, WM_COMMAND, kExpCmdToggleRegions, 0);
  SendMessageW(control, QZEXP_REFRESH, 0, reinterpret_cast<LPARAM>(marked.c_str()));
  Pump();
  HWND regions = Child(kExpChildRegions);
  ASSERT_TRUE(IsWindowVisible(regions));
  ClickRow(RowOf(L"song.wav"));
  ASSERT_EQ(ListView_GetItemCount(regions), 2);
  RECT r{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(ListView_GetItemRect(regions, 1, &r, LVIR_LABEL));
  Click(regions, Centre(r));
  POINT screen = Centre(r);
  ClientToScreen(regions, &screen);
  g_menu.choose = kAudioEditor;
  SendMessageW(regions, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(regions), MAKELPARAM(screen.x, screen.y));
  Pump();
  g_menu.choose = 0;
  EXPECT_TRUE(g_menu.Enabled(kAudioEditor));
  EXPECT_EQ(editors.audio, (std::vector<Opened>{{marked, 22050, 11025}}));
}

// The splitters dragged with the mouse: the gap between the folder tree and
// the list makes the tree narrower, the gap above the summary makes the
// summary taller (each by what the mouse moved), a press on the list moves
// neither; the next session opens with the sizes dragged.
TEST_F(ExplorerPaneTest, TheSplittersAreDraggedAndTheirSizesKeptBetweenSessions) {
  constexpr const wchar_t* kProduct = L"Tavro Explorer Splitter Tests";
  HQZMETRIC settings = nullptr;
  ASSERT_NO_FATAL_FAILURE(ReopenWithSettings(kProduct, &settings));
  auto rectOf = [&](HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, control, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  auto drag = [&](POINT from, POINT to) {
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
    SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}));
    SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, At(to));
    SendMessageW(control, WM_LBUTTONUP, 0, At(to));
    Pump();
  };
  const QzExpState before = State();
  const RECT tree = rectOf(Child(kExpChildTree)), listed = rectOf(list), summary = rectOf(Child(kExpChildSummary));
  ASSERT_LT(tree.right, listed.left) << "a gap between tree and list";
  ASSERT_LT(listed.bottom, summary.top) << "a gap above the summary";
  const POINT treeGap{(tree.right + listed.left) / 2, (tree.top + tree.bottom) / 2};
  drag(treeGap, POINT{treeGap.x - 60, treeGap.y + 15});
  EXPECT_EQ(State().treeWidth, before.treeWidth - 60);
  EXPECT_EQ(rectOf(Child(kExpChildTree)).right - tree.left, before.treeWidth - 60);
  EXPECT_EQ(rectOf(list).left, listed.left - 60) << "the list takes the room";
  const POINT paneGap{(listed.left + listed.right) / 2, (listed.bottom + summary.top) / 2};
  drag(paneGap, POINT{paneGap.x, paneGap.y - 50});
  EXPECT_EQ(State().summaryHeight, before.summaryHeight + 50);
  EXPECT_EQ(rectOf(Child(kExpChildSummary)).top, summary.top - 50);
  // Far beyond either end the tree and the list keep some room.
  drag(POINT{treeGap.x - 60, treeGap.y}, POINT{-500, treeGap.y});
  EXPECT_GT(State().treeWidth, 0);
  const QzExpState dragged = State();
  const POINT onList = Centre(rectOf(list));
  drag(onList, POINT{onList.x - 40, onList.y - 40});
  EXPECT_EQ(State().treeWidth, dragged.treeWidth);
  EXPECT_EQ(State().summaryHeight, dragged.summaryHeight);
  DestroyWindow(pane);
  pane = nullptr;
  Open(settings);
  EXPECT_EQ(State().treeWidth, dragged.treeWidth);
  EXPECT_EQ(State().summaryHeight, dragged.summaryHeight);
  DestroyWindow(pane);
  pane = nullptr;
  QzMetric_Close(settings);
  QzMetric_DeleteUserMetrics(kProduct, 1);
}

TEST_F(ExplorerPaneTest, ViewRecentFoldersAndFavouritesAreKeptBetweenSessions) {
  constexpr const wchar_t* kProduct = L"Tavro Explorer Pane Tests";
  HQZMETRIC settings = nullptr;
  ASSERT_NO_FATAL_FAILURE(ReopenWithSettings(kProduct, &settings));
  // A first start: tree and summary, a filtered list, 30 font units of tree, half the pane of summary.
  const QzExpState first = State();
  EXPECT_EQ(first.viewFlags, kExpViewFiltered | kExpViewTree | kExpViewSummary);
  EXPECT_EQ(first.treeWidth, 240);
  RECT frame{0, 0, 640, 400};  // the pane as it was made, before the test sized it
  RECT borders{};
  AdjustWindowRectEx(&borders, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(first.summaryHeight, (frame.bottom - (borders.bottom - borders.top)) / 2);

  Subfolder(L"Takes");
  Show(folder_.Path());
  ClickRow(RowOf(L"Takes"));
  PressTool(kExpCmdAddFavorite);  // the selected folder
  Show(folder_.Path() + L"\\Takes");
  SendMessageW(control, WM_COMMAND, kExpCmdToggleDetails, 0);
  DestroyWindow(pane);
  pane = nullptr;

  uint8_t stored[2048] = {};
  DWORD size = sizeof stored;
  ASSERT_EQ(QzGetMetricBinary(settings, kExplorerStateMetric, stored, &size), S_OK);
  EXPECT_EQ(size, static_cast<DWORD>(kExpStatePersistedBytes));
  uint32_t flags = 0;
  std::memcpy(&flags, stored, 4);
  EXPECT_EQ(flags, kExpViewFiltered | kExpViewTree | kExpViewSummary | kExpViewDetails);
  size = sizeof stored;
  ASSERT_EQ(QzGetMetricBinary(settings, kExplorerRecentMetric, stored, &size), S_OK);
  const std::wstring newest(reinterpret_cast<const wchar_t*>(stored));
  EXPECT_EQ(newest, folder_.Path() + L"\\Takes");
  Explorer_SetStorage(nullptr);  // a new run: a new storage reads the favourites back
  storage->Release();
  ASSERT_EQ(GetCExpStorageFS(&storage), S_OK);
  Explorer_SetStorage(storage);

  Open(settings);
  EXPECT_EQ(Current(), folder_.Path() + L"\\Takes");
  EXPECT_EQ(State().viewFlags & kExpViewDetails, kExpViewDetails);
  // The path box lists the favourite first, then the recent folders.
  HWND box = Child(kExpChildPathBox);
  SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageW(control, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_DROPDOWN), reinterpret_cast<LPARAM>(box));
  ASSERT_GE(SendMessageW(box, CB_GETCOUNT, 0, 0), 2);
  wchar_t text[MAX_PATH] = {};
  SendMessageW(box, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::wstring(text), folder_.Path() + L"\\Takes");
  SendMessageW(box, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::wstring(text), folder_.Path());
  // Choosing the older folder shows it.
  SendMessageW(box, CB_SETCURSEL, 1, 0);
  SendMessageW(control, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
  SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
  Pump();
  EXPECT_EQ(Current(), folder_.Path());
  DestroyWindow(pane);
  pane = nullptr;
  QzMetric_Close(settings);
  QzMetric_DeleteUserMetrics(kProduct, 1);
}

TEST_F(ExplorerPaneTest, TheViewsMenuShowsLargeIconsAndTheSearchBoxFindsFilesInSubfolders) {
  // Large icons from the toolbar's views menu, which offers the control's views once.
  g_menu.choose = kExpCmdViewLargeIcons;
  PressTool(kExpCmdViews);
  EXPECT_EQ(g_menu.shown, 1);
  EXPECT_TRUE(g_menu.Has(kExpCmdViewSmallIcons));
  EXPECT_TRUE(g_menu.Has(CMD_EXPLORER_VIEW_FIRST + 3));  // the menu's own Details
  EXPECT_FALSE(g_menu.Has(kExpCmdViewDetails));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE)) & LVS_TYPEMASK, static_cast<DWORD>(LVS_ICON));
  EXPECT_EQ(State().listView, kExpListViewLargeIcons);
  EXPECT_GE(RowOf(L"drums.wav"), 0);
  SaveWindowShot(pane, L"explorer-large-icons");
  // Details from the menu's own item shows the report; List again leaves it.
  g_menu.choose = CMD_EXPLORER_VIEW_FIRST + 3;
  PressTool(kExpCmdViews);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE)) & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
  g_menu.choose = kExpCmdViewList;
  PressTool(kExpCmdViews);
  EXPECT_EQ(State().viewFlags & kExpViewDetails, 0u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE)) & LVS_TYPEMASK, static_cast<DWORD>(LVS_LIST));

  const std::wstring takes = Subfolder(L"Takes");
  const std::wstring deeper = takes + L"\\Old";
  ASSERT_TRUE(CreateDirectoryW(deeper.c_str(), nullptr));
  test_media::WriteBytes(takes + L"\\Drums Take 2.wav", test_wav::PcmBytes(8000, 1, 800, 5));
  test_media::WriteBytes(deeper + L"\\old drums.wav", test_wav::PcmBytes(8000, 1, 800, 5));
  Write(deeper + L"\\drums.xyz");  // filtered out, as in its folder
  HWND box = Child(kExpChildSearchBox);
  ASSERT_NE(box, nullptr);
  Click(box, POINT{4, 4});
  Type(box, L"DRUMS");
  Key(box, VK_RETURN);
  Pump();
  std::vector<std::wstring> rows = Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"Drums Take 2.wav", L"drums.wav", L"old drums.wav"}));
  // A found file is the file in its own folder: selected, its entry is that path.
  ClickRow(RowOf(L"old drums.wav"));
  tQZLIST* files = QzExp_CreateEntryList();
  ASSERT_EQ(SendMessageW(control, QZEXP_GETSELECTION, 0, reinterpret_cast<LPARAM>(files)), 1);
  const std::wstring found = QzList_Item<QzExplorerEntry>(files, 0)->path;
  QzList_Destroy(files);
  EXPECT_EQ(_wcsicmp(found.c_str(), (deeper + L"\\old drums.wav").c_str()), 0) << testing::PrintToString(found);
  EXPECT_NE(GetFileAttributesW(found.c_str()), INVALID_FILE_ATTRIBUTES);
  // The folder shown is still the one searched from; Escape shows it again.
  EXPECT_EQ(Current(), folder_.Path());
  Key(box, VK_ESCAPE);
  Pump();
  EXPECT_GE(RowOf(L"Takes"), 0);
  EXPECT_LT(RowOf(L"old drums.wav"), 0);
  DeleteFileW((deeper + L"\\old drums.wav").c_str());
  DeleteFileW((deeper + L"\\drums.xyz").c_str());
}

// Narrowed as a docked pane on a small screen: the toolbar's buttons go on in
// rows left of the search box (or, too narrow for both, the box takes a row
// of its own under them); no button is cut off or lies under the box, and
// the path box and the lists lie below them all.
TEST_F(ExplorerPaneTest, NarrowedTheToolbarWrapsAndNothingLiesUnderTheSearchBox) {
  HWND toolbar = Child(kExpChildToolbar), search = Child(kExpChildSearchBox);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(search, nullptr);
  int rowsAtWidest = 0, rowsAtNarrowest = 0;
  for (int width : {800, 400, 300, 240, 200, 160, 130}) {
    SCOPED_TRACE(width);
    SetWindowPos(pane, nullptr, 0, 0, width, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    Pump();
    std::vector<layout_check::Placed> placed = layout_check::ToolbarButtons(toolbar, control, "toolbar");
    ASSERT_FALSE(placed.empty());
    std::vector<LONG> tops;
    for (const layout_check::Placed& b : placed)
      if (std::find(tops.begin(), tops.end(), b.rect.top) == tops.end()) tops.push_back(b.rect.top);
    (width == 800 ? rowsAtWidest : rowsAtNarrowest) = int(tops.size());
    placed.push_back(layout_check::Child(search, control, "search box"));
    placed.push_back(layout_check::Child(Child(kExpChildPathBox), control, "path box"));
    placed.push_back(layout_check::Child(list, control, "list"));
    for (int which : {kExpChildTree, kExpChildSummary, kExpChildRegions})
      if (HWND child = Child(which); child && IsWindowVisible(child))
        placed.push_back(layout_check::Child(child, control, "pane " + std::to_string(which)));
    layout_check::ExpectInsideAndApart(placed);
    const layout_check::Placed bar = layout_check::Child(toolbar, control, "toolbar"),
                               box = layout_check::Child(search, control, "search box");
    RECT meet{};
    EXPECT_FALSE(IntersectRect(&meet, &bar.rect, &box.rect)) << "the toolbar's window runs under the search box";
    EXPECT_GT(box.rect.right - box.rect.left, 40) << "the search box keeps room to type in";
  }
  EXPECT_EQ(rowsAtWidest, 1);
  EXPECT_GT(rowsAtNarrowest, 1) << "the buttons took more than one row";
  // A button of a lower row answers its click: Views opens its menu.
  g_menu.choose = 0;
  PressTool(kExpCmdViews);
  EXPECT_EQ(g_menu.shown, 1);
}

TEST_F(ExplorerPaneTest, NoPaneWithoutTheStorageAndATinyPaneGivesTheControlNoHeight) {
  RECT r{};
  SendMessageW(pane, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 3));
  GetWindowRect(control, &r);
  EXPECT_EQ(r.bottom - r.top, 0);
  SendMessageW(pane, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  GetWindowRect(control, &r);
  EXPECT_EQ(r.bottom - r.top, 196);
  DestroyWindow(pane);
  pane = nullptr;
  // A session of the pane leaves no list behind: its recent folders, menus' entry lists, drags.
  // The menus' key names come from key-map lists made once for the process
  // when no key map is loaded; they are made before the count.
  Explorer_ShortcutKeyLists();
  const int32_t lists = QzList_LiveCount();
  Open(nullptr);
  Show(folder_.Path());
  RightClickRow(RowOf(L"drums.wav"));
  RightClickRow(-1);
  Key(list, VK_BACK);
  DestroyWindow(pane);
  pane = nullptr;
  EXPECT_EQ(QzList_LiveCount(), lists);
  Explorer_SetStorage(nullptr);
  EXPECT_EQ(ExplorerPane_Create(nullptr, project, nullptr, nullptr), nullptr);
  EXPECT_EQ(ExplorerPane_Window(), nullptr);
  Explorer_SetStorage(storage);
}

}  // namespace
