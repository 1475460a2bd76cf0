#include "shell/app/refresh.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/appprefs.h"
#include "shell/app/framecontext.h"
#include "shell/frame/mainloop.h"

namespace {

const wchar_t kToolClass[] = L"Tavro.Test.ToolWindow";
constexpr UINT kRefreshMessage = WM_APP + 7;

// A tool window that counts every bit of every mask it is handed.
struct ToolWindow {
  HWND window = nullptr;
  std::array<std::array<int, 32>, 4> seen{};
  std::vector<int> order;  // the global delivery sequence numbers it saw
};
int g_sequence = 0;

LRESULT CALLBACK ToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRefreshMessage) {
    auto* tool = reinterpret_cast<ToolWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto* masks = reinterpret_cast<const RefreshMasks*>(lParam);
    const uint32_t words[4] = {masks->ui, masks->trackHeader, masks->project, masks->projectExtra};
    for (int w = 0; w < 4; ++w) {
      for (int b = 0; b < 32; ++b) tool->seen[w][b] += (words[w] >> b) & 1;
    }
    tool->order.push_back(g_sequence++);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The receiver a tool window registers: the masks reach its window as a message.
void SendToTool(void* context, const RefreshMasks& masks) {
  SendMessageW(static_cast<ToolWindow*>(context)->window, kRefreshMessage, 0, reinterpret_cast<LPARAM>(&masks));
}

class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (volatile LONG& w : RefreshFlags) InterlockedExchange(&w, 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ToolProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kToolClass;
    RegisterClassW(&wc);
    const RefreshOrder places[] = {REFRESH_ORDER_MEDIA_POOL, REFRESH_ORDER_TIMELINE, REFRESH_ORDER_SCRIPT_HOST};
    for (int i = 0; i < 3; ++i) {
      tools[i].window = CreateWindowW(kToolClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
      ASSERT_NE(tools[i].window, nullptr);
      SetWindowLongPtrW(tools[i].window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&tools[i]));
      ASSERT_EQ(Refresh_Register(places[i], &SendToTool, &tools[i]), S_OK);
    }
    g_sequence = 0;
  }
  void TearDown() override {
    for (ToolWindow& t : tools) {
      Refresh_Unregister(&SendToTool, &t);
      DestroyWindow(t.window);
    }
    UnregisterClassW(kToolClass, GetModuleHandleW(nullptr));
    for (volatile LONG& w : RefreshFlags) InterlockedExchange(&w, 0);
  }

  std::array<ToolWindow, 3> tools;
};

// The words of RefreshFlags in the order of the masks handed on.
constexpr int kWordOfMask[4] = {REFRESH_WORD_UI, REFRESH_WORD_TRACK_HEADER, REFRESH_WORD_PROJECT,
                                REFRESH_WORD_PROJECT_EXTRA};

TEST_F(RefreshTest, BitsOredFromManyThreadsReachEveryToolWindowExactlyOnce) {
  // The bits the frame acts on itself are left out: they do more than pass on.
  const uint32_t kFrameBits[4] = {REFRESH_UI_FRAME_TITLE | REFRESH_UI_MENU_BAR, 0, REFRESH_PROJECT_CREATED, 0};
  for (unsigned seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    for (ToolWindow& t : tools) t.seen = {};
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    volatile LONG finished = 0;
    for (int n = 0; n < kThreads; ++n) {
      threads.emplace_back([n, seed, &finished, &kFrameBits] {
        unsigned state = seed * 2654435761u + static_cast<unsigned>(n);
        // Thread n owns the bits b with b % kThreads == n, in every mask.
        for (int w = 0; w < 4; ++w) {
          for (int b = n; b < 32; b += kThreads) {
            if (kFrameBits[w] & (1u << b)) continue;
            InterlockedOr(&RefreshFlags[kWordOfMask[w]], static_cast<LONG>(1u << b));
            state = state * 1103515245u + 12345u;
            if ((state >> 16) % 3 == 0) Sleep(0);
          }
        }
        InterlockedIncrement(&finished);
      });
    }
    // The GUI thread's idle steps meanwhile.
    while (InterlockedCompareExchange(&finished, 0, 0) < kThreads) App_OnIdle();
    for (std::thread& t : threads) t.join();
    App_OnIdle();
    EXPECT_FALSE(App_IsRefreshPending());
    for (size_t i = 0; i < tools.size(); ++i) {
      for (int w = 0; w < 4; ++w) {
        for (int b = 0; b < 32; ++b) {
          const int expected = (kFrameBits[w] & (1u << b)) ? 0 : 1;
          EXPECT_EQ(tools[i].seen[w][b], expected) << "tool " << i << " mask " << w << " bit " << b;
        }
      }
    }
  }
}

TEST_F(RefreshTest, ReceiversHearInTheirPlacesOrder) {
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], 0x40);
  App_OnIdle();
  // Registered as media pool, timeline, script host: heard as script host, timeline, media pool.
  ASSERT_EQ(tools[2].order.size(), 1u);
  ASSERT_EQ(tools[1].order.size(), 1u);
  ASSERT_EQ(tools[0].order.size(), 1u);
  EXPECT_LT(tools[2].order[0], tools[1].order[0]);
  EXPECT_LT(tools[1].order[0], tools[0].order[0]);
  EXPECT_EQ(Refresh_Register(REFRESH_ORDER_TIMELINE, &SendToTool, &tools[1]), S_FALSE);
  EXPECT_EQ(Refresh_Register(REFRESH_ORDER_TIMELINE, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(RefreshTest, ChangesWhileTheOverlayIsUpWaitUnlessForced) {
  FrameContext context{};
  context.busyOverlay = tools[0].window;  // any window stands for the overlay here
  RefreshMasks masks;
  masks.ui = 0x40;
  Frame_ApplyRefresh(&context, masks, FALSE);
  EXPECT_EQ(tools[1].seen[0][6], 0);
  EXPECT_TRUE(Frame_HasDeferredRefresh(&context));

  context.busyOverlay = nullptr;  // the overlay went away
  Frame_ApplyRefresh(&context, RefreshMasks{}, FALSE);
  EXPECT_EQ(tools[1].seen[0][6], 1);
  EXPECT_FALSE(Frame_HasDeferredRefresh(&context));

  context.busyOverlay = tools[0].window;
  masks.ui = 0x80;
  Frame_ApplyRefresh(&context, masks, TRUE);
  EXPECT_EQ(tools[1].seen[0][7], 1);
}

// A receiver that lets a job's completion in while it is handed masks: the
// completion sets a bit and asks for a forced flush, as a modal job's end
// does after its step.
struct NestedCompletion {
  ToolWindow* tool = nullptr;
  bool done = false;
};
void CompleteJobInside(void* context, const RefreshMasks& masks) {
  auto* nested = static_cast<NestedCompletion*>(context);
  SendToTool(nested->tool, masks);
  if (nested->done) return;
  nested->done = true;
  InterlockedOr(&RefreshFlags[REFRESH_WORD_PROJECT], 0x40000);
  App_FlushPendingRefresh();
}

TEST_F(RefreshTest, AFlushAskedForWhileOneRunsIsRunWhenItEnds) {
  NestedCompletion nested{&tools[1]};
  ASSERT_EQ(Refresh_Register(REFRESH_ORDER_TIMELINE, &CompleteJobInside, &nested), S_OK);
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], 0x40);
  Refresh_Flush(FALSE);
  Refresh_Unregister(&CompleteJobInside, &nested);
  // Once the outer flush returns, every receiver has the completion's bit and
  // none waits for a later message.
  EXPECT_FALSE(App_IsRefreshPending());
  for (size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(tools[i].seen[2][18], i == 1 ? 2 : 1) << "tool " << i;
    EXPECT_EQ(tools[i].seen[0][6], i == 1 ? 2 : 1) << "tool " << i;
  }
}

TEST(RefreshMarks, MarkAllSetsEveryWordAndTheFlushTakesThem) {
  App_MarkAllRefresh();
  for (volatile LONG& w : RefreshFlags) EXPECT_EQ(w, -1);
  EXPECT_TRUE(App_IsRefreshPending());
  App_FlushPendingRefresh();
  EXPECT_FALSE(App_IsRefreshPending());
}

}  // namespace
