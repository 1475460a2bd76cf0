/*
 * Checks how a memory token becomes a usable pointer, depending on its owner and the access asked
 * for, and how the scope helpers pack arguments into window messages. The mapping tests fill a
 * token by hand, map it, read pointer, size and copy state, then dispose of it. The message test
 * sends to a window whose procedure appends to g_sent, and compares the records in the order of
 * the calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernel/qzmemorytoken.h"
#include "framework/scopemessages.h"

namespace {

TEST(CMappingOfQzMemoryTokenTest, LocalTokensMapDirectly) {
  std::vector<char> block(100, 'a');
  _qzmemorytoken token{};
  token.offset = reinterpret_cast<uintptr_t>(block.data());
  token.size = token.sizeCopy = 100;
  // With this process as owner the mapping is made in place: the pointer is the block itself, not
  // a copy.
  token.ownerProcessId = GetCurrentProcessId();
  CMappingOfQzMemoryToken mapping(token, 0);
  EXPECT_EQ(mapping.Pointer(), block.data());
  EXPECT_EQ(mapping.DataSize(), 100);
  void* p = nullptr;
  EXPECT_EQ(mapping.GetPointer(&p), S_OK);
  EXPECT_EQ(p, block.data());
  EXPECT_FALSE(mapping.IsCopied());
  mapping.Dispose();
  // Disposing a second time must be harmless.
  mapping.Dispose();
  EXPECT_EQ(mapping.Pointer(), nullptr);
}

TEST(CMappingOfQzMemoryTokenTest, AnUnreachableOwnerGivesAFailedMapping) {
  // Tokens with and without a section must fail in the same way.
  for (uint32_t hasSection : {0u, 1u}) {
    _qzmemorytoken token{};
    token.section = 0x1234;
    token.hasSection = hasSection;
    token.offset = 0x1000;
    token.size = token.sizeCopy = 64;
    token.ownerProcessId = 0xFFFFFFF0u;  // no such process
    CMappingOfQzMemoryToken mapping(token, QZTOKEN_ACCESS_READ);
    EXPECT_EQ(mapping.Pointer(), nullptr);
    EXPECT_EQ(mapping.DataSize(), -1);
    // Starts non-null, so the check below proves that GetPointer clears it on failure.
    void* p = &token;
    EXPECT_EQ(mapping.GetPointer(&p), E_FAIL);
    EXPECT_EQ(p, nullptr);
    mapping.Dispose();
    mapping.Dispose();
  }
  // Write-only access needs no owner to start: a zeroed block, written back at disposal.
  _qzmemorytoken token{};
  token.size = token.sizeCopy = 16;
  token.ownerProcessId = 0xFFFFFFF0u;
  CMappingOfQzMemoryToken writeOnly(token, QZTOKEN_ACCESS_WRITE);
  ASSERT_NE(writeOnly.Pointer(), nullptr);
  EXPECT_TRUE(writeOnly.IsCopied());
  EXPECT_TRUE(writeOnly.WritesBack());
  EXPECT_EQ(static_cast<const char*>(writeOnly.Pointer())[15], 0);
  writeOnly.Dispose();  // the owner is gone: the write-back is dropped quietly
  EXPECT_EQ(writeOnly.Pointer(), nullptr);
}

struct Sent {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Sent> g_sent;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only 0x600 to 0x61F are recorded. The rest, creation messages among them, need the default
  // handling, or the window would not be created.
  if (message >= 0x600 && message < 0x620) {
    g_sent.push_back({message, wParam, lParam});
    // SetColors must hand this value back to its caller.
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
  // Only the low 16 bits of 0x12345 are kept: 0x2345, placed in the high word.
  EXPECT_EQ(g_sent[0].wParam, 0x23450000u);
  // The 5 sits in the low word beside a 1 in the high word; the 11 travels in lParam.
  EXPECT_EQ(g_sent[1].wParam, 0x00010005u);
  EXPECT_EQ(g_sent[1].lParam, 11);
  // 0x10002 is cut to its low 16 bits, 2.
  EXPECT_EQ(g_sent[2].wParam, 2u);
  EXPECT_EQ(g_sent[2].lParam, 13);
  EXPECT_EQ(g_sent[3].message, 0x60Bu);
  EXPECT_EQ(g_sent[4].wParam, 4u);
  DestroyWindow(window);
}

}  // namespace
