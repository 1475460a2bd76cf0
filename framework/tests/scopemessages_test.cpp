// The scope-control wrappers: each sends its message with the packed arguments.
#include <gtest/gtest.h>

#include <vector>

#include "framework/scopemessages.h"

namespace {

struct Sent {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Sent> g_sent;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= 0x600 && message < 0x620) {
    g_sent.push_back({message, wParam, lParam});
    return 7;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(QzScopeTest, MessagesCarryTheirPackedArguments) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QzScopeTestClass";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  g_sent.clear();
  EXPECT_EQ(QzScope_SetColors(window, 0x12345, 9), 7);
  QzScope_SetCount(window, 11, 5);
  QzScope_Reset(window, 13, 0x10002);
  QzScope_SetPos(window, 3);
  QzScope_SetStyle(window, 4, 5);
  ASSERT_EQ(g_sent.size(), 5u);
  EXPECT_EQ(g_sent[0].message, 0x60Du);
  EXPECT_EQ(g_sent[0].wParam, 0x23450000u);
  EXPECT_EQ(g_sent[1].wParam, 0x00010005u);
  EXPECT_EQ(g_sent[1].lParam, 11);
  EXPECT_EQ(g_sent[2].wParam, 2u);
  EXPECT_EQ(g_sent[2].lParam, 13);
  EXPECT_EQ(g_sent[3].message, 0x60Bu);
  EXPECT_EQ(g_sent[4].wParam, 4u);
  DestroyWindow(window);
}

}  // namespace
