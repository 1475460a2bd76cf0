// The FX automation chooser of a bus row: the item at the end of the bus
// header's envelope menu when the bus's chain has plug-ins with automatable
// parameters, chosen with the keyboard in the real menu, and the command
// itself opening the chooser over the bus and its row's envelope list.
#include <atomic>
#include <thread>
#include <vector>

#include "timeline/edit/busrows/tests/busrowsfixture.h"
#include "timeline/edit/busrows/tests/busmenupicker.h"

#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/commandids.h"
#include "model/mixer/fxenvelopes.h"
#include "model/services/fxwindows.h"
#include "timeline/edit/busrows/buscommands.h"

namespace {

using namespace busrows_test;

const CLSID kAutomatedFx = {0x7c1000b1, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};

// Records the chooser calls; answers as told.
struct ChooserCalls final : IModelFxWindows {
  struct Call {
    HWND owner;
    MixerChannel* bus;
    EnvelopeList* list;
    int32_t firstPlugIn;
  };
  std::vector<Call> calls;
  HRESULT answer = 0;
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  HRESULT ShowBusFxAutomationChooser(HWND owner, MixerChannel* bus, EnvelopeList* list, int32_t first) override {
    calls.push_back(Call{owner, bus, list, first});
    return answer;
  }
};

// This program's visible popup menu window, or null.
HWND VisiblePopupMenu() {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Types keys into the next popup menu from a thread of its own (the menu
// runs its loop on the test's thread).
class MenuKeys {
 public:
  explicit MenuKeys(std::vector<WPARAM> keys) : keys_(std::move(keys)), thread_([this] { Run(); }) {}
  ~MenuKeys() {
    done_ = true;
    thread_.join();
  }
  bool Typed() const { return typed_; }

 private:
  void Run() {
    const DWORD deadline = GetTickCount() + 20000;
    while (!done_ && GetTickCount() < deadline) {
      if (HWND menu = VisiblePopupMenu()) {
        typed_ = true;
        for (WPARAM key : keys_) PostMessageW(menu, WM_KEYDOWN, key, 0);
        return;
      }
      Sleep(2);
    }
  }
  std::vector<WPARAM> keys_;
  std::atomic<bool> done_{false}, typed_{false};
  std::thread thread_;
};

class BusFxAutomationTest : public BusRowsTest {
 protected:
  void SetUp() override {
    BusRowsTest::SetUp();
    ASSERT_EQ(QzPlugIn_RegisterClass(kAutomatedFx, L"Automated", 3), S_OK);
    previous_ = ModelServices_GetFxWindows();
    ModelServices_SetFxWindows(&chooser);
  }
  void TearDown() override {
    ModelServices_SetFxWindows(previous_);
    for (int n = 0; n < 3; ++n)
      if (Bus(n) && Bus(n)->GetFxChain()) engine_->AttachFxChain(Bus(n), nullptr);
    QzPlugIn_UnregisterClass(kAutomatedFx);
    BusRowsTest::TearDown();
  }
  void GivePlugIn(MixerChannel* bus) {
    CQzAudioGraph* graph = nullptr;
    ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
    graph->Init();
    ASSERT_EQ(graph->AddByClassId(kAutomatedFx, L"Automated", -1), S_OK);
    ASSERT_EQ(engine_->AttachFxChain(bus, graph), S_OK);
    graph->Release();  // the bus keeps it
  }
  // Right click on the bus's icon (a bus with automatable effects leaves its
  // name no room in the default track list); the keys go into the menu.
  void ChooseFromHeaderMenu(MixerChannel* bus, std::vector<WPARAM> keys) {
    const POINT at = Centre(Header(bus).numberBox);
    MenuKeys typing(std::move(keys));
    Mouse(WM_MOUSEMOVE, at.x, at.y);
    Mouse(WM_RBUTTONDOWN, at.x, at.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, at.x, at.y);
    Pump();
    EXPECT_TRUE(typing.Typed()) << "no menu came up";
  }

  ChooserCalls chooser;

 private:
  IModelFxWindows* previous_ = nullptr;
};

// The last item of the envelope submenu (the first item of the header's
// menu), FX Automation Envelopes, carries the row's automation menu, whose
// last item opens the chooser on the bus and its row's envelopes; for a bus
// without automatable plug-ins the item is greyed and opens nothing.
TEST_F(BusFxAutomationTest, TheHeadersEnvelopeMenuOpensTheChooserOnTheBus) {
  MixerChannel* a = Bus(0);
  MixerChannel* b = Bus(1);
  GivePlugIn(a);
  ASSERT_TRUE(Bus_FxSupportsAutomation(a));
  ASSERT_FALSE(Bus_FxSupportsAutomation(b));
  const std::vector<WPARAM> lastEnvelopeItem = {VK_DOWN, VK_RIGHT, VK_UP, VK_RIGHT, VK_UP, VK_RETURN};
  ChooseFromHeaderMenu(a, lastEnvelopeItem);
  ASSERT_EQ(chooser.calls.size(), 1u);
  EXPECT_EQ(chooser.calls[0].bus, a);
  EXPECT_EQ(chooser.calls[0].list, &Context(a)->envelopes);
  EXPECT_EQ(chooser.calls[0].owner, window);
  EXPECT_EQ(chooser.calls[0].firstPlugIn, 0);
  ChooseFromHeaderMenu(b, lastEnvelopeItem);
  EXPECT_EQ(chooser.calls.size(), 1u) << "bus B's chain has nothing to automate";
}

// The item as the real menu shows it: a submenu on a bus with automatable
// plug-ins, holding the chooser; greyed on a bus without.
TEST_F(BusFxAutomationTest, TheFxAutomationEnvelopesItemCarriesTheRowsAutomationMenu) {
  MixerChannel* a = Bus(0);
  MixerChannel* b = Bus(1);
  GivePlugIn(a);
  const struct {
    const char* name;
    MixerChannel* bus;
    bool submenu;
  } cases[] = {{"bus A, a plug-in to automate", a, true}, {"bus B, nothing to automate", b, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MenuPicker read(0);
    const POINT at = Centre(Header(k.bus).numberBox);
    Mouse(WM_MOUSEMOVE, at.x, at.y);
    Mouse(WM_RBUTTONDOWN, at.x, at.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, at.x, at.y);
    Pump();
    ASSERT_TRUE(read.Shown());
    const ShownItem* item = read.FindText(L"F&X Automation Envelopes");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->submenu, k.submenu);
    EXPECT_EQ(item->grayed, !k.submenu);
    const ShownItem* chooserItem = read.Find(CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION);
    EXPECT_EQ(chooserItem != nullptr, k.submenu);
    if (chooserItem) EXPECT_EQ(chooserItem->depth, item->depth + 1) << "inside the item's submenu";
  }
}

// The FX button of a bus with automatable plug-ins is a split button: a
// press on its arrow opens the bus's FX automation menu, whose chooser item
// opens the chooser on the bus. Bus B's button has no arrow: the same press
// near its right edge opens no menu.
TEST_F(BusFxAutomationTest, TheFxButtonsArrowOpensTheBussFxAutomationMenu) {
  constexpr int kIntoArrow = 4;
  MixerChannel* a = Bus(0);
  MixerChannel* b = Bus(1);
  GivePlugIn(a);
  const struct {
    const char* name;
    MixerChannel* bus;
    bool split;
    size_t chooserCalls;
  } cases[] = {{"bus A, a plug-in to automate", a, true, 1}, {"bus B, nothing to automate", b, false, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Header(k.bus).fxSplit != FALSE, k.split);
    const RECT fx = Header(k.bus).fx;
    const POINT at = {fx.right - kIntoArrow, (fx.top + fx.bottom) / 2};
    MenuPicker pick(CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION);
    Mouse(WM_MOUSEMOVE, at.x, at.y);
    Mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, at.x, at.y);
    Pump();
    EXPECT_EQ(pick.Shown(), k.split);
    ASSERT_EQ(chooser.calls.size(), k.chooserCalls);
    EXPECT_EQ(chooser.calls[0].bus, a);
    EXPECT_EQ(chooser.calls[0].list, &Context(a)->envelopes);
  }
}

// The command answers 0 when the chooser ran (applied or cancelled), the
// chooser's failure otherwise, and 1 without a bus row to choose for.
TEST_F(BusFxAutomationTest, TheCommandAnswersWhatTheChooserDid) {
  MixerChannel* a = Bus(0);
  GivePlugIn(a);
  const struct {
    HRESULT chooserAnswer;
    int expected;
  } cases[] = {{0, 0}, {1, 0}};
  for (const auto& c : cases) {
    chooser.answer = c.chooserAnswer;
    EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION, 1, a), c.expected)
        << c.chooserAnswer;
  }
  EXPECT_EQ(chooser.calls.size(), 2u);
  // The video bus row has no chooser.
  BusRows_State(ctx)->hitVideo = TRUE;
  EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION, 1, nullptr), 1);
  BusRows_State(ctx)->hitVideo = FALSE;
  EXPECT_EQ(chooser.calls.size(), 2u);
}

}  // namespace
