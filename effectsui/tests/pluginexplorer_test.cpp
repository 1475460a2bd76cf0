// The plug-in explorer as a user drives it: the Plug-In Manager browsing the
// tree with double-clicks, its menus and keys making, renaming and deleting
// folders and packages, entries dragged between folders; what it changed is
// in the stored tree at the next start.
#include <functional>

#include "effectsui/plugintree/plugindrag.h"
#include "effectsui/plugintree/pluginexpfs.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/plugintreefixture.h"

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

// Drags run by the test: the data object goes to the test's targets.
std::function<void(IDataObject*)> g_dragTo;
HRESULT RunDrag(IDataObject* data, IDropSource*, DWORD, DWORD* effect) {
  if (g_dragTo) g_dragTo(data);
  *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}

class PlugInExplorerTest : public PlugInTreeTest {
 protected:
  void SetUp() override {
    PlugInTreeTest::SetUp();
    PlugInExplorer_SetMenuTracker(PickExplorerMenu);
    PlugInExplorer_SetDragRunner(RunDrag);
  }
  void TearDown() override {
    CloseManager();
    PlugInExplorer_SetDragRunner(nullptr);
    PlugInExplorer_SetMenuTracker(nullptr);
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
  taken.classId = FxPackage_IdForName(L"Cold Chain");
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

}  // namespace
}  // namespace fx_test
