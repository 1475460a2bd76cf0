// The FX badge of an audio event on a real main timeline, with the program's
// FX windows installed: a right click on the badge opens the menu of the
// event's own chain, keys choose an item, and the chain in the model, its
// undo step and its bytes after undo follow.
#include "effectsui/chains/audioeventfx.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "framework/memorystream.h"
#include "kernel/audio/qzaudiofx.h"
#include "media/mediarecord.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/trackfx.h"
#include "model/services/fxwindows.h"
#include "model/core/eventsubrecords.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/tests/maintimelinefixture.h"

namespace {

using namespace edit_test;

const CLSID kLevel = {0x7c100011, 0x11, 0x11, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kDelay = {0x7c100012, 0x12, 0x12, {1, 2, 3, 4, 5, 6, 7, 8}};

class EventFxBadgeTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    AudioGraphStream_InstallDefault();
    ASSERT_EQ(QzPlugIn_RegisterClass(kLevel, L"Level", 1), S_OK);
    ASSERT_EQ(QzPlugIn_RegisterClass(kDelay, L"Delay", 2), S_OK);
    g_appPrefs.editing.showEventButtons = 1;
    g_appPrefs.editing.showActiveTakeInfo = 0;
    MakeTimeline({QZTRACK_AUDIO});
    event = AddEvent(0, 1 * kSecond, 3 * kSecond);
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\badge\\a.wav", &media), S_OK);
    media->AddStream(kMediaStreamAudio, 20 * kSecond);
    QZTAKE pattern{};
    pattern.length = event->length;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    CQzAudioGraph* graph = AudioEvent_GetOrCreateFxGraph(&event->audio);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->AddByClassId(kLevel, L"Level", -1), S_OK);
    ASSERT_EQ(graph->AddByClassId(kDelay, L"Delay", -1), S_OK);
    graph->Commit();
    graph->Release();
    ModelServices_SetFxWindows(FxWindows_ModelService());
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    ModelServices_SetFxWindows(nullptr);
    MainTimelineTest::TearDown();
    QzPlugIn_UnregisterClass(kLevel);
    QzPlugIn_UnregisterClass(kDelay);
  }

  POINT Badge() {
    EventButtonLayout layout{};
    EXPECT_TRUE(EventButtons_Layout(ctx, event, 0, &layout));
    EXPECT_TRUE(layout.shown & 1u) << "the FX badge shows";
    return layout.centre[0];
  }
  // Right-clicks the badge; the menu takes `downs` presses of the down arrow
  // and Return (or Escape with none), queued before it opens.
  void ChooseFromBadge(int downs) {
    const POINT p = Badge();
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    for (int i = 0; i < downs; ++i) {
      PostMessageW(window, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(window, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    const UINT last = downs ? VK_RETURN : VK_ESCAPE;
    PostMessageW(window, WM_KEYDOWN, last, 1);
    PostMessageW(window, WM_KEYUP, last, 0xC0000001);
    Pump();
  }
  CQzAudioGraph* Graph() { return static_cast<CQzAudioGraph*>(event->audio.fxGraph); }
  // Each plug-in's bypass in chain order ('b' bypassed, 'a' active).
  std::string Bypasses() {
    std::string out;
    for (int i = 0; Graph() && i < Graph()->Count(); ++i) {
      IQzAudioFilter* plugin = nullptr;
      EXPECT_EQ(Graph_GetPlugIn(Graph(), &plugin, i), S_OK);
      out += plugin && plugin->GetBypass() ? 'b' : 'a';
      if (plugin) plugin->Release();
    }
    return out;
  }
  std::string ChainBytes() {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    if (Graph()) EXPECT_EQ(AudioGraph_Save(Graph(), stream), S_OK);
    return StreamBytes(stream);
  }
  std::wstring NewestStep() {
    wchar_t text[260] = {};
    Undo_GetHistoryText(project, kCmdEditUndo, 0, text, 260);
    return text;
  }

  QZEVENT* event = nullptr;
};

TEST_F(EventFxBadgeTest, TheBadgeMenuBypassesEnablesAndRemovesTheEventsChainAsOneStepEach) {
  const std::string before = ChainBytes();
  ASSERT_FALSE(before.empty());
  const int steps = UndoSteps();
  ChooseFromBadge(0);  // Escape: nothing changes
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(Bypasses(), "aa");

  struct Case {
    const char* name;
    int downs;
    std::string bypasses;  // after the command
    int count;             // plug-ins after the command
    const wchar_t* step;
  };
  const Case cases[] = {
      {"bypass all", 1, "bb", 2, L"Bypass All Event FX"},
      {"remove all", 3, "", 0, L"Remove All Event FX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChooseFromBadge(c.downs);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(NewestStep(), c.step);
    EXPECT_EQ(Graph() ? Graph()->Count() : 0, c.count);
    EXPECT_EQ(Bypasses(), c.bypasses);
    Undo();
    EXPECT_EQ(Bypasses(), "aa");
    EXPECT_EQ(ChainBytes(), before) << "undo gives the chain back byte for byte";
  }
  // Enable All undoes a bypass made elsewhere.
  ASSERT_EQ(AudioEvent_SetAllBypassed(&event->audio, TRUE), 2);
  ChooseFromBadge(2);
  EXPECT_EQ(Bypasses(), "aa");
  EXPECT_EQ(NewestStep(), L"Enable All Event FX");
}

}  // namespace
