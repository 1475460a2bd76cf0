// Media previews started from the Explorer pane's Play button and from the
// media pool's auto preview, played by the transport on its silent clocked
// output: what the engine's preview chain plays is compared sample for sample
// with ffmpeg's decoding of the same files, and a second file asked for while
// the first still plays follows it.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/graph/enginehost.h"
#include "audio/engine/mediapreview.h"
#include "audio/engine/recorder.h"
#include "audio/hostmixer.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportpreview.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/transport/qztransportclock.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/ui/qzexpstoragefs.h"
#include "media/mediarecord.h"
#include "mediapool/explorer/explorerpane.h"
#include "mediapool/tests/poolfixture.h"

namespace {

constexpr DWORD kWaitMs = 30000;  // a guard against a hang, not a measure of pace

// An unset variable gives an empty path, which SetUp turns into a skipped test instead of a
// failure.
std::wstring Fixture(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_POOL_FIXTURES", folder, MAX_PATH)) return L"";
  return std::wstring(folder) + L"\\" + name;
}

// ffmpeg's float samples of a file, left and right interleaved.
std::vector<float> Decoded(const wchar_t* name) {
  // The file is raw 32-bit floats with no header, so media sample n lies at indexes 2n and 2n + 1.
  // A file that can't be opened gives an empty vector; ExpectHeardIs then compares nothing and
  // returns 0, and the minimum its callers ask for fails.
  std::vector<float> samples;
  FILE* f = _wfopen(Fixture(name).c_str(), L"rb");
  if (!f) return samples;
  float block[4096];
  // fread counts floats here, not bytes, so a short last block is appended at its real length.
  size_t n = 0;
  while ((n = std::fread(block, sizeof(float), 4096, f)) > 0) samples.insert(samples.end(), block, block + n);
  std::fclose(f);
  return samples;
}

// What the preview chain played into the clock's blocks: per frame, the media
// sample it says it played and the two channels.
struct Heard {
  // Held for each change and each read of the two vectors, so a reader finds exactly two samples
  // for each position.
  std::mutex lock;
  std::vector<int64_t> positions;
  std::vector<float> samples;
};
// The capture sink is a global object, so it reaches the running test's record through this
// pointer. It is null outside a test that has its transport up, and the sink then records nothing.
Heard* g_heard = nullptr;

// Stands in the transport's preview slot: it calls the engine's render hook for each block and
// keeps a copy of what came out, labelled with media positions that ExpectHeardIs later looks up
// in ffmpeg's decoding.
struct CapturePreview final : IQzTransportPreviewSink {
  void PreviewBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t position, double speed) override {
    // The preview is rendered into a zeroed block of its own, because the result is added to the
    // caller's buffer and the record must hold the preview alone.
    std::vector<float> block(size_t(frames) * channels, 0.0f);
    MediaPreview_RenderHook(nullptr, block.data(), frames, channels, position, speed);
    if (!g_heard) return;
    std::lock_guard<std::mutex> guard(g_heard->lock);
    for (uint32_t f = 0; f < frames; ++f) {
      buffer[size_t(f) * channels] += block[size_t(f) * channels];
      // One media sample is counted for each output frame and the speed is not used: a block at
      // position 4800 labels its frame 3 as 4803. The comparison therefore suits previews played
      // at normal speed.
      g_heard->positions.push_back(position + f);
      g_heard->samples.push_back(block[size_t(f) * channels]);
      // Two samples are stored for each frame whatever the channel count, with silence for a
      // missing right channel, so the record keeps the layout of the decoded files.
      g_heard->samples.push_back(channels > 1 ? block[size_t(f) * channels + 1] : 0.0f);
    }
  }
} g_capture;

// Runs the pool with the transport, audio engine and host mixer up. The test's own thread acts as
// the GUI thread, so a test waits with WaitUntil, which keeps messages moving, and then checks
// what the sink recorded.
class PoolPreviewTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    tone = Fixture(L"tone.wav");
    chord = Fixture(L"chord.wav");
    // TearDown also runs after a skip. Leaving here keeps transportUp false and frame null, so
    // only the base part is taken down.
    if (tone.empty() || GetFileAttributesW(tone.c_str()) == INVALID_FILE_ATTRIBUTES)
      GTEST_SKIP() << "the media pool fixtures are made by ctest (mediapool_fixtures)";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroPoolPreviewFrame";
    RegisterClassW(&wc);
    // A message-only window is enough: it is not shown and serves just to receive the messages
    // that FrameProc hands on.
    frame = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    // This thread owns the frame window and pumps its messages, so it is the one named as the GUI
    // thread.
    Transport_SetAppGUIThreadID(GetCurrentThreadId());
    TransportClient_SetFrameWindow(frame);
    TransportSettings settings = TransportSettings_Default();
    settings.silentOutputOnly = TRUE;
    ASSERT_EQ(S_OK, TransportHost_Create(settings));
    AudioEngineSettings engine = AudioEngineSettings_Default();
    engine.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &engine));
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(mixer, FALSE));
    // The record is in place before the sink is installed, so the first block played already has
    // somewhere to go.
    g_heard = &heard;
    Transport_InstallPreviewSink(&g_capture);
    // Set last, so TearDown stops and shuts down the transport only after a SetUp that ran to its
    // end.
    transportUp = true;
  }
  void TearDown() override {
    if (transportUp) {
      TransportClient_StopPreview(0);
      // The stop is only a request. Waiting for it here lets the preview end while the pool and
      // its project still exist.
      WaitUntil([] { return !TransportState_IsPreviewPlaying(); });
    }
    PoolTest::TearDown();
    if (transportUp) {
      // The sink comes out before the pointer is cleared, since PreviewBlock tests g_heard and
      // then uses it.
      Transport_InstallPreviewSink(nullptr);
      g_heard = nullptr;
      TransportHost_Destroy();
      TransportClient_SetFrameWindow(nullptr);
      AudioEngine_Shutdown();
      HostMixer_Shutdown();
      if (mixer) mixer->Release();
    }
    // The frame goes last, after the transport client has been told to forget it.
    if (frame) DestroyWindow(frame);
  }
  static LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_AUDIOENGINE_ERROR) return AudioEngine_OnErrorMessage(wParam, lParam);
    // The range test relies on the numeric order of the message ids. A message inside the range
    // that the client does not handle still gets the default treatment.
    if (message >= WM_TRANSPORT_STOP_REQUEST && message <= WM_RECORDER_NEW_MEDIA &&
        TransportClient_HandleFrameMessage(message, wParam, lParam))
      return 0;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  bool WaitUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
      // gives 32 ms.
      if (GetTickCount() - start > kWaitMs) return false;
      // Wakes for a message or after 10 ms, because some conditions, such as the number of frames
      // heard, change without a message arriving.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      Pump();
    }
    return true;
  }
  // The file of the playing preview, or empty.
  static std::wstring Playing() {
    // A saved request alone does not count as playing: the state, the stream and the request's
    // media must all be there. A wait for a path therefore ends only once that file's preview has
    // its stream.
    const TransportPreviewSaved* saved = TransportPreview_GetSaved();
    if (!TransportState_IsPreviewPlaying() || !TransportPreview_GetStream() || !saved || !saved->request.media)
      return L"";
    return saved->request.media->path;
  }
  // Called once a new file is playing, so that frames of the previous one are not compared with
  // the new file's decoding.
  void Forget() {
    std::lock_guard<std::mutex> guard(heard.lock);
    heard.positions.clear();
    heard.samples.clear();
  }
  size_t HeardFrames() {
    std::lock_guard<std::mutex> guard(heard.lock);
    return heard.positions.size();
  }
  // Every frame heard since the last Forget holds ffmpeg's sample of the
  // media position it was played for; how many were compared.
  size_t ExpectHeardIs(const std::vector<float>& peer) {
    std::lock_guard<std::mutex> guard(heard.lock);
    size_t compared = 0;
    for (size_t i = 0; i < heard.positions.size(); ++i) {
      const int64_t p = heard.positions[i];
      // Positions outside the decoded file are passed over and not counted. With 20 floats in
      // peer, position 9 needs index 19 and is compared, while position 10 needs index 21 and is
      // skipped.
      if (p < 0 || size_t(p) * 2 + 1 >= peer.size()) continue;
      for (int c = 0; c < 2; ++c)
        if (std::fabs(heard.samples[2 * i + c] - peer[size_t(p) * 2 + c]) > 1e-6f) {
          ADD_FAILURE() << "media sample " << p << " channel " << c << ": heard " << heard.samples[2 * i + c]
                        << ", ffmpeg " << peer[size_t(p) * 2 + c];
          // Stops at the first difference, so a shifted or wrong file gives one message instead of
          // one for each sample.
          return compared;
        }
      ++compared;
    }
    return compared;
  }

  std::wstring tone, chord;
  HWND frame = nullptr;
  QzMixerEngine* mixer = nullptr;
  Heard heard;
  bool transportUp = false;
};

TEST_F(PoolPreviewTest, TheExplorersPlayButtonPlaysTheFileAndASecondFileFollowsTheFirst) {
  IExpStorage* storage = nullptr;
  ASSERT_EQ(GetCExpStorageFS(&storage), S_OK);
  Explorer_SetStorage(storage);
  // The test gives back its own reference as soon as the explorer has been handed the storage.
  storage->Release();
  HWND pane = ExplorerPane_Create(nullptr, project, nullptr, nullptr);
  ASSERT_NE(pane, nullptr);
  SetWindowPos(pane, nullptr, 0, 0, 800, 500, SWP_NOZORDER);
  HWND control = ExplorerPane_Control();
  HWND list = reinterpret_cast<HWND>(SendMessageW(control, QZEXP_GETCHILD, kExpChildList, 0));
  HWND toolbar = reinterpret_cast<HWND>(SendMessageW(control, QZEXP_GETCHILD, kExpChildToolbar, 0));
  std::wstring folder = tone.substr(0, tone.find_last_of(L'\\'));
  SendMessageW(control, QZEXP_NAVIGATE, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  Pump();
  // The files as the Explorer names them (the fixture folder's name may double its backslashes).
  wchar_t shown[MAX_PATH] = {};
  SendMessageW(control, QZEXP_GETPATH, MAX_PATH, reinterpret_cast<LPARAM>(shown));
  const std::wstring toneShown = std::wstring(shown) + L"\\tone.wav", chordShown = std::wstring(shown) + L"\\chord.wav";
  auto clickRow = [&](const wchar_t* name) {
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    // A failed ASSERT inside the lambda leaves only the lambda, and the test itself goes on.
    find.psz = name;
    const int row = ListView_FindItem(list, -1, &find);
    ASSERT_GE(row, 0) << testing::PrintToString(std::wstring(name));
    RECT r{};
    ListView_GetItemRect(list, row, &r, LVIR_LABEL);
    // The click lands just inside the label's left edge, where even a short name has text; the
    // middle of a wide column may lie beside the name and miss the item.
    Click(list, POINT{r.left + 4, (r.top + r.bottom) / 2});
  };
  auto press = [&](UINT command) {
    RECT r{};
    // TB_GETRECT finds the button by its command id, so the order of the toolbar's buttons does
    // not matter.
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r)));
    Click(toolbar, Centre(r));
  };

  clickRow(L"tone.wav");
  press(kExpCmdStartPreview);
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() >= 9600; })) << "nothing was played";
  EXPECT_EQ(Playing(), toneShown);
  // The count matters as much as the match: it shows that at least 9600 frames really had a
  // decoded sample to be compared with.
  EXPECT_GE(ExpectHeardIs(Decoded(L"tone.f32")), 9600u);

  // Another file while the first plays: it follows once the first has stopped.
  clickRow(L"chord.wav");
  press(kExpCmdStartPreview);
  ASSERT_TRUE(WaitUntil([&] { return Playing() == chordShown; })) << testing::PrintToString(Playing());
  Forget();
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() >= 9600; }));
  EXPECT_GE(ExpectHeardIs(Decoded(L"chord.f32")), 9600u);

  press(kExpCmdStopPreview);
  EXPECT_TRUE(WaitUntil([] { return !TransportState_IsPreviewPlaying(); }));

  // Auto preview: each file the user selects plays.
  press(kExpCmdAutoPreview);
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, kExpCmdAutoPreview, 0));
  clickRow(L"tone.wav");
  ASSERT_TRUE(WaitUntil([&] { return Playing() == toneShown; })) << testing::PrintToString(Playing());
  // Auto preview is switched off before the stop, so the test ends with nothing left to start
  // another preview.
  press(kExpCmdAutoPreview);
  press(kExpCmdStopPreview);
  EXPECT_TRUE(WaitUntil([] { return !TransportState_IsPreviewPlaying(); }));
  DestroyWindow(pane);
  Explorer_SetStorage(nullptr);
}

TEST_F(PoolPreviewTest, AutoPreviewPlaysEachSelectedMediaAndStopsWhenTurnedOff) {
  QZMEDIA* first = Import(tone);
  QZMEDIA* second = Import(chord);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  Pump();
  // The grid's rows follow pool->shown, so an index there is the row number. Media that is not
  // shown gives -1, which clickRow rejects.
  auto rowOf = [&](QZMEDIA* media) {
    for (size_t i = 0; i < pool->shown.size(); ++i)
      if (pool->shown[i]->media == media) return static_cast<int>(i);
    return -1;
  };
  auto clickRow = [&](QZMEDIA* media) {
    const int row = rowOf(media);
    ASSERT_GE(row, 0);
    RECT r{};
    ListView_GetItemRect(pool->grid, row, &r, LVIR_LABEL);
    Click(pool->grid, POINT{r.left + 4, (r.top + r.bottom) / 2});
  };
  auto press = [&](UINT command) {
    RECT r{};
    ASSERT_TRUE(SendMessageW(pool->toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r)));
    Click(pool->toolbar, Centre(r));
  };

  // Selecting plays nothing while auto preview is off.
  clickRow(first);
  Pump();
  // Checked after the click's messages have been handled, so a preview started by the selection
  // would already have had its chance.
  EXPECT_FALSE(TransportState_IsPreviewPlaying());
  press(kPoolCmdAutoPreview);
  EXPECT_TRUE(pool->autoPreview);
  EXPECT_TRUE(SendMessageW(pool->toolbar, TB_ISBUTTONCHECKED, kPoolCmdAutoPreview, 0));
  ASSERT_TRUE(WaitUntil([&] { return Playing() == tone; })) << "turning it on previews the selection";
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() >= 4800; }));
  EXPECT_GE(ExpectHeardIs(Decoded(L"tone.f32")), 4800u);
  EXPECT_TRUE(SendMessageW(pool->toolbar, TB_ISBUTTONPRESSED, kPoolCmdStartPreview, 0));

  clickRow(second);
  ASSERT_TRUE(WaitUntil([&] { return Playing() == chord; })) << testing::PrintToString(Playing());
  Forget();
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() >= 4800; }));
  EXPECT_GE(ExpectHeardIs(Decoded(L"chord.f32")), 4800u);

  press(kPoolCmdAutoPreview);
  EXPECT_FALSE(pool->autoPreview);
  EXPECT_TRUE(WaitUntil([] { return !TransportState_IsPreviewPlaying(); }));
  // Waited for rather than read at once, as the button may follow the end of the preview a little
  // later.
  EXPECT_TRUE(WaitUntil([&] { return !SendMessageW(pool->toolbar, TB_ISBUTTONPRESSED, kPoolCmdStartPreview, 0); }));

  // The Play button previews the focused media; removing it from the project stops the preview first.
  press(kPoolCmdStartPreview);
  ASSERT_TRUE(WaitUntil([&] { return Playing() == chord; }));
  answer = IDYES;
  // The grid's focused row is still the second file, the last one clicked. Any question the
  // deletion raises through the error box is answered with yes.
  Key(pool->grid, VK_DELETE);
  EXPECT_TRUE(WaitUntil([] { return !TransportState_IsPreviewPlaying(); }));
  EXPECT_EQ(Media_FindInList(project, chord.c_str()), nullptr);
}

}  // namespace
