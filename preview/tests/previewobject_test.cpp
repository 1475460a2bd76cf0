// The preview object with frame callbacks of the test's own: the command
// queue (coalescing, hold and resume, synchronous commands), the worker's
// clean end, the frames it draws read back from its output window's surface,
// the overlays, and the timing arithmetic against plain reference values.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/dib/qzvideolevels.h"
#include "preview/previewobject/previewoverlays.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/previewsurface.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/previewobject/videopreview.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr int32_t kBgra = 28;
constexpr double kRate = 25.0;
constexpr int64_t kFrame = 400000;
constexpr DWORD kGuardMs = 20000;

// The colour of frame n: every frame its own.
uint32_t ColourOf(int64_t n) {
  return 0xFF000000u | (uint32_t((n * 37) & 0xFF) << 16) | (uint32_t((n * 11 + 40) & 0xFF) << 8) |
         uint32_t((255 - n * 5) & 0xFF);
}

// What the screen shows of a frame's pixel: the engine's studio RGB made
// computer RGB (the conversion's own tests are the kernel's).
uint32_t OnScreen(uint32_t bgra) {
  uint8_t p[4];
  std::memcpy(p, &bgra, 4);
  QzLevels_StudioToScreen(p, 4, 1, 1);
  uint32_t out;
  std::memcpy(&out, p, 4);
  return out & 0xFFFFFF;
}

struct Source {
  CImageBufferPool* pool = nullptr;
  std::mutex mutex;
  std::vector<int64_t> asked;  // frames of the get-frame calls
  std::vector<std::pair<int64_t, int64_t>> prepared;  // frames made ready ahead, with the time they are due in
  std::atomic<int> outstanding{0};
  // The frames' size and lines: every other row or column (from the first in
  // memory) in `second`'s colour when set; else each frame one colour.
  int width = kWidth, height = kHeight;
  bool stripedRows = false, stripedColumns = false;
  uint32_t second = 0;
  std::function<void()> whileGetting;  // run on the worker as each frame is got
};

void FakePrepare(void* owner, int64_t frame, int64_t dueIn) {
  auto* s = static_cast<Source*>(owner);
  std::lock_guard<std::mutex> lock(s->mutex);
  s->prepared.emplace_back(frame, dueIn);
}

HRESULT FakeGetFrame(int64_t frame, int64_t, void* owner, BITMAPINFOHEADER* header, double* gamma,
                     const tQZVIDEOEXTENSION*, BYTE** pixels, int32_t* stride, CImageBuffer** buffer,
                     PreviewFrameInfo*, int32_t, void*, int32_t, int32_t, int32_t, int32_t* cost) {
  auto* s = static_cast<Source*>(owner);
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->asked.push_back(frame);
  }
  if (s->whileGetting) s->whileGetting();
  CImageBuffer* b = s->pool->Acquire(s->width, s->height, kBgra, 0.0, 0);
  if (!b) return E_OUTOFMEMORY;
  uint32_t* p = reinterpret_cast<uint32_t*>(b->GetData(0));
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      const bool other = (s->stripedRows && y % 2) || (s->stripedColumns && x % 2);
      p[size_t(y) * s->width + x] = other ? s->second : ColourOf(frame);
    }
  *header = *b->GetHeader();
  *gamma = 0.0;
  *pixels = b->GetData(0);
  *stride = 0;
  *buffer = b;
  *cost = 1;
  s->outstanding.fetch_add(1);
  return S_OK;
}

void FakeRelease(void* owner, const BITMAPINFOHEADER*, BYTE*, CImageBuffer* buffer) {
  auto* s = static_cast<Source*>(owner);
  if (buffer) {
    s->pool->Release(buffer);
    s->outstanding.fetch_sub(1);
  }
}

// A clock the test sets; once running it moves on in real time from there.
class TestClock final : public IQzPreviewClock {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override {
    int64_t t = time.load();
    if (running.load()) t += static_cast<int64_t>(GetTickCount() - since.load()) * 10000;
    *position = t;
    return S_OK;
  }
  void Run(int64_t from) {
    since = GetTickCount();
    time = from;
    running = true;
  }
  std::atomic<int64_t> time{0};
  std::atomic<bool> running{false};
  std::atomic<DWORD> since{0};
  std::atomic<ULONG> refs{1};
};

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

class PreviewObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_previewPrefs;
    g_previewPrefs.showFrameDelayMs = 0;
    source_.pool = CImageBufferPool::Create();
    ASSERT_NE(source_.pool, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroPreviewObjectTest";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(PreviewSurface_Attach(window_), S_OK);
    ASSERT_EQ(QzAXFunc_GetVideoPreviewClass2(&preview_), S_OK);
    tQZVIDEOEXTENSION ext{};
    ext.size = sizeof(ext);
    ext.frameRate = kRate;
    ext.fieldWord = fieldWord_;
    PreviewInitParams params{};
    params.extension = &ext;
    params.frameRate = kRate;
    params.getFrame = &FakeGetFrame;
    params.releaseFrame = &FakeRelease;
    params.prepare = &FakePrepare;
    params.owner = &source_;
    params.timelineClock = &clock_;
    params.pool = source_.pool;
    ASSERT_EQ(preview_->Initialize(window_, &params, nullptr), S_OK);
    const RECT picture{10, 20, 10 + kWidth, 20 + kHeight};
    preview_->SetOutputRect(&picture);
  }
  void TearDown() override {
    if (preview_) EXPECT_EQ(preview_->Release(), 0u);
    preview_ = nullptr;
    EXPECT_EQ(VideoPreview_CountRunningWorkers(), 0) << "a worker thread was left running";
    EXPECT_EQ(VideoPreview_CountLiveObjects(), 0);
    EXPECT_EQ(source_.outstanding.load(), 0) << "a frame was not given back";
    ImageBufferPoolStats stats{};
    source_.pool->GetStatistics(&stats);
    EXPECT_EQ(stats.inUse, 0) << "the pool still lends buffers";
    EXPECT_EQ(clock_.refs.load(), 1u) << "the clock's references were not given back";
    PreviewSurface_Detach(window_);
    DestroyWindow(window_);
    delete source_.pool;
    g_previewPrefs = saved_;
  }
  std::vector<int64_t> Asked() {
    std::lock_guard<std::mutex> lock(source_.mutex);
    return source_.asked;
  }
  // The picture's pixels as shown.
  std::vector<uint32_t> Shown() {
    std::vector<uint32_t> pixels;
    EXPECT_EQ(PreviewSurface_ReadPixels(window_, RECT{10, 20, 10 + kWidth, 20 + kHeight}, &pixels), S_OK);
    return pixels;
  }
  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }

  int32_t fieldWord_ = 0;  // the output's field order, set before SetUp
  PreviewPrefs saved_;
  Source source_;
  TestClock clock_;
  HWND window_ = nullptr;
  IQzAXVideoPreview* preview_ = nullptr;
};

TEST_F(PreviewObjectTest, ShowsTheFrameAtATimeInItsRectangle) {
  ASSERT_EQ(preview_->ShowTimelineFrame(7 * kFrame), S_OK);
  ASSERT_EQ(preview_->IdleTimeline(), S_OK);
  const std::vector<uint32_t> shown = Shown();
  ASSERT_EQ(shown.size(), size_t(kWidth * kHeight));
  for (uint32_t p : shown) ASSERT_EQ(p, OnScreen(ColourOf(7)));
  int64_t position = -1;
  preview_->GetPosition(&position);
  EXPECT_EQ(position, 7 * kFrame);
}

TEST_F(PreviewObjectTest, ABurstOfPositionsShowsOnlyTheNewest) {
  g_previewPrefs.showFrameDelayMs = 150;
  for (int64_t n : {3, 4, 5, 6}) ASSERT_EQ(preview_->ShowTimelineFrame(n * kFrame), S_OK);
  ASSERT_EQ(preview_->IdleTimeline(), S_OK);
  EXPECT_EQ(Asked(), std::vector<int64_t>{6});
  for (uint32_t p : Shown()) ASSERT_EQ(p, OnScreen(ColourOf(6)));
}

TEST_F(PreviewObjectTest, HoldParksFollowingAndAShowReplacesIt) {
  clock_.Run(2 * kFrame);
  ASSERT_EQ(preview_->PlayTimeline(), S_OK);
  const DWORD start = GetTickCount();
  while (Asked().empty() && GetTickCount() - start < kGuardMs) Sleep(5);
  ASSERT_FALSE(Asked().empty()) << "following the clock showed nothing";
  ASSERT_EQ(preview_->Hold(), S_OK);
  EXPECT_EQ(preview_->IdleTimeline(), S_FALSE) << "held: nothing is idled";
  const size_t before = Asked().size();
  Sleep(100);
  EXPECT_EQ(Asked().size(), before) << "held: the worker renders nothing";
  ASSERT_EQ(preview_->ShowTimelineFrame(9 * kFrame), S_OK);
  ASSERT_EQ(preview_->Resume(), S_OK);
  ASSERT_EQ(preview_->IdleTimeline(), S_OK);
  const std::vector<int64_t> asked = Asked();
  ASSERT_EQ(asked.size(), before + 1) << "after the resume only the parked show runs";
  EXPECT_EQ(asked.back(), 9);
  Sleep(150);
  EXPECT_EQ(Asked().size(), before + 1) << "following did not restart";
}

TEST_F(PreviewObjectTest, ResumeRestartsAParkedFollowAndAnEmptyResumeDoesNothing) {
  ASSERT_EQ(preview_->Hold(), S_OK);
  ASSERT_EQ(preview_->Resume(), S_OK);
  Sleep(60);
  EXPECT_TRUE(Asked().empty());
  clock_.Run(5 * kFrame);
  ASSERT_EQ(preview_->PlayTimeline(), S_OK);
  const DWORD start = GetTickCount();
  while (Asked().empty() && GetTickCount() - start < kGuardMs) Sleep(5);
  ASSERT_EQ(preview_->Hold(), S_OK);
  const size_t held = Asked().size();
  ASSERT_EQ(preview_->Resume(), S_OK);
  const DWORD again = GetTickCount();
  while (Asked().size() == held && GetTickCount() - again < kGuardMs) Sleep(5);
  EXPECT_GT(Asked().size(), held) << "the parked follow started again";
  EXPECT_EQ(preview_->StopTimeline(), S_OK);
}

// A window that opens during a play asks its output to follow and holds it
// at once (while it sets the output up): the follow is still queued, or just
// taken, when the hold comes. The worker here waits in a shown frame's delay
// (which only the hold's wait cuts short), so the follow has not begun when
// the hold is asked; the resume starts it again and frames keep coming.
TEST_F(PreviewObjectTest, AFollowAskedJustBeforeAHoldStartsAgainAtTheResume) {
  g_previewPrefs.showFrameDelayMs = static_cast<int32_t>(kGuardMs);
  ASSERT_EQ(preview_->ShowTimelineFrame(3 * kFrame), S_OK);
  clock_.Run(5 * kFrame);
  ASSERT_EQ(preview_->PlayTimeline(), S_OK);
  ASSERT_EQ(preview_->Hold(), S_OK);
  const size_t held = Asked().size();
  ASSERT_EQ(preview_->Resume(), S_OK);
  const DWORD start = GetTickCount();
  while (Asked().size() < held + 2 && GetTickCount() - start < kGuardMs) Sleep(5);
  EXPECT_GE(Asked().size(), held + 2) << "the follow asked before the hold did not start again";
  EXPECT_EQ(preview_->StopTimeline(), S_OK);
}

TEST_F(PreviewObjectTest, ReleaseWhileHeldEndsTheWorker) {
  ASSERT_EQ(preview_->PlayTimeline(), S_OK);
  ASSERT_EQ(preview_->Hold(), S_OK);
  EXPECT_EQ(VideoPreview_CountRunningWorkers(), 1);
  // TearDown releases the held object and checks that nothing is left.
}

// A message another thread sends to the GUI thread while that thread waits
// on the worker (the worker's frame source sends one, as a plug-in's window
// or the worker's own progress report does) is answered during the wait:
// first the wait of a synchronous command, then the wait for the worker's end.
TEST_F(PreviewObjectTest, WaitsOnTheWorkerAnswerMessagesOtherThreadsSend) {
  constexpr UINT kAsk = WM_APP + 7;
  constexpr DWORD kAnswerMs = 5000;
  HANDLE sending = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(sending, nullptr);
  std::atomic<int> answered{0}, unanswered{0};
  source_.whileGetting = [&] {
    SetEvent(sending);
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window_, kAsk, 0, 0, SMTO_NORMAL, kAnswerMs, &result))
      ++answered;
    else
      ++unanswered;
  };
  ASSERT_EQ(preview_->ShowTimelineFrame(3 * kFrame), S_OK);
  ASSERT_EQ(WaitForSingleObject(sending, kGuardMs), WAIT_OBJECT_0);
  ASSERT_EQ(preview_->IdleTimeline(), S_OK);
  EXPECT_EQ(answered.load(), 1) << "the idle's wait did not answer the message";
  EXPECT_EQ(unanswered.load(), 0) << "the idle's wait held the sender";
  ASSERT_EQ(preview_->ShowTimelineFrame(4 * kFrame), S_OK);
  ASSERT_EQ(WaitForSingleObject(sending, kGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(preview_->Release(), 0u);
  preview_ = nullptr;
  EXPECT_EQ(answered.load(), 2) << "the wait for the worker's end did not answer the message";
  EXPECT_EQ(unanswered.load(), 0) << "the wait for the worker's end held the sender";
  CloseHandle(sending);
}

// The GUI thread's handler of a message another thread sends, run inside
// the wait of a stop the worker has just done, asks for an idle and waits for
// it: each wait ends once its own command is done, so the stop's wait ends
// too (the idle's wait once wiped the stop's done, and the stop waited for ever).
std::function<LRESULT(UINT)> g_nestedHandler;
LRESULT CALLBACK NestingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (g_nestedHandler) {
    const LRESULT handled = g_nestedHandler(m);
    if (handled) return handled;
  }
  return DefWindowProcW(w, m, wp, lp);
}

TEST_F(PreviewObjectTest, AWaitInsideAnotherWaitLosesNeitherDone) {
  constexpr UINT kAsk = WM_APP + 8;
  HANDLE handling = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE sendNow = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(handling && sendNow);
  std::atomic<bool> stopReturned{false};
  HRESULT nested = E_PENDING;
  g_nestedHandler = [&](UINT message) -> LRESULT {
    if (message != kAsk) return 0;
    SetEvent(handling);
    // The worker has done the stop once it tells that following stopped.
    MSG told;
    while (!PeekMessageW(&told, window_, WM_VIDEOPREVIEW_PLAYSTATE, WM_VIDEOPREVIEW_PLAYSTATE, PM_REMOVE))
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE);
    nested = preview_->IdleTimeline();
    return 1;
  };
  const LONG_PTR plain = SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NestingProc));
  // The sender: its message comes while the stop is waited for.
  std::thread sender([&] {
    WaitForSingleObject(sendNow, INFINITE);
    SendMessageW(window_, kAsk, 0, 0);
    // A lost done leaves the stop's wait for ever: the run ends with the reason.
    const DWORD start = GetTickCount();
    while (!stopReturned.load() && GetTickCount() - start < kGuardMs) Sleep(5);
    if (!stopReturned.load()) {
      std::fprintf(stderr, "the stop's wait never ended: its done was lost to the idle's wait\n");
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 1);
    }
  });
  // The worker holds the frame it gets until the message is being handled,
  // so that the stop comes behind it and is done during the handling.
  source_.whileGetting = [&] {
    SetEvent(sendNow);
    WaitForSingleObject(handling, kGuardMs);
  };
  Pump();  // no earlier word of the worker's stands for the stop's
  ASSERT_EQ(preview_->ShowTimelineFrame(2 * kFrame), S_OK);
  EXPECT_EQ(preview_->StopTimeline(), S_OK);
  stopReturned = true;
  sender.join();
  source_.whileGetting = nullptr;
  EXPECT_EQ(nested, S_OK) << "the idle was not asked inside the stop's wait";
  SetWindowLongPtrW(window_, GWLP_WNDPROC, plain);
  g_nestedHandler = nullptr;
  CloseHandle(handling);
  CloseHandle(sendNow);
}

TEST_F(PreviewObjectTest, AnswersOnlyItsOwnInterface) {
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(preview_->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
  IQzAXVideoPreview* again = nullptr;
  ASSERT_EQ(preview_->QueryInterface(IID_IQzAXVideoPreview, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again->Release(), 1u);
  uint8_t record[16];
  int32_t word = 7;
  EXPECT_EQ(preview_->Reserved36(record, &word), E_NOTIMPL);
  EXPECT_EQ(word, 0);
}

TEST_F(PreviewObjectTest, FollowsTheClockFrameByFrame) {
  ASSERT_EQ(preview_->PlayTimeline(), S_OK);
  // The clock moves a frame on until the follow shows its first frame; from
  // there it steps a frame at a time, each step once the frame it stood at was
  // shown (however slow a loaded machine is). Every frame the clock stood at
  // is shown, in order, none before it.
  constexpr int64_t kLast = 24;
  auto WaitUntilShown = [&](int64_t n) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kGuardMs) {
      const std::vector<int64_t> asked = Asked();
      if (!asked.empty() && asked.back() >= n) return true;
      Sleep(5);
    }
    return false;
  };
  int64_t first = 0;
  for (const DWORD start = GetTickCount(); Asked().empty() && GetTickCount() - start < kGuardMs;) {
    clock_.time = ++first * kFrame + kFrame / 4;
    Sleep(40);
  }
  ASSERT_FALSE(Asked().empty()) << "following the clock showed nothing";
  first = Asked().back();
  ASSERT_LT(first, kLast);
  for (int64_t n = first + 1; n <= kLast; ++n) {
    clock_.time = n * kFrame + kFrame / 4;
    EXPECT_TRUE(WaitUntilShown(n)) << "frame " << n << " was not shown";
  }
  ASSERT_EQ(preview_->StopTimeline(), S_OK);
  const std::vector<int64_t> asked = Asked();
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_GE(asked[i], asked[i - 1]) << "frames went back at " << i;
  for (int64_t n = first; n <= kLast; ++n)
    EXPECT_NE(std::find(asked.begin(), asked.end(), n), asked.end()) << "frame " << n << " was skipped";
  EXPECT_EQ(asked.back(), kLast);
}

// While playing, the sources of the frame two seconds on are made ready for
// each frame shown, and those of frames skipped to keep up too (up to sixteen
// a frame), each due in the time to it; the frames a start passes over are
// made ready after that, nearest first, so every frame from the first shown
// on is made ready once; nothing is made ready while stopped.
TEST_F(PreviewObjectTest, PlayingMakesTheSourcesTwoSecondsOnReadyWithoutGaps) {
  constexpr int64_t kAhead = 50;  // two seconds at 25 frames a second
  constexpr int64_t kMostPreparedAFrame = 16;  // frames skipped to catch up that are made ready too
  ASSERT_EQ(preview_->ShowTimelineFrame(3 * kFrame), S_OK);
  ASSERT_EQ(preview_->IdleTimeline(), S_OK);
  {
    std::lock_guard<std::mutex> lock(source_.mutex);
    EXPECT_TRUE(source_.prepared.empty()) << "a still frame made sources ready";
  }
  const size_t askedBeforePlay = Asked().size();
  ASSERT_EQ(preview_->PlayTimeline(), S_OK);
  // A frame at a time, then steps of two and four frames (a preview keeping up).
  int64_t n = 0;
  for (int step = 0; step < 30; ++step) {
    n += step < 10 ? 1 : (step < 20 ? 2 : 4);
    clock_.time = n * kFrame + kFrame / 4;
    Sleep(40);
  }
  ASSERT_EQ(preview_->StopTimeline(), S_OK);
  std::vector<std::pair<int64_t, int64_t>> prepared;
  {
    std::lock_guard<std::mutex> lock(source_.mutex);
    prepared = source_.prepared;
  }
  ASSERT_FALSE(prepared.empty());
  // A loaded machine can show a frame again before the clock moves on: each
  // showing may make its own run of frames passed over ready.
  std::map<int64_t, int64_t> showings;
  {
    const std::vector<int64_t> asked = Asked();
    for (size_t i = askedBeforePlay; i < asked.size(); ++i) ++showings[asked[i]];
  }
  // Each call names the frame shown by its due time; per frame shown, a run
  // ending two seconds on, then at most one run of frames passed over a showing.
  std::map<int64_t, std::vector<int64_t>> byShown;
  std::map<int64_t, int> times;
  for (const auto& [frame, dueIn] : prepared) {
    const int64_t ahead = (dueIn + kFrame / 2) / kFrame;
    EXPECT_GE(ahead, 1) << "frame " << frame;
    EXPECT_LE(ahead, kAhead) << "frame " << frame;
    byShown[frame - ahead].push_back(frame);
    ++times[frame];
  }
  int64_t lastShown = -1;
  for (const auto& [shown, frames] : byShown) {
    const auto tail = std::find_if(frames.begin(), frames.end(),
                                   [&](int64_t f) { return f == shown + kAhead; });
    ASSERT_NE(tail, frames.end()) << "shown " << shown << ": nothing two seconds on";
    for (auto f = frames.begin() + 1; f != frames.end(); ++f)
      if (f != tail + 1) EXPECT_EQ(*(f - 1) + 1, *f) << "shown " << shown;
    if (tail + 1 != frames.end()) {
      EXPECT_LE(frames.end() - (tail + 1), kMostPreparedAFrame * std::max<int64_t>(1, showings[shown]))
          << "shown " << shown << ", " << showings[shown] << " showings";
      EXPECT_GT(*(tail + 1), shown) << "shown " << shown;
    }
    if (lastShown >= 0 && shown - lastShown <= kMostPreparedAFrame)
      EXPECT_EQ(lastShown + kAhead + 1, frames.front()) << "frames between " << lastShown << " and " << shown;
    lastShown = shown;
  }
  const int64_t firstShown = byShown.begin()->first;
  for (int64_t f = firstShown + 1; f <= lastShown + kAhead; ++f)
    EXPECT_EQ(times[f], 1) << "frame " << f << " made ready " << times[f] << " times";
}

TEST_F(PreviewObjectTest, GuidesAndChannelsDrawOverThePicture) {
  // Grid of 4 x 4 on 64 x 48: vertical lines at 16, 32, 48, horizontal at 12, 24, 36.
  const AppVideoPrefs savedVideo = g_appPrefs.video;
  g_appPrefs.video.gridColumns = 4;
  g_appPrefs.video.gridRows = 4;
  preview_->SetOverlay(kPreviewOverlayGrid, 1, PreviewOverlayData{nullptr, 0});
  const int32_t red[2] = {2, 0};
  preview_->SetOverlay(kPreviewOverlayChannel, 1, PreviewOverlayData{red, sizeof(red)});
  ASSERT_EQ(preview_->ShowTimelineFrame(3 * kFrame), S_OK);
  ASSERT_EQ(preview_->IdleTimeline(), S_OK);
  const std::vector<uint32_t> shown = Shown();
  const uint32_t onlyRed = OnScreen(ColourOf(3)) & 0xFF0000;
  int lines = 0, picture = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = shown[size_t(y) * kWidth + x];
      const bool onLine = x == 16 || x == 32 || x == 48 || y == 12 || y == 24 || y == 36;
      if (onLine) {
        lines += p != onlyRed;
      } else {
        picture += p == onlyRed;
        if (p != onlyRed) ADD_FAILURE() << "pixel " << x << "," << y << " " << std::hex << p;
      }
    }
  EXPECT_EQ(lines, 3 * kHeight + 3 * kWidth - 9) << "every grid pixel differs from the picture";
  EXPECT_EQ(picture, kWidth * kHeight - (3 * kHeight + 3 * kWidth - 9));
  g_appPrefs.video = savedVideo;
}

// An interlaced output shown shorter than its frames is resampled from one
// field: every other line of a landscape frame, every other column of a
// portrait one. Frames whose other lines are white show none of the white.
class PreviewFieldTest : public PreviewObjectTest {
 protected:
  PreviewFieldTest() { fieldWord_ = 1; }
};

struct FieldCase {
  const char* name;
  int width, height;
  bool stripedRows, stripedColumns;
};

TEST_F(PreviewFieldTest, AShorterPictureShowsOneField) {
  constexpr uint32_t kWhite = 0xFFEBEBEBu;  // studio white
  constexpr int kTolerance = 1;
  const FieldCase cases[] = {
      {"landscape, every other line", kWidth * 2, kHeight * 2, true, false},
      {"portrait, every other column", kHeight, kWidth * 2, false, true},
  };
  int64_t n = 1;
  for (const FieldCase& c : cases) {
    source_.width = c.width;
    source_.height = c.height;
    source_.stripedRows = c.stripedRows;
    source_.stripedColumns = c.stripedColumns;
    source_.second = kWhite;
    ++n;
    ASSERT_EQ(preview_->ShowTimelineFrame(n * kFrame), S_OK) << c.name;
    ASSERT_EQ(preview_->IdleTimeline(), S_OK) << c.name;
    const uint32_t want = OnScreen(ColourOf(n));
    int off = 0;
    for (uint32_t p : Shown())
      for (int shift : {16, 8, 0})
        off += std::abs(int((p >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > kTolerance;
    EXPECT_EQ(off, 0) << c.name << ": channels showing the other field";
  }
}

// The timing rules against values worked out by hand.
TEST(PreviewTiming, FramesTimesAndPeriods) {
  EXPECT_EQ(PreviewTime_FramePeriod(29.97), 333668);
  EXPECT_EQ(PreviewTime_FramePeriod(25.0), 400001);
  struct Row { int64_t time; double rate; int64_t frame; };
  for (const Row& r : {Row{0, 25.0, 0}, Row{399000, 25.0, 0}, Row{399999, 25.0, 1}, Row{400000, 25.0, 1}, Row{10000000, 29.97, 29},
                       Row{333667, 29.97, 1}, Row{100100100, 29.97, 300}, Row{100100000, 29.97, 299}}) {
    EXPECT_EQ(PreviewTime_ToFrame(r.time, r.rate), r.frame) << r.time << " at " << r.rate;
    EXPECT_LE(PreviewTime_FromFrame(r.frame, r.rate), r.time + 1);
  }
  EXPECT_EQ(PreviewTime_FromFrame(30, 29.97), 10010010);
}

TEST(PreviewTiming, LoopWrapOfALatencyShiftedFrame) {
  // A latency of 3 frames, a loop from frame 100 of 50 frames: 148 shows 101.
  EXPECT_EQ(PreviewTime_WrapLoop(148, 3, 1, 100 * kFrame, 50 * kFrame, kRate), 101);
  EXPECT_EQ(PreviewTime_WrapLoop(140, 3, 1, 100 * kFrame, 50 * kFrame, kRate), 143);
  EXPECT_EQ(PreviewTime_WrapLoop(148, 3, 0, 100 * kFrame, 50 * kFrame, kRate), 151);
  EXPECT_EQ(PreviewTime_WrapLoop(148, 0, 1, 100 * kFrame, 50 * kFrame, kRate), 148);
}

TEST(PreviewTiming, MeasuredRate) {
  const int64_t period = 400000;
  std::vector<int64_t> ring(32, period);
  EXPECT_DOUBLE_EQ(PreviewTime_MeasuredRate(25.0, ring.data(), 40), 25.0);
  EXPECT_DOUBLE_EQ(PreviewTime_MeasuredRate(25.0, ring.data(), 0), 25.0) << "no intervals: the nominal rate";
  std::vector<int64_t> slow(32, 800000);
  EXPECT_NEAR(PreviewTime_MeasuredRate(25.0, slow.data(), 32), 12.5, 1e-9);
  // 29.85 measured at a nominal 29.97 reports 29.97 (within 0.2).
  std::vector<int64_t> nearRate(32, static_cast<int64_t>(1e7 / 29.85));
  EXPECT_DOUBLE_EQ(PreviewTime_MeasuredRate(29.97, nearRate.data(), 32), 29.97);
  // With fewer than 32 intervals the mean of those present.
  const int64_t two[2] = {400000, 1200000};
  EXPECT_NEAR(PreviewTime_MeasuredRate(25.0, two, 2), 12.5, 1e-9);
}

TEST(PreviewTiming, CatchUpChoosesTheFirstReadyFrame) {
  struct Ready {
    int64_t first;
    static int32_t State(void* c, int64_t f) { return f >= static_cast<Ready*>(c)->first ? 0 : 1; }
  };
  Ready ready{47};
  // Position 50, look-ahead 4: candidates 43..49, the first ready is 47.
  EXPECT_EQ(PreviewTime_ChooseCatchUp(50, 10, 4, &Ready::State, &ready), 47);
  // The last chosen frame bounds the candidates from below.
  EXPECT_EQ(PreviewTime_ChooseCatchUp(50, 48, 4, &Ready::State, &ready), 49);
  Ready none{1000};
  EXPECT_EQ(PreviewTime_ChooseCatchUp(50, 10, 4, &Ready::State, &none), 50);
  EXPECT_EQ(PreviewTime_ChooseCatchUp(50, 49, 4, &Ready::State, &ready), 50);
}

TEST(PreviewOverlays, MulticamGridSideAndHighlight) {
  EXPECT_EQ(PreviewOverlay_GridSide(5), 3);
  EXPECT_EQ(PreviewOverlay_GridSide(36), 6);
  EXPECT_EQ(PreviewOverlay_GridSide(9), 3);
  // Cell 4 of 5 is the centre cell of the 3 x 3 grid: only its edges change.
  std::vector<uint32_t> bits(90 * 60, 0xFF000000u);
  PreviewPicture p{reinterpret_cast<BYTE*>(bits.data()), 90, 60, 90 * 4};
  const uint8_t colour[3] = {64, 255, 255};
  PreviewOverlay_MulticamHighlight(p, 5, 4, 100, colour);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 90; ++x) {
      const int top = 59 - y;  // rows are stored bottom-up
      const bool inCell = x >= 30 && x < 60 && top >= 20 && top < 40;
      const bool edge = inCell && (x < 32 || x >= 58 || top < 22 || top >= 38);
      const uint32_t v = bits[size_t(y) * 90 + x] & 0xFFFFFF;
      if (edge)
        EXPECT_NE(v, 0u) << x << "," << top;
      else
        EXPECT_EQ(v, 0u) << x << "," << top;
    }
  // The outermost line takes the whole border colour.
  EXPECT_EQ(bits[size_t(59 - 20) * 90 + 45] & 0xFFFFFF, 0xFFFF40u);
}

// Rows 0 to 4 from the top hold their own numbers: the field chosen is
// copied over the other field's row of each pair, a last row without its
// pair keeps its own.
TEST(PreviewOverlays, IsolateFieldShowsOneFieldAtTheFramesHeight) {
  struct Case {
    int32_t field;
    uint32_t rowsFromTop[5];
  };
  const Case kCases[] = {
      {kPreviewIsolateNone, {0, 1, 2, 3, 4}},
      {kPreviewIsolateUpper, {0, 0, 2, 2, 4}},
      {kPreviewIsolateLower, {1, 1, 3, 3, 4}},
      {3, {0, 1, 2, 3, 4}},  // not a field: nothing changes
  };
  constexpr int kWidth = 3, kHeight = 5;
  for (const Case& c : kCases) {
    std::vector<uint32_t> bits(kWidth * kHeight);
    for (int top = 0; top < kHeight; ++top)
      for (int x = 0; x < kWidth; ++x) bits[size_t(kHeight - 1 - top) * kWidth + x] = uint32_t(top);  // stored bottom-up
    PreviewOverlay_IsolateField(PreviewPicture{reinterpret_cast<BYTE*>(bits.data()), kWidth, kHeight, kWidth * 4}, c.field);
    for (int top = 0; top < kHeight; ++top)
      for (int x = 0; x < kWidth; ++x)
        EXPECT_EQ(bits[size_t(kHeight - 1 - top) * kWidth + x], c.rowsFromTop[top]) << "field " << c.field << ", row " << top;
  }
}

}  // namespace
