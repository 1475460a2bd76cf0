// The explorer control's file-system storage against the file system itself:
// listing order and details, the drive roots, renames that refuse bad and
// taken names, new folders, moves and copies that never overwrite, deleting,
// files dropped from elsewhere and the favourites kept in the settings store.
#include "kernel/ui/qzexpstoragefs.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "kernel/tests/fakeerrorbox.h"

namespace {

class ExpStorageFSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    root = std::wstring(temp) + L"expfs-" + std::to_wstring(GetCurrentProcessId());
    RemoveTree();
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_EQ(GetCExpStorageFS(&storage), S_OK);
    QzErrorHandler_InstallBox(&box);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(nullptr);
    if (storage) EXPECT_EQ(storage->Release(), 0u);
    RemoveTree();
  }
  void RemoveTree() {
    std::wstring from = root;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationW(&op);
  }
  std::wstring At(const wchar_t* name) const { return root + L"\\" + name; }
  void Write(const wchar_t* name, const std::string& bytes) {
    HANDLE h = CreateFileW(At(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
  }
  std::string Read(const wchar_t* name) {
    HANDLE h = CreateFileW(At(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char bytes[256] = {};
    DWORD got = 0;
    ReadFile(h, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(h);
    return std::string(bytes, got);
  }
  bool Exists(const wchar_t* name) { return GetFileAttributesW(At(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  // The items of a folder (a file path), as the control asks for them.
  tQZLIST* List(const std::wstring& folder) {
    tQZLIST* items = QzExp_CreateItemList();
    ExpLocation location{kExpLocFolder};
    ExplorerItem* parent = QzExp_AllocItem(kExpItemFolder, 0, &location, L"x");
    ExpStorageRequest request{};
    request.op = kExpOpList;
    request.items = items;
    request.parent = parent;
    request.text1 = folder.c_str();
    EXPECT_EQ(storage->Request(&request), S_OK);
    QzExp_FreeItem(parent);
    return items;
  }
  std::vector<std::wstring> Names(const std::wstring& folder) {
    tQZLIST* items = List(folder);
    std::vector<std::wstring> names;
    for (int i = 0; i < items->count; ++i) names.push_back((*QzList_Item<ExplorerItem*>(items, i))->name);
    QzExp_FreeItemList(items);
    return names;
  }

  std::wstring root;
  IExpStorage* storage = nullptr;
  std::vector<std::wstring> shown;
  FakeErrorBox box{[this](HWND, const wchar_t*, const wchar_t* text, UINT) {
    shown.push_back(text);
    return IDOK;
  }};
};

TEST_F(ExpStorageFSTest, ListsFoldersFirstInNumberOrderWithDetailsAndTheDrivesAsRoots) {
  for (const wchar_t* f : {L"b", L"a10", L"a9"}) ASSERT_TRUE(CreateDirectoryW(At(f).c_str(), nullptr));
  Write(L"z.wav", "12345");
  Write(L"x10.txt", "");
  Write(L"x2.txt", "");
  Write(L"secret.txt", "");
  SetFileAttributesW(At(L"secret.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(Names(root), (std::vector<std::wstring>{L"a9", L"a10", L"b", L"x2.txt", L"x10.txt", L"z.wav"}));

  tQZLIST* items = List(root);
  ASSERT_EQ(items->count, 6);
  const ExplorerItem* folder = *QzList_Item<ExplorerItem*>(items, 0);
  const ExplorerItem* wav = *QzList_Item<ExplorerItem*>(items, 5);
  EXPECT_EQ(folder->flags & kExpItemFolder, kExpItemFolder);
  EXPECT_EQ(static_cast<const ExpLocation*>(folder->node)->kind, kExpLocFolder);
  EXPECT_EQ(wav->flags & kExpItemFolder, 0u);
  EXPECT_EQ(wav->size, 5u);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(At(L"z.wav").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&wav->modified, &data.ftLastWriteTime), 0);
  QzExp_FreeItemList(items);

  // The roots are the drives, named without their backslash and shown as their root folders.
  tQZLIST* drives = QzExp_CreateItemList();
  ExpStorageRequest request{};
  request.op = kExpOpList;
  request.items = drives;
  ASSERT_EQ(storage->Request(&request), S_OK);
  bool found = false;
  for (int i = 0; i < drives->count; ++i) {
    const ExplorerItem* d = *QzList_Item<ExplorerItem*>(drives, i);
    EXPECT_EQ(d->flags & (kExpItemNoDelete | kExpItemNoRename), kExpItemNoDelete | kExpItemNoRename);
    found = found || _wcsnicmp(d->name, root.c_str(), 2) == 0;
  }
  EXPECT_TRUE(found) << "the temporary folder's drive is a root";
  QzExp_FreeItemList(drives);
  wchar_t shownPath[MAX_PATH] = {};
  struct Case {
    const wchar_t* control;
    const wchar_t* file;
  } cases[] = {{L"C:", L"C:\\"}, {L"C:\\Music", L"C:\\Music"}, {L"D:\\a\\b.wav", L"D:\\a\\b.wav"}};
  for (const Case& c : cases) {
    ExpStorageRequest copy{};
    copy.op = kExpOpCopyText;
    copy.text1 = c.control;
    copy.text2 = shownPath;
    copy.text2Chars = MAX_PATH;
    ASSERT_EQ(storage->Request(&copy), S_OK);
    EXPECT_STREQ(shownPath, c.file);
  }
}

TEST_F(ExpStorageFSTest, RenameRefusesBadAndTakenNamesAndNewFoldersCountUp) {
  Write(L"a.wav", "a");
  Write(L"taken.wav", "t");
  struct Case {
    const wchar_t* from;
    const wchar_t* to;
    bool renamed;
    const wchar_t* present;
  } cases[] = {
      {L"a.wav", L"b:c.wav", false, L"a.wav"},     {L"a.wav", L"   ", false, L"a.wav"},
      {L"a.wav", L"taken.wav", false, L"a.wav"},   {L"a.wav", L"TAKEN.WAV", false, L"a.wav"},
      {L"a.wav", L"sub\\b.wav", true, L"b.wav"},   {L"b.wav", L"B.wav", true, L"B.wav"},
  };
  for (const Case& c : cases) {
    wchar_t name[MAX_PATH] = {};
    lstrcpynW(name, c.to, MAX_PATH);
    const std::wstring old = At(c.from);
    ExpStorageRequest request{};
    request.op = kExpOpRename;
    request.text1 = old.c_str();
    request.text2 = name;
    request.text2Chars = MAX_PATH;
    storage->Request(&request);
    EXPECT_EQ(request.result != 0, c.renamed) << testing::PrintToString(std::wstring(c.to));
    EXPECT_TRUE(Exists(c.present)) << testing::PrintToString(std::wstring(c.to));
  }
  EXPECT_EQ(Read(L"taken.wav"), "t");

  std::vector<std::wstring> made;
  for (int i = 0; i < 3; ++i) {
    tQZLIST* items = QzExp_CreateItemList();
    ExpStorageRequest request{};
    request.op = kExpOpNewFolder;
    request.text1 = root.c_str();
    request.items = items;
    ASSERT_EQ(storage->Request(&request), S_OK);
    ASSERT_EQ(items->count, 1);
    made.push_back((*QzList_Item<ExplorerItem*>(items, 0))->name);
    QzExp_FreeItemList(items);
  }
  EXPECT_EQ(made, (std::vector<std::wstring>{L"New Folder", L"New Folder (2)", L"New Folder (3)"}));
  EXPECT_TRUE(Exists(L"New Folder (3)"));
}

TEST_F(ExpStorageFSTest, MovesAndCopiesNeverOverwriteAndAFolderNeverGoesIntoItself) {
  ASSERT_TRUE(CreateDirectoryW(At(L"dest").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(At(L"sub").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(At(L"sub\\inner").c_str(), nullptr));
  Write(L"a.txt", "new");
  Write(L"b.txt", "b");
  Write(L"dest\\a.txt", "old");
  tQZLIST* items = List(root);  // a.txt, b.txt, dest, sub: folders first
  const std::wstring dest = At(L"dest");
  std::vector<wchar_t> destination(dest.begin(), dest.end());
  destination.push_back(0);
  ExpLocation folder{kExpLocFolder};
  ExplorerItem* target = QzExp_AllocItem(kExpItemFolder, 0, &folder, L"dest");
  // Only the two files move.
  tQZLIST* files = QzExp_CreateItemList();
  for (int i = 0; i < items->count; ++i) {
    ExplorerItem* item = *QzList_Item<ExplorerItem*>(items, i);
    if (item->flags & kExpItemFolder) continue;
    ExplorerItem* copy = QzExp_CopyItem(item);
    QzList_InsertList(files, files->count, &copy, 1);
  }
  ExpStorageRequest move{};
  move.op = kExpOpMove;
  move.items = files;
  move.parent = target;
  move.text1 = root.c_str();
  move.text2 = destination.data();
  move.window = GetDesktopWindow();
  EXPECT_EQ(storage->Request(&move), S_OK);
  EXPECT_EQ(Read(L"dest\\a.txt"), "old");
  EXPECT_EQ(Read(L"a.txt"), "new") << "the taken name stays where it was";
  EXPECT_EQ(Read(L"dest\\b.txt"), "b");
  EXPECT_FALSE(Exists(L"b.txt"));
  EXPECT_EQ(shown.size(), 1u) << "one message names the items left behind";
  QzExp_FreeItemList(files);

  // A folder may not move into a folder of its own.
  tQZLIST* sub = QzExp_CreateItemList();
  ExplorerItem* subItem = QzExp_AllocItem(kExpItemFolder, 0, &folder, L"sub");
  QzList_InsertList(sub, 0, &subItem, 1);
  const std::wstring inner = At(L"sub\\inner");
  std::vector<wchar_t> innerPath(inner.begin(), inner.end());
  innerPath.push_back(0);
  ExpStorageRequest may{};
  may.op = kExpOpCanMove;
  may.items = sub;
  may.parent = target;
  may.text1 = root.c_str();
  may.text2 = innerPath.data();
  ASSERT_EQ(storage->Request(&may), S_OK);
  EXPECT_EQ(may.result, 0);
  may.text2 = destination.data();
  ASSERT_EQ(storage->Request(&may), S_OK);
  EXPECT_EQ(may.result, 1);

  // Files dropped from elsewhere are copied; a copy into their own folder gets a new name.
  tQZLIST* dropped = QzExp_CreateEntryList();
  QzExplorerEntry entry{};
  lstrcpynW(entry.path, At(L"a.txt").c_str(), MAX_PATH);
  QzList_InsertList(dropped, 0, &entry, 1);
  ExpStorageRequest drop{};
  drop.op = kExpOpDropFiles;
  drop.files = dropped;
  const std::wstring sub2 = At(L"sub");
  drop.text1 = sub2.c_str();
  EXPECT_EQ(storage->Request(&drop), S_OK);
  EXPECT_EQ(Read(L"sub\\a.txt"), "new");
  EXPECT_EQ(Read(L"a.txt"), "new");
  drop.text1 = root.c_str();
  EXPECT_EQ(storage->Request(&drop), S_OK);
  EXPECT_EQ(Names(root).size(), 4u) << "a copy under a new name beside the original";
  QzList_Destroy(dropped);

  // Deleting the selected items.
  ExpStorageRequest remove{};
  remove.op = kExpOpDelete;
  remove.index = -1;
  remove.items = items;
  remove.text1 = root.c_str();
  tQZLIST* selection = nullptr;
  ASSERT_EQ(QzList_CreateEx(&selection, sizeof(int32_t), 4, 4, 0), S_OK);
  const int32_t first = 0;  // "dest"
  QzList_InsertList(selection, 0, &first, 1);
  remove.selection = selection;
  EXPECT_EQ(storage->Request(&remove), S_OK);
  EXPECT_FALSE(Exists(L"dest"));
  QzList_Destroy(selection);
  QzExp_FreeItemList(sub);
  QzExp_FreeItem(target);
  QzExp_FreeItemList(items);
}

TEST_F(ExpStorageFSTest, FavouritesAreAdoptedGivenBackAndKeptInTheSettingsStore) {
  ExpLocation folder{kExpLocFolder}, file{kExpLocFile};
  struct Case {
    uint32_t flags;
    const ExpLocation* location;
    bool may;
  } cases[] = {{kExpItemFolder, &folder, true}, {0, &file, false}, {kExpItemFolder, nullptr, false}};
  for (const Case& c : cases) {
    ExpStorageRequest may{};
    may.op = kExpOpCanBeFavorite;
    may.itemFlags = c.flags;
    may.location = c.location;
    ASSERT_EQ(storage->Request(&may), S_OK);
    EXPECT_EQ(may.result != 0, c.may);
  }
  for (const wchar_t* path : {L"C:\\Music", L"C:\\Video", L"c:\\music"}) {
    ExpStorageRequest add{};
    add.op = kExpOpAddFavorite;
    add.text1 = path;
    ASSERT_EQ(storage->Request(&add), S_OK);
  }
  tQZLIST* favorites = QzExp_CreatePathList();
  ExpStorageRequest get{};
  get.op = kExpOpGetFavorites;
  get.files = favorites;
  ASSERT_EQ(storage->Request(&get), S_OK);
  ASSERT_EQ(favorites->count, 2) << "a folder is a favourite once";

  HQZMETRIC settings = nullptr;
  QzMetric_DeleteUserMetrics(L"Tavro Explorer Storage Tests", 1);
  ASSERT_EQ(QzMetric_Open(L"Tavro Explorer Storage Tests", 1, L"Explorer", &settings), S_OK);
  tQZLIST* none = nullptr;
  ASSERT_TRUE(SUCCEEDED(QzExplorer_GetMyFavorites(settings, 1103, L"C:\\Media", &none)));
  ASSERT_EQ(none->count, 1) << "without a stored list the folder given is the favourite";
  EXPECT_STREQ(QzList_Item<QzExpPath>(none, 0)->path, L"C:\\Media");
  QzList_Destroy(none);
  ASSERT_EQ(QzExplorer_SaveMyFavorites(settings, 1103, favorites), S_OK);
  tQZLIST* back = nullptr;
  ASSERT_EQ(QzExplorer_GetMyFavorites(settings, 1103, L"C:\\Media", &back), S_OK);
  ASSERT_EQ(back->count, 2);
  EXPECT_STREQ(QzList_Item<QzExpPath>(back, 0)->path, L"C:\\Music");
  EXPECT_STREQ(QzList_Item<QzExpPath>(back, 1)->path, L"C:\\Video");
  QzMetric_Close(settings);
  QzMetric_DeleteUserMetrics(L"Tavro Explorer Storage Tests", 1);

  // The block stops at the last string that fits whole.
  struct Fit {
    DWORD capacity;
    DWORD written;
  } fits[] = {{0, 0}, {17, 0}, {18, 18}, {35, 18}, {36, 36}, {2048, 36}};  // 9 characters a folder
  for (const Fit& f : fits) {
    uint8_t block[2048];
    EXPECT_EQ(QzExp_WritePathBlock(back, block, f.capacity), f.written) << f.capacity;
  }
  QzList_Destroy(back);
  ExpStorageRequest set{};
  set.op = kExpOpSetFavorites;
  set.files = QzExp_CreatePathList();
  ASSERT_EQ(storage->Request(&set), S_OK);
  QzList_Destroy(set.files);
  QzList_Destroy(favorites);
  favorites = QzExp_CreatePathList();
  get.files = favorites;
  ASSERT_EQ(storage->Request(&get), S_OK);
  EXPECT_EQ(favorites->count, 0) << "an empty list adopted leaves no favourite";
  QzList_Destroy(favorites);

  IUnknown* unknown = nullptr;
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(storage->QueryInterface(IID_IExpStorage, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(storage->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
