/*
 * Checks what the framework's skin manager adds: telling an application's windows about a skin
 * change, and showing the errors of a failed load in a box. The first test links real windows by
 * ownership and records which of them receive WM_WININICHANGE. The load tests write a small skin
 * folder and swap the error box for one that keeps its texts, so nothing waits for a user. The
 * application object has to exist before the manager is used in the tests that depend on its main
 * window or its preferences.
 */
#include "skins/frameworkskinmanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/application.h"
#include "framework/errorlog.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"

namespace {

// Global because the window procedure has no other way to hand its findings to the test. A window
// may appear more than once, so the tests ask only whether it is present.
std::vector<HWND> gNotified;

LRESULT CALLBACK NotedProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_WININICHANGE) gNotified.push_back(w);
  return DefWindowProcW(w, m, wp, lp);
}

HWND MakeTopLevel(HWND owner) {
  // Registered on the first call only; a second registration of the same name would fail.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &NotedProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroSkinChangeTestWindow";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  // A popup given an owner stays a top-level window, so the owner link is what the broadcast has
  // to follow.
  return CreateWindowExW(0, L"TavroSkinChangeTestWindow", L"", WS_POPUP, 0, 0, 10, 10, owner, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

bool Has(HWND w) { return std::find(gNotified.begin(), gNotified.end(), w) != gNotified.end(); }

TEST(FrameworkSkinManager, SkinChangeReachesOwnedWindowsOnly) {
  CQzApp app;
  CQzWSkynManagerFramework manager;
  HWND main = MakeTopLevel(nullptr);
  HWND tool = MakeTopLevel(main);
  // Owned by the tool window, so it is reached only if ownership is followed through more than one
  // step.
  HWND nested = MakeTopLevel(tool);
  HWND stranger = MakeTopLevel(nullptr);
  gNotified.clear();
  EXPECT_EQ(0, manager.BroadcastSkinChange(TRUE));  // no main window yet
  EXPECT_TRUE(gNotified.empty());
  app.SetMainWnd(main);
  EXPECT_EQ(0, manager.BroadcastSkinChange(FALSE));  // not a broadcast
  EXPECT_TRUE(gNotified.empty());
  EXPECT_NE(0, manager.BroadcastSkinChange(TRUE));
  EXPECT_TRUE(Has(main));
  EXPECT_TRUE(Has(tool));
  EXPECT_TRUE(Has(nested));
  EXPECT_FALSE(Has(stranger));
  // Owned windows come before their owners: destroying an owner destroys its windows too and would
  // leave dead handles in the list.
  for (HWND w : {nested, tool, main, stranger}) DestroyWindow(w);
}

TEST(FrameworkSkinManager, StartsWithoutApplicationElementsAndKeepsSystemMetrics) {
  CQzWSkynManagerFramework manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  lstrcpyW(start.skinFolder, L"skins");
  ASSERT_EQ(S_OK, manager.Init(&start));
  // With no application elements the metric is the system's own height of a horizontal scroll bar.
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), manager.GetMetric(1178));
  EXPECT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  manager.Cleanup();
}

struct ShowErrorsPrefs : IQzFrameworkPrefSet {
  void SetSaveFlag(bool) override {}
  bool GetSaveFlag() const override { return false; }
  HRESULT Init() override { return S_OK; }
  HRESULT Load() override { return S_OK; }
  HRESULT Save() override { return S_OK; }
  void Free() override {}
  BOOL PassOnException() const override { return FALSE; }
  BOOL EnableXPThemes() const override { return FALSE; }
  BOOL ShowSkynLoadErrors() const override { return show; }
  // Static, so the test can switch it without getting hold of the object that the application
  // creates.
  static inline BOOL show = TRUE;
};

struct ShowErrorsApp : CQzApp {
  IQzFrameworkPrefSet* CreateFrameworkPrefs() override { return new ShowErrorsPrefs(); }
};

// Keeps the texts of the error boxes.
struct TextBoxes final : IQzErrorBox {
  // Answers OK at once, as a real box would stop the test.
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    texts.push_back(text);
    return IDOK;
  }
  std::vector<std::wstring> texts;
};

TEST(FrameworkSkinManager, LoadErrorsAreShownWhenAskedForOrWhenTheSkinDoesNotLoadAndNotCollectedByTheCaller) {
  ShowErrorsApp app;
  CQzExecInfo d;
  lstrcpyW(d.productName, L"Tavro Skin Test");
  d.version = 0x0A000000;
  d.frameworkFlags = 0;
  ASSERT_EQ(S_OK, app.Init(GetModuleHandleW(nullptr), nullptr, &d));
  TextBoxes errorBoxes;
  const std::vector<std::wstring>& boxes = errorBoxes.texts;
  QzErrorHandler_InstallBox(&errorBoxes);
  CQzWSkynManagerFramework manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  ASSERT_EQ(S_OK, manager.Init(&start));
  const std::wstring folder = std::wstring(manager.SkinsFolder()) + L"framework-test-skin";
  CreateDirectoryW(manager.SkinsFolder(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  {
    // A skin whose description sets nothing.
    HANDLE f = CreateFileW((folder + L"\\Skyns.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    // 8 is the length of the text without its terminating zero.
    WriteFile(f, "<Skyns/>", 8, &written, nullptr);
    CloseHandle(f);
  }
  EXPECT_EQ(S_OK, manager.LoadSkin(L"framework-test-skin", nullptr));  // no entries: no box
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(QZSKYN_E_NOSKIN, manager.LoadSkin(L"no such skin.zip", nullptr));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::wstring::npos, boxes[0].find(L"Specified skin file or folder is invalid"));
  EXPECT_EQ(L"framework-test-skin", manager.CurrentSkinName());  // the skin in use stays
  CQzErrorLog own;
  ASSERT_EQ(S_OK, own.Init());
  // The same failure as before, but with a log passed in: the entry goes there and the number of
  // boxes stays at 1.
  EXPECT_EQ(QZSKYN_E_NOSKIN, manager.LoadSkin(L"no such skin.zip", &own));
  EXPECT_EQ(1u, boxes.size());  // the caller collects its errors itself
  EXPECT_EQ(1, own.Count(QZERRORLOG_ALL));
  own.Term();

  // The log switched off: a description's mistakes show nothing, a skin that cannot be loaded still shows why.
  ShowErrorsPrefs::show = FALSE;
  {
    HANDLE f = CreateFileW((folder + L"\\Skyns.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    const char text[] = "<Skyns><BOGUS/></Skyns>";
    DWORD written = 0;
    // sizeof counts the terminating zero, which must not end up in the file.
    WriteFile(f, text, sizeof text - 1, &written, nullptr);
    CloseHandle(f);
  }
  // An unknown element is only a mistake in the description, and the skin still loads.
  EXPECT_EQ(S_OK, manager.LoadSkin(L"framework-test-skin", nullptr));
  EXPECT_EQ(1u, boxes.size()) << "a mistake is not shown with the log off";
  EXPECT_EQ(QZSKYN_E_NOSKIN, manager.LoadSkin(L"no such skin.zip", nullptr));
  ASSERT_EQ(2u, boxes.size()) << "a skin that does not load is";
  EXPECT_NE(std::wstring::npos, boxes[1].find(L"Specified skin file or folder is invalid"));
  // The static value outlives this test, so it is set back for whatever runs next.
  ShowErrorsPrefs::show = TRUE;

  manager.Cleanup();
  // The folder can be removed only once it is empty.
  DeleteFileW((folder + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(folder.c_str());
  // errorBoxes is a local, so the handler must let go of it before the test ends.
  QzErrorHandler_InstallBox(nullptr);
  app.Exit();
}

}  // namespace
