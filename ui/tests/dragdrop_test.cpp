// In-process drag and drop driven the way a user drags: a press on a source
// window, mouse moves over target windows and a release, all as real mouse
// messages to real windows; the targets record what they were told.
#include "ui/dragdrop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/tests/uitestwindows.h"

namespace {

constexpr wchar_t kSourceClass[] = L"TavroDragTestSource";
constexpr int kKind = 5;
constexpr int kCopyEffect = 1;

int g_payloadsAlive = 0;
struct Payload : CQzDragData {
  Payload() { ++g_payloadsAlive; }
  ~Payload() override { --g_payloadsAlive; }
};

// A target that records the calls it receives, in order, with their points.
class RecordingTarget : public CQzDropTarget {
 public:
  explicit RecordingTarget(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  int DragOver(int x, int y, CQzDropSource*) override {
    last = {x, y};
    return acceptEffect;
  }
  HRESULT DragEnter(CQzDropSource*, int, int) override {
    log_->push_back(name_ + ".enter");
    return refuse ? E_FAIL : S_OK;
  }
  void DragLeave(CQzDropSource*) override { log_->push_back(name_ + ".leave"); }
  HRESULT Drop(CQzDropSource* source, int x, int y, UINT) override {
    log_->push_back(name_ + ".drop");
    dropAt = {x, y};
    dataSeen = source->Data() != nullptr;
    return S_OK;
  }
  void DragCancel(CQzDropSource*) override { log_->push_back(name_ + ".cancel"); }
  int DragHover(int x, int y, UINT, CQzDropSource*) override { return x * 1000 + y; }
  int GiveFeedback(int effect, CQzDropSource*) override { return effect + 100; }

  int acceptEffect = kCopyEffect;
  bool refuse = false;
  bool dataSeen = false;
  POINT last{-1, -1};
  POINT dropAt{-1, -1};

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// A target that hands drags over the right half of its window to another
// target whose area starts at (50, 0).
class SplittingTarget : public CQzDropTarget {
 public:
  explicit SplittingTarget(CQzDropTarget* right) : right_(right) {}
  BOOL Redirect(int x, int, CQzDropSource*, CQzDropTarget** target, POINT* offset) override {
    *target = x >= 50 ? right_ : nullptr;
    *offset = x >= 50 ? POINT{50, 0} : POINT{0, 0};
    return TRUE;
  }
  int DragOver(int, int, CQzDropSource*) override { return kCopyEffect; }

 private:
  CQzDropTarget* right_;
};

// The source window: a press begins a drag with a fresh payload, moves with
// the capture track it, a release drops and Escape cancels.
class SourceWindow {
 public:
  explicit SourceWindow(HWND parent) : source(kKind) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSourceClass;
    RegisterClassW(&wc);
    window = CreateWindowExW(0, kSourceClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, parent, nullptr,
                             wc.hInstance, this);
  }
  ~SourceWindow() {
    DestroyWindow(window);
    UnregisterClassW(kSourceClass, GetModuleHandleW(nullptr));
  }
  CQzDropSource source;
  HWND window = nullptr;
  HRESULT endResult = E_PENDING;
  HWND droppedOn = nullptr;
  BOOL accepted = FALSE;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<SourceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
      case WM_LBUTTONDOWN:
        SetCapture(window);
        self->source.Begin(new Payload);
        return 0;
      case WM_MOUSEMOVE:
        if (self->source.Active()) self->accepted = self->source.Track(window, at.x, at.y);
        return 0;
      case WM_LBUTTONUP:
        if (self->source.Active()) self->endResult = self->source.End(FALSE, window, at, 0, &self->droppedOn);
        ReleaseCapture();
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && self->source.Active()) {
          self->endResult = self->source.End(TRUE, window, {0, 0}, 0, &self->droppedOn);
          ReleaseCapture();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

// Plain windows (static controls are transparent to hit-testing).
constexpr wchar_t kPlainClass[] = L"TavroDragTestPlain";
HWND Child(HWND parent, int x, int y, int w, int h) {
  return CreateWindowExW(0, kPlainClass, L"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// Host 400x200 at the screen origin: the source at (0,0), target windows laid out to its right.
struct DragFixture : ::testing::Test {
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPlainClass;
    RegisterClassW(&wc);
    host = CreateWindowExW(0, kPlainClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr,
                           nullptr);
    sourceWindow = std::make_unique<SourceWindow>(host);
  }
  void TearDown() override {
    sourceWindow.reset();
    DestroyWindow(host);
    UnregisterClassW(kPlainClass, GetModuleHandleW(nullptr));
    EXPECT_EQ(0, g_payloadsAlive);
  }
  // Moves in the source's client coordinates (the source holds the capture).
  void Press() { SendMessageW(sourceWindow->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }
  void MoveTo(int x, int y) { SendMessageW(sourceWindow->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void ReleaseAt(int x, int y) { SendMessageW(sourceWindow->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

  HWND host = nullptr;
  std::unique_ptr<SourceWindow> sourceWindow;
  std::vector<std::string> log;
};

TEST_F(DragFixture, DragOverATargetAndDropGivesItThePointAndThePayloadThenFreesIt) {
  HWND window = Child(host, 100, 20, 80, 80);
  RecordingTarget target("a", &log);
  ASSERT_EQ(S_OK, target.Register(window, kKind));
  Press();
  MoveTo(120, 30);
  EXPECT_TRUE(sourceWindow->accepted);
  EXPECT_EQ(&target, sourceWindow->source.Target());
  EXPECT_EQ(20, target.last.x);
  EXPECT_EQ(10, target.last.y);
  EXPECT_EQ(kCopyEffect + 100, sourceWindow->source.GetFeedback());
  EXPECT_EQ(21 * 1000 + 12, sourceWindow->source.Hover(sourceWindow->window, 121, 32, 0));
  ReleaseAt(130, 40);
  EXPECT_EQ(S_OK, sourceWindow->endResult);
  EXPECT_EQ(window, sourceWindow->droppedOn);
  EXPECT_TRUE(target.dataSeen);
  EXPECT_EQ(30, target.dropAt.x);
  EXPECT_EQ(20, target.dropAt.y);
  EXPECT_EQ(window, GetFocus());  // the base AfterDrop focuses the target's window
  EXPECT_EQ((std::vector<std::string>{"a.enter", "a.drop", "a.leave"}), log);
  EXPECT_EQ(0, g_payloadsAlive);
  EXPECT_FALSE(sourceWindow->source.Active());
  target.Revoke(window, kKind);
}

TEST_F(DragFixture, MovingFromOneTargetToAnotherLeavesTheFirstBeforeEnteringTheSecond) {
  HWND first = Child(host, 100, 20, 80, 80);
  HWND second = Child(host, 250, 20, 80, 80);
  RecordingTarget a("a", &log), b("b", &log);
  a.Register(first, kKind);
  b.Register(second, kKind);
  Press();
  MoveTo(120, 30);
  MoveTo(130, 30);  // same target: no new enter
  MoveTo(260, 30);
  EXPECT_EQ(nullptr, a.hwnd);
  EXPECT_EQ(second, b.hwnd);
  MoveTo(200, 150);  // over the host: no target
  EXPECT_FALSE(sourceWindow->accepted);
  EXPECT_EQ((std::vector<std::string>{"a.enter", "a.leave", "b.enter", "b.leave"}), log);
  ReleaseAt(200, 150);
  EXPECT_EQ(QZDROP_S_NOTHING_DROPPED, sourceWindow->endResult);
  EXPECT_EQ(nullptr, sourceWindow->droppedOn);
  a.Revoke(first, kKind);
  b.Revoke(second, kKind);
}

// Which target a kind-5 drag reaches over an inner window, for each way of registering targets.
struct KindCase {
  const char* name;
  int innerKind;      // 0: none on the inner window
  int containerKind;  // 0: none on its container
  int hostKind;       // 0: none on the top-level host
  const char* expected;  // "inner", "container", "host" or "none"
};

TEST_F(DragFixture, TheNearestWindowWithTheSourcesKindOrTheGeneralKindWins) {
  const KindCase cases[] = {
      {"own kind on the window", kKind, kDragKindGeneral, 0, "inner"},
      {"general kind on the window before own kind further up", kDragKindGeneral, kKind, 0, "inner"},
      {"own kind on a closer ancestor wins over general further up", 0, kKind, kDragKindGeneral, "container"},
      {"general kind accepted without a nearer own kind", 0, kDragKindGeneral, 0, "container"},
      {"the top-level window itself", 0, 0, kDragKindGeneral, "host"},
      {"another kind is not accepted", 7, 7, 7, "none"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND container = Child(host, 100, 20, 200, 150);
    HWND inner = Child(container, 10, 10, 50, 50);
    RecordingTarget innerTarget("inner", &log), containerTarget("container", &log), hostTarget("host", &log);
    if (c.innerKind) innerTarget.Register(inner, c.innerKind);
    if (c.containerKind) containerTarget.Register(container, c.containerKind);
    if (c.hostKind) hostTarget.Register(host, c.hostKind);
    log.clear();
    Press();
    MoveTo(120, 40);
    const CQzDropTarget* hit = sourceWindow->source.Target();
    const std::string got = hit == &innerTarget ? "inner" : hit == &containerTarget ? "container"
                            : hit == &hostTarget ? "host" : "none";
    EXPECT_EQ(c.expected, got);
    SendMessageW(sourceWindow->window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(std::string(c.expected) == "none" ? QZDROP_S_NOTHING_DROPPED : S_OK, sourceWindow->endResult);
    if (c.hostKind) hostTarget.Revoke(host, c.hostKind);
    DestroyWindow(container);
  }
}

TEST_F(DragFixture, DisabledOrRefusingTargetsAreSkippedAndCancelReachesTheTarget) {
  HWND window = Child(host, 100, 20, 80, 80);
  RecordingTarget target("a", &log);
  target.Register(window, kKind);
  target.enabled = FALSE;
  Press();
  MoveTo(120, 30);
  EXPECT_EQ(nullptr, sourceWindow->source.Target());
  target.enabled = TRUE;
  target.refuse = true;
  MoveTo(121, 30);
  EXPECT_EQ(nullptr, sourceWindow->source.Target());
  target.refuse = false;
  target.acceptEffect = kDropEffectNone;
  MoveTo(122, 30);
  EXPECT_EQ(&target, sourceWindow->source.Target());
  EXPECT_FALSE(sourceWindow->accepted);  // entered, but no drop here
  SendMessageW(sourceWindow->window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(S_OK, sourceWindow->endResult);
  EXPECT_EQ((std::vector<std::string>{"a.enter", "a.enter", "a.cancel", "a.leave"}), log);
  EXPECT_EQ(0, g_payloadsAlive);
  target.Revoke(window, kKind);
}

TEST_F(DragFixture, ARedirectingTargetPassesThePointMovedByItsOffset) {
  HWND window = Child(host, 100, 20, 100, 80);
  RecordingTarget right("right", &log);
  SplittingTarget splitting(&right);
  splitting.Register(window, kKind);
  Press();
  MoveTo(170, 30);  // x 70 in the window, 20 in the right part
  EXPECT_EQ(&right, sourceWindow->source.Target());
  EXPECT_EQ(20, right.last.x);
  ReleaseAt(175, 35);
  EXPECT_EQ(25, right.dropAt.x);
  EXPECT_EQ(15, right.dropAt.y);
  splitting.Revoke(window, kKind);
}

TEST(DropSource, EndingWithoutATargetOrASecondBeginStillFreesEveryPayload) {
  {
    CQzDropSource source(kKind);
    EXPECT_FALSE(source.Track(nullptr, 0, 0));  // not active
    source.Begin(new Payload);
    source.Begin(new Payload);  // a drag that never ended
    EXPECT_EQ(1, g_payloadsAlive);
    EXPECT_EQ(QZDROP_S_NOTHING_DROPPED, source.End(FALSE, nullptr, {0, 0}, 0, nullptr));
    EXPECT_EQ(0, g_payloadsAlive);
    source.Begin(new Payload);
  }
  EXPECT_EQ(0, g_payloadsAlive);  // the source's end frees an undropped payload
}

TEST(DropTarget, RegisterNamesThePropertyByKindAndRevokeRemovesIt) {
  HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CQzDropTarget target;
  EXPECT_EQ(E_FAIL, target.Register(nullptr, 3));
  ASSERT_EQ(S_OK, target.Register(window, 3));
  EXPECT_EQ(&target, GetPropW(window, L"CFRMWRK-QZDROP3"));
  EXPECT_EQ(window, target.hwnd);
  EXPECT_EQ(S_OK, target.Revoke(window, 3));
  EXPECT_EQ(nullptr, GetPropW(window, L"CFRMWRK-QZDROP3"));
  DestroyWindow(window);
}

}  // namespace
