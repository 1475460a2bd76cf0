// The plug-in explorer as a user drives it: the Plug-In Manager browsing the
// tree with double-clicks, its menus and keys making, renaming and deleting
// folders and packages, entries dragged between folders; what it changed is
// in the stored tree at the next start.
#include <algorithm>
#include <cwctype>
#include <functional>

#include "effectsui/plugintree/plugindrag.h"
#include "effectsui/plugintree/pluginexpfs.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/plugintreefixture.h"
#include "mediapool/tests/windowshot.h"
#include "model/services/toolwindows.h"

namespace fx_test {
namespace {

// The command the next context menu picks, and the items it showed.
UINT g_explorerPick = 0;
std::vector<std::pair<UINT, UINT>> g_explorerMenu;
UINT PickExplorerMenu(HMENU menu, HWND, POINT) {
  g_explorerMenu.clear();
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    g_explorerMenu.emplace_back(GetMenuItemID(menu, i), GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
  return g_explorerPick;
}
QzMenuChooserCall g_pickExplorerMenu(&PickExplorerMenu);

// Drags run by the test: the data object goes to the test's targets.
std::function<void(IDataObject*)> g_dragTo;
HRESULT RunDrag(IDataObject* data, IDropSource*, DWORD, DWORD* effect) {
  if (g_dragTo) g_dragTo(data);
  *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}
struct TestDragRunner final : IPlugInDragRunner {
  HRESULT Run(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) override {
    return RunDrag(data, source, allowed, effect);
  }
} g_testDragRunner;

class PlugInExplorerTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    PlugInExplorer_InstallMenuChooser(&g_pickExplorerMenu);
    PlugInExplorer_InstallDragRunner(&g_testDragRunner);
  }
  void TearDown() override {
    CloseManager();
    PlugInExplorer_InstallDragRunner(nullptr);
    PlugInExplorer_InstallMenuChooser(nullptr);
    g_dragTo = nullptr;
    PlugInTreeTest::TearDown();
  }

  PlugInExplorer* OpenManager() {
    host_ = CreateWindowExW(0, TestWindowClass(), L"Plug-In Manager", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 700, 460,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    PlugInExplorer* w = PlugInExplorer_CreateManager(host_, 0);
    PumpMessages();
    return w;
  }
  void CloseManager() {
    if (PlugInExplorer* w = PlugInExplorer_Manager()) PlugInExplorer_Destroy(w);
    if (host_) DestroyWindow(host_);
    host_ = nullptr;
  }
  static void Key(PlugInExplorer* w, WPARAM key) {
    PostMessageW(ExplorerList(w), WM_KEYDOWN, key, 1);
    PostMessageW(ExplorerList(w), WM_KEYUP, key, 0xC0000001);
    PumpMessages();
  }
  static void ContextMenuOnBackground(PlugInExplorer* w, UINT pick) {
    g_explorerPick = pick;
    ListView_SetItemState(ExplorerList(w), -1, 0, LVIS_SELECTED);
    RECT r{};
    GetWindowRect(ExplorerList(w), &r);
    PostMessageW(ExplorerList(w), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ExplorerList(w)),
                 MAKELPARAM(r.right - 10, r.bottom - 10));
    PumpMessages();
  }
  // Renames the selected item in place: F2, the new text typed into the edit box, Enter.
  static void RenameSelected(PlugInExplorer* w, const wchar_t* text) {
    Key(w, VK_F2);
    HWND edit = ListView_GetEditControl(ExplorerList(w));
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, text);
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(edit, WM_CHAR, VK_RETURN, 1);
    PumpMessages();
  }
  // Presses on the item and moves the mouse away with the button held: the explorer starts its drag.
  static void DragItem(PlugInExplorer* w, const wchar_t* name) {
    const POINT p = ItemPoint(w, name);
    ASSERT_GE(p.x, 0) << "no item " << std::wstring(name).c_str();
    HWND list = ExplorerList(w);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PumpMessages();
    PostMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 12, p.y + 12));
    PumpMessages();
    PostMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 30, p.y + 30));
    PumpMessages();
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 30, p.y + 30));
    PumpMessages();
  }
  // Drops the data on the target at the screen point as OLE would.
  static DWORD DropAt(IDropTarget* target, IDataObject* data, POINT screen) {
    DWORD effect = DROPEFFECT_COPY;
    const POINTL at{screen.x, screen.y};
    target->DragEnter(data, MK_LBUTTON, at, &effect);
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, at, &effect);
    if (effect == DROPEFFECT_NONE) {
      target->DragLeave();
      return DROPEFFECT_NONE;
    }
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, at, &effect);
    return effect;
  }
  static POINT ScreenOfItem(PlugInExplorer* w, const wchar_t* name) {
    POINT p = ItemPoint(w, name);
    ClientToScreen(ExplorerList(w), &p);
    return p;
  }

  HWND host_ = nullptr;
};

TEST_F(PlugInExplorerTest, TheManagerShowsFoldersSortedAndTheAudioFoldersInTheirOrder) {
  const CLSID band9 = {0x7c100030, 0x30, 0x30, {1, 2, 3, 4, 5, 6, 7, 8}};
  const CLSID band10 = {0x7c100031, 0x31, 0x31, {1, 2, 3, 4, 5, 6, 7, 8}};
  QzPlugIn_RegisterClass(band10, L"Band 10", 0);
  QzPlugIn_RegisterClass(band9, L"Band 9", 0);
  PlugInExplorer* w = OpenManager();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Audio", L"Video"}));
  ASSERT_TRUE(OpenFolder(w, L"Audio"));
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"All", L"Ulvo", L"Other Makers", L"Automatable",
                                                     L"Track Optimized", L"VST", L"5.1 FX", L"FX Packages"}));
  ASSERT_TRUE(OpenFolder(w, L"All"));
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Band 9", L"Band 10", L"Chorus", L"Delay VST", L"Echo", L"Gain"}));
  // Backspace goes up a level.
  Key(w, VK_BACK);
  EXPECT_EQ(ItemTexts(w).front(), L"All");
  CloseManager();
  QzPlugIn_UnregisterClass(band9);
  QzPlugIn_UnregisterClass(band10);
}

TEST_F(PlugInExplorerTest, FoldersAreMadeRenamedAndDeletedAndStayThatWayAcrossRuns) {
  BoxCounter boxes;
  boxes.answer = IDYES;
  PlugInExplorer* w = OpenManager();
  ASSERT_TRUE(OpenFolder(w, L"Audio"));
  ASSERT_TRUE(OpenFolder(w, L"FX Packages"));
  ContextMenuOnBackground(w, kExpMenuNewFolder);
  // The new folder is being renamed: leave its name.
  if (HWND edit = ListView_GetEditControl(ExplorerList(w))) PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  PumpMessages();
  ContextMenuOnBackground(w, kExpMenuNewFolder);
  if (HWND edit = ListView_GetEditControl(ExplorerList(w))) PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  PumpMessages();
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"New Folder", L"New Folder (2)"}));
  // The background menu offers a new folder here; an item's menu greys what the item forbids.
  bool offered = false;
  for (auto& item : g_explorerMenu) offered |= item.first == kExpMenuNewFolder && !(item.second & MF_GRAYED);
  EXPECT_TRUE(offered);

  ASSERT_TRUE(ClickItem(w, L"New Folder"));
  RenameSelected(w, L"Bad:Name");  // refused: the name keeps
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"New Folder", L"New Folder (2)"}));
  // The sibling folder's name, in any case, is refused too: two folders of one
  // name would leave the second one's path naming the first.
  ASSERT_TRUE(ClickItem(w, L"New Folder"));
  RenameSelected(w, L"new folder (2)");
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"New Folder", L"New Folder (2)"}));
  // Its own name, in another case, is a rename.
  ASSERT_TRUE(ClickItem(w, L"New Folder"));
  RenameSelected(w, L"NEW FOLDER");
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"NEW FOLDER", L"New Folder (2)"}));
  ASSERT_TRUE(ClickItem(w, L"NEW FOLDER"));
  RenameSelected(w, L"New Folder");
  ASSERT_TRUE(ClickItem(w, L"New Folder"));
  RenameSelected(w, L"Mine");
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Mine", L"New Folder (2)"}));
  ASSERT_TRUE(ClickItem(w, L"New Folder (2)"));
  Key(w, VK_DELETE);
  EXPECT_EQ(boxes.boxes, 1);  // asked first
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Mine"}));
  CloseManager();

  // The next run shows the folder, and opens where the user left.
  w = OpenManager();
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Mine"}));
  PlugInTreeNode* tree = PlugInTree_Create(FALSE);
  EXPECT_EQ(Children(Folder(tree, kFolderPackages)), (std::vector<std::wstring>{L"Mine"}));
  PlugInTreeNode_Free(tree);
}

// Shift and Ctrl held while the Plug-In Manager opens: the tree the plug-in
// lists make replaces the stored one (the user's folder is gone at the next
// run too, without any change made in the window); held while a chooser
// opens, the chooser alone shows the lists' tree.
TEST_F(PlugInExplorerTest, ShiftAndCtrlHeldWhileTheManagerOpensReplaceTheStoredTreeForGood) {
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  AddUserFolder(Folder(tree, kFolderPackages), L"Mine");
  PlugInTree_Save(tree);
  PlugInTreeNode_Free(tree);
  tree = PlugInTree_Create(FALSE);
  ASSERT_EQ(Children(Folder(tree, kFolderPackages)), std::vector<std::wstring>{L"Mine"});
  PlugInTreeNode_Free(tree);

  BYTE keys[256] = {}, held[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  memcpy(held, keys, sizeof held);
  held[VK_SHIFT] = held[VK_CONTROL] = 0x80;
  ASSERT_TRUE(SetKeyboardState(held));
  PlugInExplorer* w = OpenManager();
  SetKeyboardState(keys);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Children(Folder(w->tree, kFolderPackages)), std::vector<std::wstring>{})
      << "the window shows the stored folder";
  CloseManager();
  tree = PlugInTree_Create(FALSE);
  EXPECT_EQ(Children(Folder(tree, kFolderPackages)), std::vector<std::wstring>{}) << "the stored tree kept the folder";
  PlugInTreeNode_Free(tree);
}

// F1 in the Plug-In Manager: the program's main frame is asked for the
// explorer's help topic.
DWORD g_helpAsked = 0;
LRESULT CALLBACK HelpOwnerProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lp);
    g_helpAsked = info->iContextType == HELPINFO_WINDOW ? static_cast<DWORD>(info->dwContextId) : 0;
    return TRUE;
  }
  return DefWindowProcW(window, message, wp, lp);
}

TEST_F(PlugInExplorerTest, F1InTheManagerAsksItsOwnerForTheExplorersTopic) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = HelpOwnerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PlugInExplorerTest.HelpOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  struct HelpFrame final : IModelToolWindows {
    HWND GetMainFrame() override { return frame; }
    void CloseProjectToolWindows() override {}
    void NotifyEventChanged(QZEVENT*) override {}
    HWND frame = nullptr;
  } helpFrame;
  helpFrame.frame = owner;
  IModelToolWindows* before = ModelServices_GetToolWindows();
  ModelServices_SetToolWindows(&helpFrame);
  PlugInExplorer* w = OpenManager();
  ASSERT_NE(w, nullptr);
  g_helpAsked = 0;
  // What F1 on the list sends, passed from child to parent up to the explorer's window.
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.hItemHandle = ExplorerList(w);
  SendMessageW(GetParent(ExplorerList(w)), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(g_helpAsked, 99100u);
  CloseManager();
  ModelServices_SetToolWindows(before);
  DestroyWindow(owner);
}

TEST_F(PlugInExplorerTest, DeletingAPackageRemovesEveryEntryOfItAndTheStoredPackage) {
  SaveAudioPackage(L"Warm Chain", {&kGain, &kEcho});
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  PlugInTreeNode* packagesFolder = Folder(tree, kFolderPackages);
  PlugInTreeNode* a = AddUserFolder(packagesFolder, L"A");
  PlugInTreeNode* b = AddUserFolder(packagesFolder, L"B");
  PlugInTreeNode* entry = PlugInTreeNode_FindByName(packagesFolder, L"Warm Chain", FALSE);
  ASSERT_NE(entry, nullptr);
  PlugInTreeNode_NewChild(a, &entry->desc);
  PlugInTreeNode_NewChild(b, &entry->desc);
  PlugInTree_Save(tree);
  PlugInTreeNode_Free(tree);

  BoxCounter boxes;
  boxes.answer = IDYES;
  PlugInExplorer* w = OpenManager();
  ASSERT_TRUE(OpenFolder(w, L"Audio"));
  ASSERT_TRUE(OpenFolder(w, L"FX Packages"));
  ASSERT_TRUE(ClickItem(w, L"Warm Chain"));
  Key(w, VK_DELETE);
  PumpMessages();
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(PlugInTreeNode_FindByName(w->tree, L"Warm Chain", FALSE), nullptr);
  EXPECT_TRUE(FxPackage_Enumerate().empty());
  EXPECT_TRUE(packages.Bytes(L"Warm Chain").empty());
}

TEST_F(PlugInExplorerTest, EntriesDraggedOntoAFolderMoveThereUnlessTheNameIsTaken) {
  SaveAudioPackage(L"Warm Chain", {&kGain});
  SaveAudioPackage(L"Cold Chain", {&kEcho});
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  PlugInTreeNode* mine = AddUserFolder(Folder(tree, kFolderPackages), L"Mine");
  PlugInNodeDesc taken{};
  taken.flags = kPlugInNodePackage;
  FxPackageInfo cold{};
  ASSERT_TRUE(FxPackage_FindByName(L"Cold Chain", &cold));
  taken.classId = cold.id;
  lstrcpynW(taken.name, L"Cold Chain", kPlugInNameChars);
  PlugInTreeNode_NewChild(mine, &taken);
  PlugInTree_Save(tree);
  PlugInTreeNode_Free(tree);

  BoxCounter boxes;
  PlugInExplorer* w = OpenManager();
  ASSERT_TRUE(OpenFolder(w, L"Audio"));
  ASSERT_TRUE(OpenFolder(w, L"FX Packages"));
  IDropTarget* own = PlugInExplorer_GetDropTarget(w);
  ASSERT_NE(own, nullptr);
  g_dragTo = [&](IDataObject* data) { DropAt(own, data, ScreenOfItem(w, L"Mine")); };
  DragItem(w, L"Warm Chain");
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Mine", L"Cold Chain"}));
  EXPECT_EQ(boxes.boxes, 0);
  // A package of a name the folder holds already stays, and the user is told.
  DragItem(w, L"Cold Chain");
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Mine", L"Cold Chain"}));
  EXPECT_EQ(boxes.boxes, 1);
  // A package cannot go into another branch's folder.
  ASSERT_TRUE(OpenFolder(w, L"Mine"));
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Cold Chain", L"Warm Chain"}));
  own->Release();
  CloseManager();
  tree = PlugInTree_Create(FALSE);
  EXPECT_EQ(Children(PlugInTreeNode_FindByName(tree, L"Mine", FALSE)), (std::vector<std::wstring>{L"Cold Chain", L"Warm Chain"}));
  PlugInTreeNode_Free(tree);
}

// The store keeps a package's id in its file: a package renamed outside the
// program keeps its place in the user's folder, under its new name, and is
// not listed twice.
TEST_F(PlugInExplorerTest, APackageRenamedOutsideTheProgramKeepsItsPlaceUnderItsNewName) {
  SaveAudioPackage(L"Warm Chain", {&kGain});
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  PlugInTreeNode* mine = AddUserFolder(Folder(tree, kFolderPackages), L"Mine");
  FxPackageInfo warm{};
  ASSERT_TRUE(FxPackage_FindByName(L"Warm Chain", &warm));
  PlugInNodeDesc kept{};
  kept.flags = kPlugInNodePackage;
  kept.classId = warm.id;
  lstrcpynW(kept.name, L"Warm Chain", kPlugInNameChars);
  PlugInTreeNode_NewChild(mine, &kept);
  PlugInTree_Save(tree);
  PlugInTreeNode_Free(tree);
  ASSERT_TRUE(MoveFileW(packages.FileOf(L"Warm Chain").c_str(), packages.FileOf(L"Sunny Chain").c_str()));

  PlugInExplorer* w = OpenManager();
  ASSERT_TRUE(OpenFolder(w, L"Audio"));
  ASSERT_TRUE(OpenFolder(w, L"FX Packages"));
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Mine", L"Sunny Chain"}));
  ASSERT_TRUE(OpenFolder(w, L"Mine"));
  EXPECT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Sunny Chain"}));
  CloseManager();
}

TEST_F(PlugInExplorerTest, TheStorageAnswersOnlyItsOwnInterface) {
  PlugInExplorer* w = OpenManager();
  ASSERT_NE(w, nullptr);
  IUnknown* out = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(w->storage->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&out)), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  IExpStorage* storage = nullptr;
  ASSERT_EQ(w->storage->QueryInterface(IID_IExpStorage, reinterpret_cast<void**>(&storage)), S_OK);
  EXPECT_EQ(static_cast<void*>(storage), static_cast<void*>(w->storage));
  storage->Release();
  ExpStorageRequest unknown{};
  unknown.op = 77;
  EXPECT_EQ(w->storage->Request(&unknown), E_NOTIMPL);
}

// The toolbar's Views button of the control, clicked as the user does.
void PressViews(PlugInExplorer* w, UINT pick) {
  g_explorerPick = pick;
  HWND toolbar = reinterpret_cast<HWND>(SendMessageW(w->explorer, QZEXP_GETCHILD, kExpChildToolbar, 0));
  ASSERT_NE(toolbar, nullptr);
  RECT r{};
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, kExpCmdViews, reinterpret_cast<LPARAM>(&r)));
  PostClick(toolbar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

UINT MenuState(UINT command) {
  for (auto& item : g_explorerMenu)
    if (item.first == command) return item.second;
  return static_cast<UINT>(-1);
}

TEST_F(PlugInExplorerTest, TheViewsMenuShowsTheListInEachViewAndTheNextRunKeepsIt) {
  PlugInExplorer* w = OpenManager();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(OpenFolder(w, L"Audio"));
  const std::vector<std::wstring> items = ItemTexts(w);
  struct Case {
    UINT command;
    int32_t view;
    DWORD style;
  };
  const Case cases[] = {
      {kExpCmdViewLargeIcons, kExpListViewLargeIcons, LVS_ICON},
      {kExpCmdViewSmallIcons, kExpListViewSmallIcons, LVS_SMALLICON},
      {kExpCmdViewDetails, kExpListViewDetails, LVS_REPORT},
      {kExpCmdViewList, kExpListViewList, LVS_LIST},
      {kExpCmdViewLargeIcons, kExpListViewLargeIcons, LVS_ICON},
  };
  int32_t before = kExpListViewList;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PressViews(w, c.command);
    // The menu offered every view with the one shown checked, and the tree view.
    for (const Case& other : cases)
      EXPECT_EQ((MenuState(other.command) & MF_CHECKED) != 0, other.view == before) << other.command;
    EXPECT_NE(MenuState(kExpMenuTreeView), static_cast<UINT>(-1));
    EXPECT_NE(MenuState(kExpCmdSearch), static_cast<UINT>(-1));
    HWND list = ExplorerList(w);
    EXPECT_EQ(SendMessageW(w->explorer, QZEXP_GETLISTVIEW, 0, 0), c.view);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE)) & LVS_TYPEMASK, c.style);
    EXPECT_EQ(ItemTexts(w), items);  // the same entries, shown another way
    before = c.view;
  }
  // Large icons: every image of the storage at the large size, each item with its own.
  ASSERT_TRUE(OpenFolder(w, L"All"));
  SaveWindowShot(host_, L"plugin-manager-large-icons");
  Key(w, VK_BACK);
  HWND list = ExplorerList(w);
  HIMAGELIST large = ListView_GetImageList(list, LVSIL_NORMAL);
  HIMAGELIST small = ListView_GetImageList(list, LVSIL_SMALL);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(large, small);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(large, &cx, &cy);
  EXPECT_EQ(cx, 32);
  EXPECT_EQ(cy, 32);
  EXPECT_EQ(ImageList_GetImageCount(large), ImageList_GetImageCount(small));
  RECT icon{};
  ListView_GetItemRect(list, 0, &icon, LVIR_ICON);
  EXPECT_GE(icon.bottom - icon.top, 32);
  CloseManager();

  w = OpenManager();
  EXPECT_EQ(ItemTexts(w), items);
  EXPECT_EQ(SendMessageW(w->explorer, QZEXP_GETLISTVIEW, 0, 0), kExpListViewLargeIcons);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(ExplorerList(w), GWL_STYLE)) & LVS_TYPEMASK,
            static_cast<DWORD>(LVS_ICON));
}

// The names shown below a node, each once per place it is shown, whose lowered text holds `needle`.
void NamesHolding(PlugInExplorer* w, const PlugInTreeNode* node, const std::wstring& needle,
                  std::vector<std::wstring>* out) {
  for (int i = 0; node->children && i < node->children->count; ++i) {
    const PlugInTreeNode* child = *QzList_Item<PlugInTreeNode*>(node->children, i);
    ExplorerItem* item = PlugInExplorer_MakeItem(w, child);
    if (!item) continue;
    std::wstring lowered = item->name;
    for (wchar_t& ch : lowered) ch = static_cast<wchar_t>(towlower(ch));
    if (lowered.find(needle) != std::wstring::npos) out->push_back(item->name);
    QzExp_FreeItem(item);
    NamesHolding(w, child, needle, out);
  }
}

void TypeInto(HWND edit, const wchar_t* text) {
  PostClick(edit, POINT{4, 4});
  for (const wchar_t* ch = text; *ch; ++ch) PostMessageW(edit, WM_CHAR, *ch, 1);
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  PumpMessages();
}

TEST_F(PlugInExplorerTest, SearchingShowsEveryEntryBelowTheFolderWhoseNameHoldsTheText) {
  PlugInExplorer* w = OpenManager();
  ASSERT_NE(w, nullptr);
  HWND box = reinterpret_cast<HWND>(SendMessageW(w->explorer, QZEXP_GETCHILD, kExpChildSearchBox, 0));
  ASSERT_NE(box, nullptr);
  const std::vector<std::wstring> top = ItemTexts(w);
  // Ctrl+F in the list goes to the box.
  SetFocus(ExplorerList(w));
  PostMessageW(ExplorerList(w), WM_KEYDOWN, VK_CONTROL, 1);
  PumpMessages();
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(ExplorerList(w), WM_KEYDOWN, 'F', 1);
  PumpMessages();
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(GetFocus(), box);

  // Below the top: as many entries as the tree shows below it with such names, in every folder.
  for (const wchar_t* text : {L"ch", L"GAIN", L"fx", L"packages"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
    SetWindowTextW(box, L"");
    TypeInto(box, text);
    std::wstring needle = text;
    for (wchar_t& ch : needle) ch = static_cast<wchar_t>(towlower(ch));
    std::vector<std::wstring> expected;
    NamesHolding(w, w->viewRoot, needle, &expected);
    std::vector<std::wstring> found = ItemTexts(w);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(found, expected);
  }
  SaveWindowShot(host_, L"plugin-manager-search");
  // Nothing holds this.
  SetWindowTextW(box, L"");
  TypeInto(box, L"zzq");
  EXPECT_TRUE(ItemTexts(w).empty());
  // A found folder opens on a double click and the search ends.
  SetWindowTextW(box, L"");
  TypeInto(box, L"track opt");
  ASSERT_EQ(ItemTexts(w), (std::vector<std::wstring>{L"Track Optimized"}));
  ASSERT_TRUE(OpenFolder(w, L"Track Optimized"));
  EXPECT_EQ(GetWindowTextLengthW(box), 0);
  const auto* current = reinterpret_cast<const ExplorerItem*>(SendMessageW(w->explorer, QZEXP_GETCURRENT, 0, 0));
  ASSERT_NE(current, nullptr);
  EXPECT_STREQ(current->name, L"Track Optimized");
  // Escape in the box shows the folder again.
  ToViewRoot(w);
  TypeInto(box, L"echo");
  EXPECT_FALSE(ItemTexts(w).empty());
  PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
  PumpMessages();
  EXPECT_EQ(ItemTexts(w), top);
}

TEST_F(PlugInExplorerTest, AFoundEntryNamesItsOwnFolderAndIsNeitherRenamedNorDeletedWhileFound) {
  BoxCounter boxes;
  boxes.answer = IDYES;
  PlugInExplorer* w = OpenManager();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageW(w->explorer, QZEXP_SEARCH, 0, reinterpret_cast<LPARAM>(L"Echo")), 
            [&] {
              std::vector<std::wstring> names;
              NamesHolding(w, w->viewRoot, L"echo", &names);
              return static_cast<LRESULT>(names.size());
            }());
  ASSERT_TRUE(ClickItem(w, L"Echo"));
  // Its entry names its own folder.
  tQZLIST* files = QzExp_CreateEntryList();
  ASSERT_EQ(SendMessageW(w->explorer, QZEXP_GETSELECTION, 0, reinterpret_cast<LPARAM>(files)), 1);
  const std::wstring path = QzList_Item<QzExplorerEntry>(files, 0)->path;
  QzList_Destroy(files);
  EXPECT_NE(path.find(L"\\"), std::wstring::npos) << testing::PrintToString(path);
  EXPECT_EQ(path.substr(path.size() - 5), L"\\Echo");
  // Delete and rename do nothing while it is shown as found.
  const std::vector<std::wstring> found = ItemTexts(w);
  Key(w, VK_DELETE);
  EXPECT_EQ(boxes.boxes, 0);
  Key(w, VK_F2);
  EXPECT_EQ(ListView_GetEditControl(ExplorerList(w)), nullptr);
  EXPECT_EQ(ItemTexts(w), found);
}

}  // namespace
}  // namespace fx_test
