// The open and import dialogs' page: a numbered still and the files numbered
// after it found, offered and opened as one media; the folders files were last
// opened from listed and gone back to, and the type last chosen kept.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/readers/metamediapath.h"
#include "shell/app/programstate.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/files/filedialog/recentfolders.h"
#include "kernel/base/qzmetric.h"
#include "shell/tests/framefixture.h"

#include <commctrl.h>
#include <commdlg.h>

namespace {

// A 4 x 2 24-bit bitmap of one colour.
std::vector<uint8_t> Bitmap(uint8_t shade) {
  constexpr int kWidth = 4, kHeight = 2, kRow = kWidth * 3;
  std::vector<uint8_t> bmp(54 + kRow * kHeight, shade);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bmp[at], &v, 2); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(6, 0);
  put32(10, 54);
  put32(14, 40);
  put32(18, kWidth);
  put32(22, kHeight);
  put16(26, 1);
  put16(28, 24);
  put32(30, 0);
  put32(34, kRow * kHeight);
  for (int i = 38; i < 54; ++i) bmp[i] = 0;
  return bmp;
}

class FileDialogPageTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    files.Install();
  }
  void TearDown() override {
    App_CurrentProject->mediaList.ReleaseAll();
    MediaList_GetGlobal()->ReleaseAllReaders();
    MediaList_GetGlobal()->Clear();
    files.Restore();
    FrameTest::TearDown();
  }

  std::wstring Write(const wchar_t* name, const std::vector<uint8_t>& bytes) {
    const std::wstring path = TempPath(name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
  }

  // Frames 7 to 9 of "shot", and a text file and a lone still beside them.
  void WriteShots() {
    first = Write(L"shot 0007.bmp", Bitmap(10));
    Write(L"shot 0008.bmp", Bitmap(20));
    Write(L"shot 0009.bmp", Bitmap(30));
    Write(L"notes1.txt", {'h', 'i'});
    Write(L"notes2.txt", {'h', 'o'});
    Write(L"title.bmp", Bitmap(40));
  }

  void AnswerPage(FileDialogKind, const wchar_t* path, FileDialogOpenAs* openAs) override {
    if (!pageInUse) return;
    pageAsked.push_back(path);
    if (askedFrames > 0 && FileDialog_FindImageSequence(path, openAs)) {
      openAs->imageSequence = TRUE;
      openAs->frameCount = askedFrames;
    }
  }
  // The page answers as a user who checks the box and asks for `frames`.
  void UsePage(int frames) {
    askedFrames = frames;
    pageInUse = true;
  }

  framefixture::FileIOManagerScope files;
  std::wstring first;
  std::vector<std::wstring> pageAsked;
  int askedFrames = 0;
  bool pageInUse = false;
};

TEST_F(FileDialogPageTest, ANumberedStillWithANextFileStartsASequence) {
  WriteShots();
  struct Case {
    const wchar_t* name;
    bool found;
    int64_t number;
    int32_t count;
  };
  const Case cases[] = {
      {L"shot 0007.bmp", true, 7, 3}, {L"shot 0008.bmp", true, 8, 2}, {L"shot 0009.bmp", false, 0, 0},
      {L"notes1.txt", false, 0, 0},   {L"title.bmp", false, 0, 0},    {L"shot 0006.bmp", false, 0, 0},
  };
  for (const Case& c : cases) {
    FileDialogOpenAs found{};
    EXPECT_EQ(FileDialog_FindImageSequence((tempFolder + c.name).c_str(), &found), c.found) << c.name;
    EXPECT_EQ(found.firstNumber, c.number) << c.name;
    EXPECT_EQ(found.frameCount, c.count) << c.name;
    EXPECT_EQ(found.numberWidth, c.found ? 4 : 0) << c.name;
    EXPECT_FALSE(found.imageSequence);
  }
  // The pseudo path carries the still in braces, its number, the count and the width.
  FileDialogOpenAs asked{TRUE, 7, 2, 4};
  wchar_t path[MAX_PATH];
  ASSERT_EQ(FileDialog_ImageSequencePath(first.c_str(), asked, path, MAX_PATH), S_OK);
  EXPECT_EQ(std::wstring(path), L"META:\\Image Sequence\\{" + first + L"} (7)[2][4]");
  MetaMediaDescriptor d{};
  ASSERT_EQ(MetaMediaPath_Parse(path, &d), S_OK);
  EXPECT_EQ(d.kind, kMetaMediaImageSequence);
  EXPECT_EQ(std::wstring(d.name), first);
  EXPECT_EQ(d.imageCount, 2);
  // Nothing to name, or a name too long for a media path.
  asked.frameCount = 0;
  EXPECT_EQ(FileDialog_ImageSequencePath(first.c_str(), asked, path, MAX_PATH), E_INVALIDARG);
  asked.frameCount = 2;
  const std::wstring deep = L"C:\\" + std::wstring(250, L'x') + L"\\shot1.bmp";
  EXPECT_TRUE(FAILED(FileDialog_ImageSequencePath(deep.c_str(), asked, path, MAX_PATH)));
}

TEST_F(FileDialogPageTest, ImportAndOpenTakeTheStillAndItsFollowersAsOneMedia) {
  WriteShots();
  g_appPrefs.editing.legacyPathBehavior = 1;  // media opened by File.Open join the untitled project
  QZPROJECT* project = App_CurrentProject;
  struct Case {
    UINT command;
    int frames;  // asked for on the page; 0 leaves the box unchecked
    const wchar_t* expected;
  };
  const Case cases[] = {{CMD_FILE_IMPORT_MEDIA, 0, nullptr},
                        {CMD_FILE_IMPORT_MEDIA, 3, L" (7)[3][4]"},
                        {CMD_FILE_OPEN, 2, L" (7)[2][4]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    UsePage(c.frames);
    project->mediaList.ReleaseAll();
    ASSERT_EQ(project->mediaList.GetCount(), 0);
    chosenPath = first;
    boxes.clear();
    pageAsked.clear();
    EXPECT_EQ(Send(c.command).result, S_OK);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(pageAsked.size(), 1u);
    ASSERT_EQ(project->mediaList.GetCount(), 1);
    const std::wstring path = c.expected ? L"META:\\Image Sequence\\{" + first + L"}" + c.expected : first;
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindByPath(path.c_str(), &media), S_OK) << path;
    EXPECT_EQ(media->streamCount, 1);
  }
}

}  // namespace

namespace {

HWND FindDescendant(HWND parent, const wchar_t* className) {
  struct Search {
    const wchar_t* name;
    HWND found;
  } search{className, nullptr};
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (lstrcmpiW(name, s->name) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindPage(HWND dialog) {
  HWND page = nullptr;
  while ((page = FindWindowExW(dialog, page, L"#32770", nullptr)) != nullptr) {
    if (GetDlgItem(page, kOpenPageSequenceBox)) return page;
  }
  return nullptr;
}

template <typename Test>
bool WaitFor(Test test, int milliseconds = 10000) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    if (test()) return true;
    Sleep(20);
  }
  return test();
}

// What a user does in the real dialog, from another thread: select a file
// in the list, check the box when it can be checked, ask for a last frame
// and press Open. Anything not found cancels the dialog.
struct DialogUser {
  std::wstring select;    // the list item's name
  const wchar_t* last;    // typed into the last-frame field, or null
  bool boxEnabled = false;
  std::wstring firstShown, lastShown;
  std::wstring failure;

  void Run() {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = FindWindowW(L"#32770", L"Import Media")) != nullptr; })) {
      failure = L"no dialog";
      return;
    }
    HWND page = nullptr, list = nullptr;
    int index = -1;
    const bool ready = WaitFor([&] {
      page = FindPage(dialog);
      list = FindDescendant(dialog, L"SysListView32");
      if (!page || !list) return false;
      LVFINDINFOW find{LVFI_PARTIAL | LVFI_STRING, select.c_str()};
      index = static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
      return index >= 0;
    });
    if (!ready) {
      failure = page ? (list ? L"no list item" : L"no list") : L"no page";
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    HWND box = GetDlgItem(page, kOpenPageSequenceBox);
    boxEnabled = WaitFor([&] { return IsWindowEnabled(box) != FALSE; }, last ? 5000 : 500);
    wchar_t text[32] = {};
    GetDlgItemTextW(page, kOpenPageFirstFrame, text, 32);
    firstShown = text;
    GetDlgItemTextW(page, kOpenPageLastFrame, text, 32);
    lastShown = text;
    if (boxEnabled && last) {
      SendMessageW(box, BM_CLICK, 0, 0);
      SetDlgItemTextW(page, kOpenPageLastFrame, last);
    }
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }
};

}  // namespace

TEST_F(FileDialogPageTest, TheRealDialogOffersASelectedStillsSequence) {
  WriteShots();
  IFileDialogAnswers* answers = FileDialog_InstallAnswers(nullptr);
  struct Case {
    const wchar_t* select;
    const wchar_t* last;
    bool enabled;
    BOOL sequence;
    int32_t frames;
  };
  const Case cases[] = {
      {L"shot 0007", L"8", true, TRUE, 2},   // two of the three frames
      {L"shot 0007", L"12", true, TRUE, 3},  // past the files found: all three
      {L"title", nullptr, false, FALSE, 0},  // a still without followers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    DialogUser user{c.select, c.last};
    HANDLE thread = CreateThread(
        nullptr, 0, [](void* data) -> DWORD {
          static_cast<DialogUser*>(data)->Run();
          return 0;
        },
        &user, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    std::vector<wchar_t> chosen(4096, 0);
    FileDialogOpenAs openAs{};
    const HRESULT hr = FileDialog_ChooseWithPage(frame, FILEDIALOG_IMPORT_MEDIA, tempFolder.c_str(), chosen.data(),
                                                 static_cast<int>(chosen.size()), &openAs);
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
    ASSERT_TRUE(user.failure.empty()) << std::string(user.failure.begin(), user.failure.end());
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(user.boxEnabled, c.enabled);
    const std::vector<std::wstring> paths = FileDialog_SplitSelection(chosen.data(), static_cast<int>(chosen.size()));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_NE(paths[0].find(c.select), std::wstring::npos);
    EXPECT_EQ(openAs.imageSequence, c.sequence);
    EXPECT_EQ(openAs.frameCount, c.frames);
    if (c.enabled) {
      EXPECT_EQ(user.firstShown, L"7");
      EXPECT_EQ(user.lastShown, L"9");
      EXPECT_EQ(openAs.firstNumber, 7);
      EXPECT_EQ(openAs.numberWidth, 4);
    } else {
      EXPECT_TRUE(user.firstShown.empty());
    }
  }
  FileDialog_InstallAnswers(answers);
}

// ---- The folders files were last opened from, and the type last chosen ----

namespace {

// The test's own settings key in place of the program's application key.
struct OwnSettings {
  static constexpr wchar_t kProduct[] = L"Tavro Dialog Test";
  static constexpr DWORD kVersion = 0x01000000;
  HQZMETRIC key = nullptr, saved = nullptr;
  OwnSettings() {
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    QzMetric_Open(kProduct, kVersion, nullptr, &key);
    saved = g_appState.applicationKey;
    g_appState.applicationKey = key;
  }
  ~OwnSettings() {
    g_appState.applicationKey = saved;
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  // A stored number of a section of the key, or -1.
  int32_t Stored(const wchar_t* section, int id) const {
    HQZMETRIC sub = nullptr;
    if (FAILED(QzMetric_OpenSubKey(key, section, &sub))) return -1;
    int32_t value = -1;
    QzGetMetricEx(sub, id, &value, -1, INT32_MIN, INT32_MAX);
    QzMetric_Close(sub);
    return value;
  }
  void Store(const wchar_t* section, int id, int32_t value) const {
    HQZMETRIC sub = nullptr;
    if (FAILED(QzMetric_OpenSubKey(key, section, &sub))) return;
    QzSetMetric(sub, id, value);
    QzMetric_Close(sub);
  }
};

constexpr int kTypeCombo = 0x470, kNameCombo = 0x47C, kNameEdit = 0x480;

HWND NameField(HWND dialog) {
  HWND name = GetDlgItem(dialog, kNameCombo);
  return name ? name : GetDlgItem(dialog, kNameEdit);
}

std::wstring TextOf(HWND window) {
  wchar_t text[MAX_PATH] = {};
  GetWindowTextW(window, text, MAX_PATH);
  return text;
}

std::wstring FolderOf(HWND dialog) {
  wchar_t folder[MAX_PATH] = {};
  SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  return folder;
}

std::wstring WithoutSlash(std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

// A user of the Import Media dialog, from another thread: notes the type and
// the recent folders it starts with, picks a type (`type` >= 0), types a
// name, picks a recent folder (`recent` >= 0; the dialog must go there and
// keep the name) and presses Open. Anything not found cancels the dialog.
struct FolderUser {
  int type = -1;
  std::wstring name;
  int recent = -1;
  int typeShown = -1;
  std::vector<std::wstring> recentShown;
  std::wstring folderAfterJump, nameAfterJump;
  std::wstring failure;

  void Run() {
    HWND dialog = nullptr, page = nullptr, types = nullptr;
    if (!WaitFor([&] {
          dialog = FindWindowW(L"#32770", L"Import Media");
          page = dialog ? FindPage(dialog) : nullptr;
          types = dialog ? GetDlgItem(dialog, kTypeCombo) : nullptr;
          return page && types && NameField(dialog) && !FolderOf(dialog).empty();
        })) {
      failure = dialog ? L"no page" : L"no dialog";
      if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    typeShown = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
    HWND combo = GetDlgItem(page, kOpenPageRecentFolders);
    const int listed = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < listed; ++i) {
      wchar_t text[MAX_PATH] = {};
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      recentShown.push_back(text);
    }
    if (type >= 0) {
      SendMessageW(types, CB_SETCURSEL, type, 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTypeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTypeCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
    }
    SetWindowTextW(NameField(dialog), name.c_str());
    if (recent >= 0) {
      if (recent >= listed) {
        failure = L"the recent folder is not listed";
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      const std::wstring before = FolderOf(dialog);
      SendMessageW(combo, CB_SETCURSEL, recent, 0);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(kOpenPageRecentFolders, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
      WaitFor([&] { return FolderOf(dialog) != before && TextOf(NameField(dialog)) == name; }, 5000);
      folderAfterJump = FolderOf(dialog);
      nameAfterJump = TextOf(NameField(dialog));
      if (nameAfterJump != name) {
        failure = L"the typed name was not kept";
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
    }
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }

  // The dialog is modal on the test's thread: one still open once the user is
  // done (it came up after the wait, or a box answered the last press) would
  // hold the test for good, so it is cancelled and named as a failure.
  void CloseWhatIsLeft() {
    const auto shown = [] { return FindWindowW(L"#32770", L"Import Media"); };
    if (failure == L"no dialog") {
      // A dialog slower than the wait is still to come: it is cancelled once up.
      if (!WaitFor([&] { return shown() != nullptr; }, 60000)) return;
    } else if (WaitFor([&] { return shown() == nullptr; }, 30000)) {
      return;
    }
    if (failure.empty()) failure = L"the dialog stayed open";
    for (int tries = 0; tries < 50; ++tries) {
      HWND dialog = shown();
      if (!dialog) return;
      EnumThreadWindows(
          GetWindowThreadProcessId(dialog, nullptr),
          [](HWND window, LPARAM keep) -> BOOL {
            wchar_t kind[16] = {};
            GetClassNameW(window, kind, 16);
            // Only a box over the dialog: the test's own windows stay.
            if (window != reinterpret_cast<HWND>(keep) && IsWindowVisible(window) && wcscmp(kind, L"#32770") == 0)
              PostMessageW(window, WM_CLOSE, 0, 0);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(dialog));
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      Sleep(200);
    }
  }
};

}  // namespace

TEST_F(FileDialogPageTest, RecentFoldersMoveToTheTopAndTheOldestDropsOut) {
  OwnSettings settings;
  settings.Store(kOpenRecentFolders, 100, 3);  // three kept
  struct Case {
    const wchar_t* added;
    std::vector<std::wstring> after;
  };
  const Case cases[] = {
      {L"C:\\a", {L"C:\\a"}},
      {L"C:\\b", {L"C:\\b", L"C:\\a"}},
      {L"C:\\B", {L"C:\\B", L"C:\\a"}},  // the same folder in other letters
      {L"C:\\a", {L"C:\\a", L"C:\\B"}},
      {L"C:\\c", {L"C:\\c", L"C:\\a", L"C:\\B"}},
      {L"C:\\d", {L"C:\\d", L"C:\\c", L"C:\\a"}},  // full: the oldest drops out
      {L"C:\\a", {L"C:\\a", L"C:\\d", L"C:\\c"}},
      {L"C:\\a", {L"C:\\a", L"C:\\d", L"C:\\c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecentFolders_Add(kOpenRecentFolders, c.added), S_OK);
    EXPECT_EQ(RecentFolders_Read(kOpenRecentFolders), c.after) << "after " << std::string(c.added, c.added + wcslen(c.added));
  }
  EXPECT_EQ(RecentFolders_Add(kOpenRecentFolders, L""), E_INVALIDARG);
}

TEST_F(FileDialogPageTest, TheRealDialogKeepsItsTypeAndGoesBackToARecentFolder) {
  OwnSettings settings;
  WriteShots();
  const std::wstring other = tempFolder + L"other";
  CreateDirectoryW(other.c_str(), nullptr);
  IFileDialogAnswers* answers = FileDialog_InstallAnswers(nullptr);
  const auto run = [&](FolderUser& user, const std::wstring& start) {
    HANDLE thread = CreateThread(
        nullptr, 0, [](void* data) -> DWORD {
          static_cast<FolderUser*>(data)->Run();
          static_cast<FolderUser*>(data)->CloseWhatIsLeft();
          return 0;
        },
        &user, 0, nullptr);
    std::vector<wchar_t> chosen(4096, 0);
    FileDialogOpenAs openAs{};
    const HRESULT hr = FileDialog_ChooseWithPage(frame, FILEDIALOG_IMPORT_MEDIA, start.c_str(), chosen.data(),
                                                 static_cast<int>(chosen.size()), &openAs);
    WaitForSingleObject(thread, 120000);
    CloseHandle(thread);
    EXPECT_TRUE(user.failure.empty()) << std::string(user.failure.begin(), user.failure.end());
    const std::vector<std::wstring> paths = FileDialog_SplitSelection(chosen.data(), static_cast<int>(chosen.size()));
    return hr == S_OK && paths.size() == 1 ? paths[0] : std::wstring();
  };
  // The first time: no recent folders (the type shown is the one last chosen
  // in this process, the suggested one in a fresh run); the user picks the
  // first type and opens a still from the test's folder.
  FolderUser first{0, L"title.bmp"};
  EXPECT_EQ(run(first, tempFolder), tempFolder + L"title.bmp");
  EXPECT_TRUE(first.recentShown.empty());
  EXPECT_EQ(RecentFolders_Read(kOpenRecentFolders), std::vector<std::wstring>{WithoutSlash(tempFolder)});
  // Started in another folder: the type chosen before, the test's folder listed;
  // chosen from the list, the dialog goes back there keeping the typed name.
  FolderUser second{-1, L"shot 0008.bmp", 0};
  EXPECT_EQ(run(second, other), tempFolder + L"shot 0008.bmp");
  EXPECT_EQ(second.typeShown, 0);
  EXPECT_EQ(second.recentShown, std::vector<std::wstring>{WithoutSlash(tempFolder)});
  EXPECT_EQ(WithoutSlash(second.folderAfterJump), WithoutSlash(tempFolder));
  EXPECT_EQ(second.nameAfterJump, L"shot 0008.bmp");
  EXPECT_EQ(RecentFolders_Read(kOpenRecentFolders), std::vector<std::wstring>{WithoutSlash(tempFolder)});
  FileDialog_InstallAnswers(answers);
  RemoveDirectoryW(other.c_str());
}
