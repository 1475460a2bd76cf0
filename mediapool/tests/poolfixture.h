// The media pool window over a project with real media files, driven by the
// mouse and key messages a user's actions send to its controls.
#pragma once

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "kernel/tests/fakeerrorbox.h"
#include "media/medialist.h"
#include "media/tests/fileiomanager.h"
#include "mediapool/binnode.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/tests/binsfixture.h"
#include "mediapool/tests/testmedia.h"
#include "timeline/view/layout/timerulertext.h"
#include "model/edit/mediaadd.h"

class PoolTest : public BinsTest {
 protected:
  void SetUp() override {
    BinsTest::SetUp();
    // The cases write their times in the Time format ("h:mm:ss.fff").
    savedTimeFormat_ = g_appPrefs.defaultTime;
    g_appPrefs.defaultTime.timeFormat = kTimeFormatTime;

    QzErrorHandler_InstallBox(&answers_);
    pool = MediaPool_Create(nullptr, project, nullptr);
    ASSERT_NE(pool, nullptr);
    SetWindowPos(pool->window, nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(pool->window, SW_SHOWNOACTIVATE);
    Activate();
  }
  // Makes the pool the active window with the focus before a test starts, so
  // that no activation (which moves the focus) arrives while a test's editor
  // is open. The pool hands its focus on to one of its panes, so the focus is
  // in place once it is the pool's or a child's.
  void Activate() {
    SetForegroundWindow(pool->window);
    SetActiveWindow(pool->window);
    SetFocus(pool->window);
    for (int i = 0; i < 200; ++i) {
      Pump();
      const HWND focus = GetFocus();
      if (GetActiveWindow() == pool->window && focus && (focus == pool->window || IsChild(pool->window, focus))) break;
      Sleep(5);
    }
    Pump();
  }
  void TearDown() override {
    if (pool && pool->window) DestroyWindow(pool->window);
    EXPECT_EQ(MediaPool_Current(), nullptr);
    g_appPrefs.defaultTime = savedTimeFormat_;
    BinsTest::TearDown();
  }
  // Imports a file as File > Import does and lets the frame's refresh reach the pool.
  QZMEDIA* Import(const std::wstring& path) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(Media_AddFileToList(path.c_str(), project, &media), S_OK);
    Refresh();
    return media;
  }
  std::wstring Wav(const wchar_t* name, uint32_t rate = 44100, uint16_t channels = 2, uint32_t samples = 44100) {
    const std::wstring path = folder_.Path() + L"\\" + name;
    test_media::WriteWav(path, rate, channels, samples, 3);
    return path;
  }
  std::wstring Png(const wchar_t* name, int w = 64, int h = 48) {
    const std::wstring path = folder_.Path() + L"\\" + name;
    test_media::WritePng(path, w, h, 200, 120, 40);
    return path;
  }
  void Refresh() {
    const uint32_t ui = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[kMediaPoolRefreshMask], 0));
    const uint32_t word =
        project->changeWordPtr ? static_cast<uint32_t>(InterlockedExchange(project->changeWordPtr, 0)) : 0;
    MediaPool_ApplyRefresh(pool, word, 0, ui);
    Pump();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Keys as the keyboard sends them to the focused control.
  static void Key(HWND window, UINT key) {
    SetFocus(window);
    SendMessageW(window, WM_KEYDOWN, key, 1);
    SendMessageW(window, WM_KEYUP, key, 0xC0000001);
    Pump();
  }
  static void Type(HWND window, const wchar_t* text) {
    for (const wchar_t* c = text; *c; ++c) SendMessageW(window, WM_CHAR, *c, 1);
  }
  // Right-clicks the grid's row and, once the media menu is up, presses the
  // keys in it (a menu runs its own loop: the keys come from a timer).
  void ChooseFromRowMenu(int row, std::vector<UINT> keys) {
    RECT r{};
    ASSERT_TRUE(ListView_GetItemRect(pool->grid, row, &r, LVIR_LABEL));
    menuKeys() = std::move(keys);
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
      KillTimer(nullptr, timer);
      for (UINT key : menuKeys()) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
      }
    });
    const POINT at = Centre(r);
    PostMessageW(pool->grid, WM_RBUTTONUP, 0, At(at));
    SendMessageW(pool->grid, WM_RBUTTONDOWN, MK_RBUTTON, At(at));
    Pump();
  }
  static std::vector<UINT>& menuKeys() {
    static std::vector<UINT> keys;
    return keys;
  }
  static LPARAM At(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  static void Click(HWND window, POINT p) {
    SendMessageW(window, WM_MOUSEMOVE, 0, At(p));
    PostMessageW(window, WM_LBUTTONUP, 0, At(p));  // there before a drag check looks
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    Pump();
  }
  static void DoubleClick(HWND window, POINT p) {
    Click(window, p);
    PostMessageW(window, WM_LBUTTONUP, 0, At(p));
    SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(p));
    Pump();
  }
  // The grid's cell text at the row and column id.
  std::wstring Cell(int row, int column) {
    wchar_t text[300] = {};
    ListView_GetItemText(pool->grid, row, column, text, 300);
    return text;
  }
  int Rows() { return ListView_GetItemCount(pool->grid); }
  HTREEITEM TreeItemNamed(const wchar_t* name, HTREEITEM from = TVI_ROOT) {
    for (HTREEITEM item = from == TVI_ROOT ? TreeView_GetRoot(pool->tree) : from; item;
         item = TreeView_GetNextSibling(pool->tree, item)) {
      wchar_t text[260] = {};
      TVITEMW tv{};
      tv.mask = TVIF_TEXT;
      tv.hItem = item;
      tv.pszText = text;
      tv.cchTextMax = 260;
      TreeView_GetItem(pool->tree, &tv);
      if (std::wstring(text) == name) return item;
      if (HTREEITEM child = TreeView_GetChild(pool->tree, item))
        if (HTREEITEM found = TreeItemNamed(name, child)) return found;
    }
    return nullptr;
  }
  // Selects a tree item with the mouse. An item already selected is left
  // alone: a click on the selected item asks the tree to rename it once the
  // double-click time has passed, which would end an editor a test opens next.
  void ClickTreeItem(HTREEITEM item) {
    ASSERT_NE(item, nullptr);
    if (TreeView_GetSelection(pool->tree) == item) return;
    RECT r{};
    ASSERT_TRUE(TreeView_GetItemRect(pool->tree, item, &r, TRUE));
    Click(pool->tree, Centre(r));
  }
  // Clicks the column's header, scrolling the grid to it first as a user would.
  void ClickHeader(int column) {
    HWND header = ListView_GetHeader(pool->grid);
    RECT r{}, client{};
    ASSERT_TRUE(Header_GetItemRect(header, column, &r));
    GetClientRect(pool->grid, &client);
    const int scrolled = GetScrollPos(pool->grid, SB_HORZ);
    if (r.left - scrolled < 0 || r.right - scrolled > client.right) {
      ListView_Scroll(pool->grid, r.left - scrolled, 0);
      Pump();
    }
    ASSERT_TRUE(Header_GetItemRect(header, column, &r));
    POINT p = Centre(r);
    MapWindowPoints(header, pool->grid, &p, 1);
    ASSERT_GE(p.x, 0);
    ASSERT_LT(p.x, client.right) << "the header is off the grid";
    MapWindowPoints(pool->grid, header, &p, 1);
    Click(header, p);
  }

  MediaPoolWindow* pool = nullptr;
  QZTIMESETTINGS savedTimeFormat_{};
  test_media::FileIOManagerScope files_;
  std::vector<std::wstring> asked;
  int answer = IDYES;
  FakeErrorBox answers_{[this](HWND, const wchar_t*, const wchar_t* text, UINT) {
    asked.push_back(text);
    return answer;
  }};
};
