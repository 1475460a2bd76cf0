// The box telling the user that an audio proxy is being built: its text, the
// check box that turns it off for good (in the settings store), and one box
// on screen at a time. Answered as a user would, by clicks on its buttons.
#include <gtest/gtest.h>

#include <string>

#include "kernel/base/qzmetric.h"
#include "shell/app/programstate.h"
#include "shell/files/proxynotice.h"

namespace {

constexpr DWORD kVersion = 0x0A0001D5;
const wchar_t kProduct[] = L"Tavro Proxy Notice Test";

struct Answer {
  bool tick = false;      // tick the check box before OK
  bool nested = false;    // ask for the box again while it is up
  int shown = 0;          // boxes seen
  std::wstring text;      // the text of the last one
};
Answer g_answer;
WNDPROC g_previous = nullptr;

// The owner hears its modal box idle: read it, then click as the user would.
LRESULT CALLBACK Owner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    HWND box = reinterpret_cast<HWND>(lParam);
    ++g_answer.shown;
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, kProxyNoticeTextControl, text, 1024);
    g_answer.text = text;
    if (g_answer.nested) ProxyNotice_Show(window);  // returns at once: the box is up
    if (g_answer.tick) SendDlgItemMessageW(box, kProxyNoticeOffControl, BM_CLICK, 0, 0);
    SendDlgItemMessageW(box, IDOK, BM_CLICK, 0, 0);
    return 0;
  }
  return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

class ProxyNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_answer = Answer{};
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, nullptr, &key), S_OK);
    savedKey = g_appState.applicationKey;
    savedInstance = g_appState.instance;
    g_appState.applicationKey = key;
    g_appState.instance = GetModuleHandleW(nullptr);
    owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            g_appState.instance, nullptr);
    ASSERT_NE(owner, nullptr);
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Owner)));
  }
  void TearDown() override {
    DestroyWindow(owner);
    g_appState.applicationKey = savedKey;
    g_appState.instance = savedInstance;
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  HWND owner = nullptr;
  HQZMETRIC key = nullptr;
  HQZMETRIC savedKey = nullptr;
  HINSTANCE savedInstance = nullptr;
};

TEST_F(ProxyNoticeTest, ShownUntilTheUserTicksItsBoxOnceAtATime) {
  g_answer.nested = true;
  ProxyNotice_Show(owner);
  EXPECT_EQ(g_answer.shown, 1) << "a second box while one is up";
  EXPECT_EQ(g_answer.text.rfind(L"An audio proxy file is being built.", 0), 0u) << std::string(g_answer.text.begin(), g_answer.text.end());
  EXPECT_EQ(QzGetMetric(key, kProxyNoticeOffMetric, 0), 0);

  g_answer.nested = false;
  g_answer.tick = true;
  ProxyNotice_Show(owner);  // shown again, and turned off this time
  EXPECT_EQ(g_answer.shown, 2);
  EXPECT_EQ(QzGetMetric(key, kProxyNoticeOffMetric, 0), 1);

  ProxyNotice_Show(owner);
  EXPECT_EQ(g_answer.shown, 2) << "turned off for good";
}

}  // namespace
